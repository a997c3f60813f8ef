/*
 * Defines the receivables tables as TTableDef values and hands them, through two list-building
 * lambdas, to TCompanyTables for the company folder and TRootTables for the data root. Each
 * definition gives the field list, the primary-key fields, then named indexes. `car` and `carh`
 * share one field list from ReceivablesTransactions; they differ only in the type of `Car_seq`,
 * `car`'s extra "trxDate" index and `carh`'s key, which also takes `Car_seq`. In most single-key
 * tables the first field is the key and is marked Required. The field names here are the same
 * strings the ledger and reprint profiles use, so both sides must change together.
 */
#include "receivables/common/receivables_tables.h"

#include "ledger/cash_documents.h"
#include "ledger/entry_tables.h"
#include "runtime/db/company_schema.h"
#include "runtime/db/root_schema.h"

namespace {

// Shorthand for a field definition; size 0 is passed for types with no length.
TFieldDef F(const char* name, TFieldType type, int size = 0) { return TFieldDef{QString::fromLatin1(name), type, size}; }

// Field order is load-bearing: the first eight fields are read by position, so new fields go after
// them. `seqType` is the only difference in fields between `car` and `carh`.
TTableDef ReceivablesTransactions(const QString& name, TFieldType seqType) {
  using T = TFieldType;
  TTableDef def{name,
                {F("Car_client", T::Text, 10), F("Car_invoice", T::Text, 10), F("Car_ref", T::Text, 10),
                 F("Car_date", T::Date), F("Car_type", T::Text, 1), F("Car_seq", seqType), F("Car_du_date", T::Date),
                 F("Car_amount", T::Money), F("Car_memo", T::Memo), F("Car_slsm", T::Text, 10),
                 F("Car_pro_tax", T::Money), F("Car_fed_tax", T::Money), F("Car_user", T::Text, 10),
                 F("Car_stamp", T::Timestamp)},
                {QStringLiteral("Car_client"), QStringLiteral("Car_invoice"), QStringLiteral("Car_ref"),
                 QStringLiteral("Car_date"), QStringLiteral("Car_type")},
                {{QStringLiteral("ByClient"), {QStringLiteral("Car_client")}, 0}}};
  return def;
}

}  // namespace

TTableDef CliTableDef() {
  using T = TFieldType;
  TTableDef def{QStringLiteral("cli"),
                {F("Cli_code", T::Text, 10),
                 F("Cli_name", T::Text, 60),
                 F("Cli_adr1", T::Text, 40),
                 F("Cli_adr2", T::Text, 40),
                 F("Cli_city", T::Text, 40),
                 F("Cli_prov", T::Text, 40),
                 F("Cli_country", T::Text, 40),
                 F("Cli_postal_code", T::Text, 30),
                 F("Cli_tel", T::Text, 30),
                 F("Cli_fax", T::Text, 30),
                 F("Cli_contact", T::Text, 40),
                 F("Cli_contact_tel", T::Text, 30),
                 F("Cli_email", T::Text, 60),
                 F("Cli_charge_to", T::Text, 12),
                 F("Cli_salesrep", T::Text, 12),
                 F("Cli_terr", T::Text, 12),
                 F("Cli_language", T::Text, 1),
                 F("Cli_bank", T::Text, 40),
                 F("Cli_bank_manager", T::Text, 40),
                 F("Cli_bank_tel", T::Text, 30),
                 F("Cli_terms", T::Long),
                 F("Cli_ship_via", T::Memo),
                 F("Cli_date_created", T::Date),
                 F("Cli_date_last_sale", T::Date),
                 F("Cli_date_last_pmt", T::Date),
                 F("Cli_tax_fed", T::Logical),
                 F("Cli_tax_pro", T::Logical),
                 F("Cli_po_req", T::Logical),
                 F("Cli_du_days", T::Long),
                 F("Cli_credit_limit", T::Long),
                 F("Cli_price_list", T::Long),
                 F("Cli_discount", T::Number),
                 F("Cli_current_bal", T::Money),
                 F("Cli_nsf_date", T::Date),
                 F("Cli_last_sale", T::Money),
                 F("Cli_sales_mth", T::Money),
                 F("Cli_sales_ytd", T::Money),
                 F("Cli_comments", T::Memo),
                 F("Cli_user", T::Text, 10),
                 F("Cli_stamp", T::Timestamp),
                 F("Cli_currency", T::Long),
                 F("Cli_credit_hold", T::Logical),
                 F("Cli_block_orders", T::Logical),
                 F("Cli_email_statement", T::Logical),
                 F("Cli_email_invoice", T::Logical),
                 F("Cli_accnt1", T::Long),
                 F("Cli_accnt2", T::Long),
                 F("Cli_accnt3", T::Long),
                 F("Cli_copies", T::Long),
                 F("Cli_format1", T::Text, 40),
                 F("Cli_format2", T::Text, 40),
                 F("Cli_format3", T::Text, 40),
                 F("Cli_AvgDaysPay", T::Long),
                 F("Cli_AvgNumInvoices", T::Long)},
                {QStringLiteral("Cli_code")},
                {{QStringLiteral("BySalesrep"), {QStringLiteral("Cli_salesrep")}, 0}}};
  // Field 0 is `Cli_code`, the key, so this relies on `Cli_code` staying first in the list.
  def.Fields[0].Required = true;
  return def;
}

