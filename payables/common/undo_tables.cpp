/*
 * Defines the archive tables of payables undo by reusing the live layouts under new names. It
 * registers the five tables with the company schema under the number 10's sibling slot 13, through
 * a function that builds them in list order. Only `cpayundo` changes its key; the copies of
 * `apori`, `cdorihdr` and `cdoridet` keep the keys of their source layouts.
 */
#include "payables/common/undo_tables.h"

#include "payables/common/payables_tables.h"
#include "runtime/db/company_schema.h"

namespace {

// `def` is taken by value, so only the copy is renamed and the source definition is left
// untouched.
TTableDef Renamed(TTableDef def, const char* name) {
  def.Name = QLatin1String(name);
  return def;
}

const TCompanyTables kUndoArchiveTables(13, [] {
  return QList<TTableDef>{CpayundoTableDef(), GlundoapTableDef(), AporidelTableDef(), CdorihdrdelTableDef(),
                          CdoridetdelTableDef()};
});

}  // namespace

TTableDef CpayundoTableDef() {
  TTableDef def = Renamed(CapTableDef(), "cpayundo");
  // With the autoincrement `Cap_seq` as the only key, two archived copies that share the
  // five-field `cap` key do not clash. The index "BySupplier" carries over from `cap`.
  def.PrimaryKey = QStringList{QStringLiteral("Cap_seq")};
  return def;
}

TTableDef GlundoapTableDef() {
  using T = TFieldType;
  return TTableDef{QStringLiteral("glundoap"),
                   {{QStringLiteral("Gla_reference"), T::Text, 30},
                    {QStringLiteral("Gla_date"), T::Date},
                    {QStringLiteral("Gla_journal"), T::Long},
                    {QStringLiteral("Gla_account"), T::Long},
                    {QStringLiteral("Gla_description"), T::Text, 60},
                    {QStringLiteral("Gla_debit"), T::Money},
                    {QStringLiteral("Gla_credit"), T::Money},
                    {QStringLiteral("gla_inc"), T::Autoinc}},
                   {QStringLiteral("gla_inc")},
                   {{QStringLiteral("ByReference"), {QStringLiteral("Gla_reference"), QStringLiteral("Gla_date")}, 0}}};
}

TTableDef AporidelTableDef() { return Renamed(AporiTableDef(), "aporidel"); }
// Each of these two builds the whole cash-document pair and keeps one half.
TTableDef CdorihdrdelTableDef() { return Renamed(DisbursementDocumentTableDefs().first, "cdorihdrdel"); }
TTableDef CdoridetdelTableDef() { return Renamed(DisbursementDocumentTableDefs().second, "cdoridetdel"); }
