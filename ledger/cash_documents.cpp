/*
 * Describes the cash movement tables that both ledgers share. ConcilTableDef gives the fixed
 * reconciliation table, and a namespace-scope TCompanyTables object is built with it.
 * CashDocumentTableDefs builds a header and lines pair from table and field names that each ledger
 * supplies. ZeroNewRow sets the numeric and logical fields of a row being inserted into any such
 * table.
 */
#include "ledger/cash_documents.h"

#include "runtime/db/company_schema.h"

namespace {

// Size 0 is the default for types without a width; the char overload reads the name as Latin-1.
TFieldDef F(const QString& name, TFieldType type, int size = 0) { return TFieldDef{name, type, size}; }
TFieldDef F(const char* name, TFieldType type, int size = 0) { return F(QString::fromLatin1(name), type, size); }

// Built during static initialization, from 5 and a lambda that returns the concil definition.
const TCompanyTables kLedgerTables(5, [] { return QList<TTableDef>{ConcilTableDef()}; });

}  // namespace

TTableDef ConcilTableDef() {
  using T = TFieldType;
  return TTableDef{QStringLiteral("concil"),
                   {F("Concil_type", T::Long), F("Concil_reference", T::Text, 10), F("Concil_seq", T::Autoinc),
                    F("Concil_fou_cli_emp", T::Text, 10), F("Concil_nom", T::Text, 40), F("Concil_date", T::Date),
                    F("Concil_montant", T::Money), F("Concil_tag", T::Logical), F("Concil_account", T::Long)},
                   {QStringLiteral("Concil_seq")},
                   // The rows of one bank account by date (the list of deposits).
                   {{QStringLiteral("ByAccountDate"), {QStringLiteral("Concil_account"), QStringLiteral("Concil_date")}, 0},
                    // The row of one payment (the undo).
                    {QStringLiteral("ByPayment"),
                     {QStringLiteral("Concil_type"), QStringLiteral("Concil_reference"), QStringLiteral("Concil_fou_cli_emp"),
                      QStringLiteral("Concil_date")},
                     0}}};
}

std::pair<TTableDef, TTableDef> CashDocumentTableDefs(const QString& header, const QString& lines, const QString& partner,
                                                     const QStringList& flags) {
  using T = TFieldType;
  const QString reference = QStringLiteral("Reference");
  const QString date = QStringLiteral("Date");
  // The header and the lines begin with the same three fields, so "ByHeader" extends the
  // "ByDocument" key with Header_seq.
  TTableDef h{header,
              {F(reference, T::Text, 10), F(partner, T::Text, 10), F(date, T::Date), F("Seq", T::Autoinc)},
              {QStringLiteral("Seq")},
              {{QStringLiteral("ByDocument"), {reference, partner, date}, 0}}};
  // The flags sit between Seq and Comments, in the order given.
  for (const QString& flag : flags) h.Fields.append(F(flag, T::Logical));
  h.Fields.append(F("Comments", T::Memo));
  // Stems run outer, giving Account1 to Account20, then Debit1 to Debit20, then Credit1 to
  // Credit20: 60 fields. Only "Account" starts with 'A', so those are Long and the rest Money.
  for (const char* stem : {"Account", "Debit", "Credit"})
    for (int k = 1; k <= kCashDocumentSlots; ++k)
      h.Fields.append(F(QString::fromLatin1(stem) + QString::number(k), stem[0] == 'A' ? T::Long : T::Money));
  h.Fields.append(F("Stamp", T::Timestamp));
  h.Fields.append(F("User", T::Text, 20));
  TTableDef d{lines,
              {F(reference, T::Text, 10), F(partner, T::Text, 10), F(date, T::Date), F("Header_seq", T::Long),
               F("Seq", T::Autoinc), F("Invoice", T::Text, 10), F("Invoice_date", T::Date),
               F("Invoice_due_date", T::Date), F("Invoice_amount", T::Money), F("Invoice_payment", T::Money)},
              {QStringLiteral("Seq")},
              {{QStringLiteral("ByHeader"), {reference, partner, date, QStringLiteral("Header_seq")}, 0}}};
  return {h, d};
}

// Text, date, memo, timestamp and autoincrement fields are left as they are; only the types listed
// below are set.
void ZeroNewRow(Table& table) {
  for (int i = 0; i < table.FieldCount(); ++i) {
    TField& f = table.Fields(i);
    switch (f.DataType()) {
      case TFieldType::Short:
      case TFieldType::Long:
      case TFieldType::Number: f.SetAsInteger(0); break;
      case TFieldType::Money: f.SetMoneyCount(0); break;
      case TFieldType::Logical: f.SetAsBoolean(false); break;
      default: break;
    }
  }
}