TTableDef CarTableDef() {
  // In `car`, `Car_seq` is autoincremented, numbering each row as it is written.
  TTableDef def = ReceivablesTransactions(QStringLiteral("car"), TFieldType::Autoinc);
  // Orders a client's rows by date, with the invoice breaking ties.
  def.Indexes.append({QStringLiteral("trxDate"),
                      {QStringLiteral("Car_client"), QStringLiteral("Car_date"), QStringLiteral("Car_invoice")},
                      0});
  return def;
}

TTableDef CarhTableDef() {
  // In `carh`, `Car_seq` is a plain number, so the copied row number can be stored as it is.
  TTableDef def = ReceivablesTransactions(QStringLiteral("carh"), TFieldType::Long);
  // The history key becomes six fields, the five shared ones plus `Car_seq`.
  def.PrimaryKey.append(QStringLiteral("Car_seq"));
  return def;
}

TTableDef AroriTableDef() {
  return EntryDocumentsTableDef(QStringLiteral("arori"), QStringLiteral("Client"), QStringLiteral("Direct_cash_sale"),
                                QString());
}

// The flag names must equal `NoPartyFlag` and `kNsfFlag` in the receipts payment profile.
std::pair<TTableDef, TTableDef> ReceiptDocumentTableDefs() {
  return CashDocumentTableDefs(QStringLiteral("crorihdr"), QStringLiteral("croridet"), QStringLiteral("Client"),
                               {QStringLiteral("Not_from_cli"), QStringLiteral("Nsf_cheque")});
}

TTableDef SlsmTableDef() {
  using T = TFieldType;
  TTableDef def{QStringLiteral("slsm"),
                {F("Slsm_code", T::Text, 12), F("Slsm_name", T::Text, 40), F("Slsm_vente_mois", T::Money)},
                {QStringLiteral("Slsm_code")},
                {}};
  // Field 0 is `Slsm_code`, the key.
  def.Fields[0].Required = true;
  return def;
}

TTableDef Fafrm1TableDef() {
  TTableDef def{QStringLiteral("fafrm1"), {F("Name", TFieldType::Text, 40)}, {QStringLiteral("Name")}, {}};
  def.Fields[0].Required = true;
  return def;
}

namespace {

// A territory table: `<Stem>_code` (key), `<Stem>_desc`.
TTableDef TerritoryTableDef(const char* stem) {
  using T = TFieldType;
  // For the stem "Arterr" this gives the table "arterr" with fields `Arterr_code` (key) and
  // `Arterr_desc`; the table name is the lower-cased stem.
  const QString code = QString::fromLatin1(stem) + QStringLiteral("_code");
  TTableDef def{QString::fromLatin1(stem).toLower(),
                {TFieldDef{code, T::Text, 12}, TFieldDef{QString::fromLatin1(stem) + QStringLiteral("_desc"), T::Text, 40}},
                {code},
                {}};
  def.Fields[0].Required = true;
  return def;
}

}  // namespace

// Same layout as ApterrTableDef below; only the stem differs.
TTableDef ArterrTableDef() { return TerritoryTableDef("Arterr"); }

TTableDef ApterrTableDef() { return TerritoryTableDef("Apterr"); }

// The key here is an integer field, unlike the text keys of the other reference tables.
TTableDef ArtermsTableDef() {
  using T = TFieldType;
  TTableDef def{QStringLiteral("arterms"),
                {F("Arterms_code", T::Long), F("Arterms_desc", T::Text, 40), F("Arterms_days", T::Long)},
                {QStringLiteral("Arterms_code")},
                {}};
  def.Fields[0].Required = true;
  return def;
}

namespace {

// The pair from ReceiptDocumentTableDefs is unpacked so the header and line tables go into the
// list in that order after the others.
const TCompanyTables kReceivablesTables(20, [] {
  const auto [crorihdr, croridet] = ReceiptDocumentTableDefs();
  return QList<TTableDef>{CliTableDef(),   CarTableDef(),   CarhTableDef(), AroriTableDef(),
                          SlsmTableDef(),  Fafrm1TableDef(), crorihdr,      croridet};
});

// The territory and terms tables belong to the data root, not to a company folder.
const TRootTables kReceivablesRootTables([] {
  return QList<TTableDef>{ArterrTableDef(), ApterrTableDef(), ArtermsTableDef()};
});

}  // namespace
