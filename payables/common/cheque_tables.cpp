/*
 * Builds every cheque table definition from two shared field lists, one for headers and one for
 * lines, so that the pending, recurring and print tables of a kind have the same fields at the
 * same positions. CopyChequeRecord depends on that shared order, because it moves values by field
 * index. The pending line table adds a "ByInvoice" index. The print line design appends its print
 * fields after the line fields, so the shared positions still match. A namespace-level object at
 * the end registers the four company tables, but not the print designs, when the program loads.
 */
#include "payables/common/cheque_tables.h"

#include "runtime/db/company_schema.h"
#include "runtime/db/table.h"

namespace {

TFieldDef F(const QString& name, TFieldType type, int size = 0) { return TFieldDef{name, type, size}; }
// Converts with fromLatin1, so only plain Latin-1 literal names should come through this overload.
// A size of 0 is the default for types that take no length.
TFieldDef F(const char* name, TFieldType type, int size = 0) { return F(QString::fromLatin1(name), type, size); }

// Header tables have no secondary index; their walk order comes only from the `Apchqh_seq` key.
TTableDef HeaderTable(const QString& name) {
  return TTableDef{name, ChequeHeaderFields(), {QStringLiteral("Apchqh_seq")}, {}};
}

TTableDef LineTable(const QString& name) {
  return TTableDef{name,
                   ChequeLineFields(),
                   {QStringLiteral("Apchqd_inc")},
                   {{QStringLiteral("BySeq"), {QStringLiteral("Apchqd_seq"), QStringLiteral("Apchqd_inc")}, 0}}};
}

}  // namespace

QList<TFieldDef> ChequeHeaderFields() {
  using T = TFieldType;
  // These twelve fixed fields take positions 0 to 11. The slot fields and `Apchqh_desc` follow,
  // for 12 + 10 + 10 + 1 = 33 fields.
  QList<TFieldDef> fields{F("Apchqh_seq", T::Long),         F("Apchqh_fou", T::Text, 10),
                          F("Apchqh_date_imp", T::Date),    F("Apchqh_nom", T::Text, 60),
                          F("Apchqh_adr1", T::Text, 40),    F("Apchqh_adr2", T::Text, 40),
                          F("Apchqh_city", T::Text, 40),    F("Apchqh_code_postal", T::Text, 20),
                          F("Apchqh_prov", T::Text, 20),    F("Apchqh_country", T::Text, 40),
                          F("Apchqh_cheque", T::Text, 10),  F("Apchqh_Montant", T::Money)};
  // All ten accounts come first (positions 12 to 21), then all ten distributions (22 to 31), then
  // `Apchqh_desc` (32). They are not interleaved by slot.
  for (int k = 1; k <= kChequeSlots; ++k) fields.append(F(QStringLiteral("Apchqh_accnt%1").arg(k), T::Long));
  for (int k = 1; k <= kChequeSlots; ++k) fields.append(F(QStringLiteral("Apchqh_dist%1").arg(k), T::Money));
  fields.append(F("Apchqh_desc", T::Text, 240));
  return fields;
}

QList<TFieldDef> ChequeLineFields() {
  using T = TFieldType;
  // `Apchqd_seq` at position 0 ties a line to its header's `Apchqh_seq`. The autoincrement at
  // position 1 is the field CopyChequeRecord skips.
  return {F("Apchqd_seq", T::Long),        F("Apchqd_inc", T::Autoinc),     F("Apchqd_fou", T::Text, 10),
          F("Apchqd_invoice", T::Text, 10), F("Apchqd_date", T::Date),       F("Apchqd_du_date", T::Date),
          F("Apchqd_montant", T::Money),    F("Apchqd_esc", T::Money),       F("Apchqd_payment", T::Money)};
}

TTableDef ApchqhTableDef() { return HeaderTable(QStringLiteral("apchqh")); }
TTableDef ApchqdTableDef() {
  TTableDef def = LineTable(QStringLiteral("apchqd"));
  // The pending lines of a supplier's invoice (the undo's check).
  def.Indexes.append({QStringLiteral("ByInvoice"), {QStringLiteral("Apchqd_fou"), QStringLiteral("Apchqd_invoice")}, 0});
  return def;
}
TTableDef RecchqhTableDef() { return HeaderTable(QStringLiteral("recchqh")); }
TTableDef RecchqdTableDef() { return LineTable(QStringLiteral("recchqd")); }

TTableDef ChequePrintHeaderDesign() { return HeaderTable(QStringLiteral("apchqh")); }

TTableDef ChequePrintLineDesign() {
  using T = TFieldType;
  TTableDef def = LineTable(QStringLiteral("apchqd"));
  // Appending keeps positions 0 to 8 identical to `apchqd`, so copying a pending line fills them
  // and leaves these six print fields alone.
  def.Fields << F("ChequeNum", T::Text, 40) << F("SuppCode", T::Text, 10) << F("SuppName", T::Text, 40)
             << F("ChequeDate", T::Date) << F("CompName", T::Text, 40) << F("ChequeAmt", T::Number);
  return def;
}

void CopyChequeRecord(Table& from, Table& to, bool skipFirst) {
  // With the smaller count, copying a 15-field print line into the 9-field `apchqd` touches only
  // positions 0 to 8.
  const int count = std::min(from.FieldCount(), to.FieldCount());
  for (int i = skipFirst ? 1 : 0; i < count; ++i) {
    TField& target = to.Fields(i);
    // The check is made on the target's type, so an autoincrement in `to` is left for the table to
    // number.
    if (target.DataType() == TFieldType::Autoinc) continue;
    target.SetValue(from.Fields(i).Value());
  }
}

namespace {

const TCompanyTables kChequeTables(11, [] {
  return QList<TTableDef>{ApchqhTableDef(), ApchqdTableDef(), RecchqhTableDef(), RecchqdTableDef()};
});

}  // namespace
