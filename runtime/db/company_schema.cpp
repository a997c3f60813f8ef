/*
 * Keeps process-wide registries that static TCompanyTables and TRootTables objects fill, and joins
 * their definitions on demand. Company entries stay sorted by order; root entries keep the order
 * they were added in.
 */
#include "runtime/db/company_schema.h"
#include "runtime/db/root_schema.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using TDefsFunction = QList<TTableDef> (*)();
using TRowsFunction = void (*)(Database&);

struct TDeclared {
  int order;
  TDefsFunction defs;
  TRowsFunction firstRows;
};

// A function-local static is built on first use, so static objects in other files can register
// safely.
std::vector<TDeclared>& Declared() {
  static std::vector<TDeclared> declared;
  return declared;
}

std::vector<TDefsFunction>& DeclaredRoot() {
  static std::vector<TDefsFunction> declared;
  return declared;
}

}  // namespace

TCompanyTables::TCompanyTables(int order, QList<TTableDef> (*defs)(), void (*firstRows)(Database& company)) {
  auto& declared = Declared();
  // upper_bound puts a new entry after those of equal order, so orders 10, 20 plus a new 10 give
  // 10, 10 (new), 20.
  const auto at = std::upper_bound(declared.begin(), declared.end(), order,
                                   [](int o, const TDeclared& d) { return o < d.order; });
  declared.insert(at, {order, defs, firstRows});
}

QList<TTableDef> CompanyTableDefs() {
  QList<TTableDef> defs;
  for (const TDeclared& d : Declared()) defs += d.defs();
  return defs;
}

void CreateCompanyFirstRows(Database& company) {
  for (const TDeclared& d : Declared())
    if (d.firstRows) d.firstRows(company);
}

TRootTables::TRootTables(QList<TTableDef> (*defs)()) { DeclaredRoot().push_back(defs); }

QList<TTableDef> RootTableDefs() {
  QList<TTableDef> defs;
  for (const TDefsFunction declared : DeclaredRoot()) defs += declared();
  return defs;
}

std::unique_ptr<Database> OpenCompany(const TDbConfig& config, const QString& folder) {
  auto company = std::make_unique<Database>(config, folder);
  // Every registered company table is upgraded before the session is returned.
  company->UpgradeTables(CompanyTableDefs());
  return company;
}
