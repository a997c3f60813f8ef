/*
 * Builds the table definitions of the payables ledger and registers them with the company schema.
 * `cap` and `caph` share one layout from PayablesTransactions, and `caph` adds a case-insensitive
 * reference index on top of it. `apori` and the `cdorihdr`/`cdoridet` pair come from the shared
 * entry-document and cash-document builders, given payables names. kPayablesTables hands the
 * schema the number 10 and a function that builds `sup`, `cap`, `caph`, `apori`, `cdorihdr` and
 * `cdoridet` in that order.
 */
#include "payables/common/payables_tables.h"

#include "ledger/cash_documents.h"
#include "ledger/entry_tables.h"
#include "runtime/db/company_schema.h"

namespace {

// Wraps a field definition. Types without a length (dates, money, memo, logical) keep the default
// size 0.
TFieldDef F(const char* name, TFieldType type, int size = 0) { return TFieldDef{QString::fromLatin1(name), type, size}; }

// The key list names the first five fields in their field order. `Cap_seq` is an autoincrement
// outside the key here; `cpayundo` reuses this layout with `Cap_seq` alone as its key.
TTableDef PayablesTransactions(const QString& name) {
  using T = TFieldType;
  return TTableDef{name,
                   {F("Cap_supplier", T::Text, 10), F("Cap_invoice", T::Text, 10), F("Cap_ref", T::Text, 10),
                    F("Cap_date", T::Date), F("Cap_type", T::Text, 1), F("Cap_du_date", T::Date),
                    F("Cap_amount", T::Money), F("Cap_memo", T::Memo), F("Cap_seq", T::Autoinc),
                    F("Cap_user", T::Text, 10), F("Cap_stamp", T::Timestamp)},
                   {QStringLiteral("Cap_supplier"), QStringLiteral("Cap_invoice"), QStringLiteral("Cap_ref"),
                    QStringLiteral("Cap_date"), QStringLiteral("Cap_type")},
                   {{QStringLiteral("BySupplier"), {QStringLiteral("Cap_supplier")}, 0}}};
}

}  // namespace

TTableDef SupTableDef() {
  using T = TFieldType;
  TTableDef def{QStringLiteral("sup"),
                {F("Sup_code", T::Text, 10),
                 F("Sup_name", T::Text, 60),
                 F("Sup_adr1", T::Text, 40),
                 F("Sup_adr2", T::Text, 40),
                 F("Sup_city", T::Text, 40),
                 F("Sup_prov", T::Text, 40),
                 F("Sup_country", T::Text, 40),
                 F("Sup_postal_code", T::Text, 30),
                 F("Sup_tel", T::Text, 30),
                 F("Sup_fax", T::Text, 30),
                 F("Sup_contact", T::Text, 40),
                 F("Sup_contact_tel", T::Text, 30),
                 F("Sup_email", T::Text, 60),
                 F("Sup_terr", T::Text, 12),
                 F("Sup_language", T::Text, 1),
                 F("Sup_date_created", T::Date),
                 F("Sup_date_last_purch", T::Date),
                 F("Sup_date_last_pmt", T::Date),
                 F("Sup_po_req", T::Logical),
                 F("Sup_du_days", T::Long),
                 F("Sup_credit_limit", T::Long),
                 F("Sup_pmt_discount", T::Number),
                 F("Sup_purch_discount", T::Number),
                 F("Sup_current_bal", T::Money),
                 F("Sup_last_purch", T::Money),
                 F("Sup_purch_mth", T::Money),
                 F("Sup_purch_ytd", T::Money),
                 F("Sup_comments", T::Memo),
                 F("Sup_user", T::Text, 10),
                 F("Sup_stamp", T::Timestamp),
                 F("Sup_currency", T::Long),
                 F("Sup_bank_account", T::Long),
                 F("Sup_email_po", T::Logical),
                 F("Sup_accnt1", T::Long),
                 F("Sup_accnt2", T::Long),
                 F("Sup_accnt3", T::Long),
                 F("Sup_copies", T::Long)},
                {QStringLiteral("Sup_code")},
                // The orders the supplier picker sorts on.
                {{QStringLiteral("ByName"), {QStringLiteral("Sup_name")}, 0},
                 {QStringLiteral("ByCity"), {QStringLiteral("Sup_city")}, 0},
                 {QStringLiteral("ByTel"), {QStringLiteral("Sup_tel")}, 0}}};
  // Index 0 is `Sup_code`, the primary key, so this flag depends on `Sup_code` staying first in
  // the field list; reordering the fields would move the flag to another field.
  def.Fields[0].Required = true;
  return def;
}

// `cap` is the shared layout unchanged, with its key and its "BySupplier" index.
TTableDef CapTableDef() { return PayablesTransactions(QStringLiteral("cap")); }
TTableDef CaphTableDef() {
  // Starts from the same layout as `cap`, so `caph` keeps the five-field key and "BySupplier", and
  // then gains the extra index.
  TTableDef def = PayablesTransactions(QStringLiteral("caph"));
  // A document of the history by its reference, whatever the case.
  def.Indexes.append({QStringLiteral("ByReference"),
                      {QStringLiteral("Cap_supplier"), QStringLiteral("Cap_ref"), QStringLiteral("Cap_date")},
                      ixCaseInsensitive});
  return def;
}

TTableDef AporiTableDef() {
  // The layout comes from the entry engine's shared builder, given the partner field name
  // `Supplier` and two further field names.
  return EntryDocumentsTableDef(QStringLiteral("apori"), QStringLiteral("Supplier"), QStringLiteral("Direct_cash_purchase"),
                                QStringLiteral("PO"));
}

std::pair<TTableDef, TTableDef> DisbursementDocumentTableDefs() {
  // The header and its lines are built together as a pair. The header gets the partner field
  // `Supplier` and the single extra flag `Not_to_sup`.
  return CashDocumentTableDefs(QStringLiteral("cdorihdr"), QStringLiteral("cdoridet"), QStringLiteral("Supplier"),
                               {QStringLiteral("Not_to_sup")});
}

namespace {

// Calls DisbursementDocumentTableDefs once and splits the pair, so both halves come from the same
// build.
const TCompanyTables kPayablesTables(10, [] {
  const auto [cdorihdr, cdoridet] = DisbursementDocumentTableDefs();
  return QList<TTableDef>{SupTableDef(), CapTableDef(), CaphTableDef(), AporiTableDef(), cdorihdr, cdoridet};
});

}  // namespace
