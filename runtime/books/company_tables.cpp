#include "runtime/books/company_tables.h"

#include "payables/common/payables_tables.h"
#include "runtime/books/ctrl.h"
#include "runtime/books/journal.h"
#include "runtime/db/table.h"

TTableDef GlmTableDef() {
  return TTableDef{QStringLiteral("glm"),
                   {{QStringLiteral("Glm_account"), TFieldType::Long},
                    {QStringLiteral("Glm_description"), TFieldType::Text, 60}},
                   {QStringLiteral("Glm_account")},
                   // The order the account picker sorts on.
                   {{QStringLiteral("ByDescription"), {QStringLiteral("Glm_description")}, 0}}};
}

QList<TTableDef> CompanyTableDefs() {
  return {CtrlTableDef(), PeriodsTableDef(), TjlhTableDef(), TjldTableDef(), GlmTableDef(),
          SupTableDef(),  CapTableDef(),     CaphTableDef(), AporiTableDef()};
}

void CreateCompanyTables(Database& company) {
  for (const TTableDef& def : CompanyTableDefs())
    if (!company.TableExists(def.Name)) company.CreateTable(def);
  Table ctrl(company, CtrlTableDef().Name);
  ctrl.Open();
  if (ctrl.IsEmpty()) {
    ctrl.Append();
    ctrl.Post();
  }
}
