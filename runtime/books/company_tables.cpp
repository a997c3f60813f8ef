#include "runtime/books/company_tables.h"

#include "runtime/books/ctrl.h"
#include "runtime/books/journal.h"
#include "runtime/db/table.h"

TTableDef GlmTableDef() {
  return TTableDef{QStringLiteral("glm"),
                   {{QStringLiteral("Glm_account"), TFieldType::Long},
                    {QStringLiteral("Glm_description"), TFieldType::Text, 60},
                    {QStringLiteral("Glm_currency"), TFieldType::Long}},
                   {QStringLiteral("Glm_account")},
                   // The order the account picker sorts on.
                   {{QStringLiteral("ByDescription"), {QStringLiteral("Glm_description")}, 0}}};
}

namespace {

// The control record's one row.
void BooksFirstRows(Database& company) {
  Table ctrl(company, CtrlTableDef().Name);
  ctrl.Open();
  if (ctrl.IsEmpty()) {
    ctrl.Append();
    ctrl.Post();
  }
}

const TCompanyTables kBooksTables(
    0, [] { return QList<TTableDef>{CtrlTableDef(), PeriodsTableDef(), TjlhTableDef(), TjldTableDef(), GlmTableDef()}; },
    BooksFirstRows);

}  // namespace

void CreateCompanyTables(Database& company) {
  company.UpgradeTables(CompanyTableDefs());
  CreateCompanyFirstRows(company);
}
