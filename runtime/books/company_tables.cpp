#include "runtime/books/company_tables.h"

#include "runtime/books/ctrl.h"
#include "runtime/books/journal.h"
#include "runtime/db/table.h"

QList<TTableDef> CompanyTableDefs() { return {CtrlTableDef(), PeriodsTableDef(), TjlhTableDef(), TjldTableDef()}; }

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
