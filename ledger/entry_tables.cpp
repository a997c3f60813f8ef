/*
 * Declares the table that holds each posted entry document, and writes its distribution slots. The
 * definition lists the document's fixed fields and an optional order number. Then come 15 account,
 * 15 debit and 15 credit fields grouped by kind, and the Stamp, User and DebitCredit fields last.
 * SetDocumentSlot writes the three fields of one slot on a row that is already in edit or insert.
 */
#include "ledger/entry_tables.h"

#include <array>

TTableDef EntryDocumentsTableDef(const QString& name, const QString& partyField, const QString& directField,
                                 const QString& orderField) {
  using T = TFieldType;
  const auto F = [](const QString& field, T type, int size = 0) { return TFieldDef{field, type, size}; };
  // Seq is the primary key; the ByDocument index lets a document be found by reference, party and
  // date.
  TTableDef def{name,
                {F(QStringLiteral("Reference"), T::Text, 10), F(partyField, T::Text, 10), F(QStringLiteral("Date"), T::Date),
                 F(QStringLiteral("Seq"), T::Autoinc), F(QStringLiteral("Due_date"), T::Date), F(directField, T::Logical),
                 F(QStringLiteral("Trx_type"), T::Text, 1), F(QStringLiteral("Dr_cr_reference"), T::Text, 10),
                 F(QStringLiteral("Comments"), T::Memo)},
                {QStringLiteral("Seq")},
                {{QStringLiteral("ByDocument"), {QStringLiteral("Reference"), partyField, QStringLiteral("Date")}, 0}}};
  // When the order field is present it comes before the slot fields, so field positions differ
  // between the two ledgers.
  if (!orderField.isEmpty()) def.Fields.append(F(orderField, T::Text, 10));
  for (const char* stem : {"Account", "Debit", "Credit"})
    for (int k = 1; k <= kDocumentSlots; ++k)
      def.Fields.append(F(QString::fromLatin1(stem) + QString::number(k), stem[0] == 'A' ? T::Long : T::Money));
  def.Fields.append(F(QStringLiteral("Stamp"), T::Timestamp));
  def.Fields.append(F(QStringLiteral("User"), T::Text, 20));
  def.Fields.append(F(QStringLiteral("DebitCredit"), T::Logical));
  return def;
}

namespace {

// The slots' field names, made once: a posting sets all 45 of them.
const std::array<std::array<QString, 3>, kDocumentSlots>& SlotFields() {
  // A function-local static is built on first use only, so the 45 names are formatted once per
  // process.
  static const auto names = [] {
    std::array<std::array<QString, 3>, kDocumentSlots> n;
    for (int k = 1; k <= kDocumentSlots; ++k)
      n[k - 1] = {QStringLiteral("Account%1").arg(k), QStringLiteral("Debit%1").arg(k), QStringLiteral("Credit%1").arg(k)};
    return n;
  }();
  return names;
}

}  // namespace

void SetDocumentSlot(Table& t, int k, int account, Currency debit, Currency credit) {
  // A slot the table does not have is refused by the field's search.
  const std::array<QString, 3> fields = k >= 1 && k <= kDocumentSlots
                                            ? SlotFields()[k - 1]
                                            : std::array<QString, 3>{QStringLiteral("Account%1").arg(k),
                                                                     QStringLiteral("Debit%1").arg(k),
                                                                     QStringLiteral("Credit%1").arg(k)};
  // Each call writes all three fields, so a slot is emptied by passing account 0 and zero amounts.
  t.FieldByName(fields[0]).SetAsInteger(account);
  t.FieldByName(fields[1]).SetAsCurrency(debit);
  t.FieldByName(fields[2]).SetAsCurrency(credit);
}
