/*
 * Defines the shared books' glm and gla tables. It groups them with the control, period and
 * journal tables, plus a step that gives ctrl its first row. It also creates or upgrades every
 * company table of a database. CreateCompanyTables upgrades the definitions before writing first
 * rows, since those rows need their tables to exist.
 */
#include "runtime/books/company_tables.h"

#include "runtime/books/ctrl.h"
#include "runtime/books/journal.h"
#include "runtime/db/table.h"
#include "runtime/settings/exception.h"

TTableDef GlmTableDef() {
  TTableDef def{QStringLiteral("glm"),
                {{QStringLiteral("Glm_account"), TFieldType::Long},
                 {QStringLiteral("Glm_description"), TFieldType::Text, 60},
                 {QStringLiteral("Glm_currency"), TFieldType::Long}},
                {QStringLiteral("Glm_account")},
                // The order the account picker sorts on.
                {{QStringLiteral("ByDescription"), {QStringLiteral("Glm_description")}, 0}}};
  // The balance columns follow the three fixed fields, named through GlmBalanceField so the period
  // check lives in one place.
  for (int period = 1; period <= kGlmPeriods; ++period) def.Fields.append({GlmBalanceField(period), TFieldType::Money});
  return def;
}

QString GlmBalanceField(int period) {
  // A period of 0 or 15, for example, throws instead of naming a column the table lacks.
  if (period < 1 || period > kGlmPeriods)
    throw Exception(QStringLiteral("Period %1 has no balance column in the chart (1 to %2).").arg(period).arg(kGlmPeriods));
  return QStringLiteral("Glm_current%1").arg(period);
}

TTableDef GlaTableDef() {
  return TTableDef{QStringLiteral("gla"),
                   {{QStringLiteral("Gla_seq"), TFieldType::Autoinc},
                    {QStringLiteral("Gla_reference"), TFieldType::Text, 30},
                    {QStringLiteral("Gla_date"), TFieldType::Date},
                    {QStringLiteral("Gla_period"), TFieldType::Long},
                    {QStringLiteral("Gla_jrnl"), TFieldType::Long},
                    {QStringLiteral("Gla_accnt"), TFieldType::Long},
                    {QStringLiteral("Gla_amount"), TFieldType::Money}},
                   {QStringLiteral("Gla_seq")},
                   {{QStringLiteral("ByReference"), {QStringLiteral("Gla_reference"), QStringLiteral("Gla_date")}, 0}}};
}

namespace {

// The control record's one row.
void BooksFirstRows(Database& company) {
  // Appends a row with no field set, and only when ctrl is empty. Running it again on an existing
  // company adds nothing.
  Table ctrl(company, CtrlTableDef().Name);
  ctrl.Open();
  if (ctrl.IsEmpty()) {
    ctrl.Append();
    ctrl.Post();
  }
}

const TCompanyTables kBooksTables(
    0, [] { return QList<TTableDef>{CtrlTableDef(), PeriodsTableDef(), TjlhTableDef(), TjldTableDef(), GlmTableDef(),
                                  GlaTableDef()}; },
    BooksFirstRows);

}  // namespace

void CreateCompanyTables(Database& company) {
  company.UpgradeTables(CompanyTableDefs());
  CreateCompanyFirstRows(company);
}
