#include "runtime/db/company_schema.h"
#include "runtime/db/root_schema.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using TDefsFunction = QList<TTableDef> (*)();

std::vector<std::pair<int, TDefsFunction>>& Declared() {
  static std::vector<std::pair<int, TDefsFunction>> declared;
  return declared;
}

std::vector<TDefsFunction>& DeclaredRoot() {
  static std::vector<TDefsFunction> declared;
  return declared;
}

}  // namespace

TCompanyTables::TCompanyTables(int order, QList<TTableDef> (*defs)()) {
  auto& declared = Declared();
  const auto at = std::upper_bound(declared.begin(), declared.end(), order,
                                   [](int o, const std::pair<int, TDefsFunction>& d) { return o < d.first; });
  declared.insert(at, {order, defs});
}

QList<TTableDef> CompanyTableDefs() {
  QList<TTableDef> defs;
  for (const auto& [order, declared] : Declared()) defs += declared();
  return defs;
}

TRootTables::TRootTables(QList<TTableDef> (*defs)()) { DeclaredRoot().push_back(defs); }

QList<TTableDef> RootTableDefs() {
  QList<TTableDef> defs;
  for (const TDefsFunction declared : DeclaredRoot()) defs += declared();
  return defs;
}

std::unique_ptr<Database> OpenCompany(const TDbConfig& config, const QString& folder) {
  auto company = std::make_unique<Database>(config, folder);
  company->UpgradeTables(CompanyTableDefs());
  return company;
}
