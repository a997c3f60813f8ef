/*
 * Describes the receivables side of the party inquiry. ReceivablesInquiryProfile names the client,
 * statistics, transaction and work tables and fields that the shared inquiry reads. The table
 * definitions give the sales statistics table, with 52 columns per measure, its yearly archive
 * copies and the two cylinder tables. CreateCylinderTable creates the cylinder work table for each
 * session, and FillCylinderTable refills it for one client inside an atomic write. The current
 * statistics and the cylinder movements are registered to be created with the company's tables.
 */
#include "receivables/common/client_inquiry.h"

#include <QRegularExpression>

#include "runtime/books/archive_years.h"
#include "runtime/db/company_schema.h"
#include "runtime/db/query.h"
#include "runtime/db/work_table.h"
#include "runtime/settings/exception.h"

namespace {

using T = TFieldType;

// The size defaults to 0, as for fields without a length.
TFieldDef F(const char* name, TFieldType type, int size = 0) { return TFieldDef{QString::fromLatin1(name), type, size}; }

// A field name passed through NameKey, then quoted by the SQL dialect, for use in SQL text.
QString Quoted(const char* field) { return TSqlDialect::QuoteName(NameKey(QLatin1String(field))); }

const QString kCylinderPrefix = QStringLiteral("CliCyln");

}  // namespace

const TInquiryProfile& ReceivablesInquiryProfile() {
  // Built once by the lambda on the first call; later calls return the same profile.
  static const TInquiryProfile profile = [] {
    TInquiryProfile p;
    p.partyTable = QStringLiteral("cli");
    p.partyCode = QStringLiteral("Cli_code");
    p.partyName = QStringLiteral("Cli_name");
    p.partyEmail = QStringLiteral("Cli_email");
    p.partyCurrency = QStringLiteral("Cli_currency");
    p.partyCopies = QStringLiteral("Cli_copies");
    p.partyDates = {QStringLiteral("Cli_date_created"), QStringLiteral("Cli_date_last_sale"),
                    QStringLiteral("Cli_date_last_pmt"), QStringLiteral("Cli_nsf_date")};
    p.partyAmounts = {QStringLiteral("Cli_current_bal"), QStringLiteral("Cli_last_sale"),
                      QStringLiteral("Cli_sales_mth"), QStringLiteral("Cli_sales_ytd")};
    for (const char* name :
         {"Cli_code",         "Cli_name",          "Cli_adr1",          "Cli_adr2",         "Cli_city",
          "Cli_prov",         "Cli_country",       "Cli_postal_code",   "Cli_tel",          "Cli_fax",
          "Cli_contact",      "Cli_contact_tel",   "Cli_email",         "Cli_charge_to",    "Cli_salesrep",
          "Cli_terr",         "Cli_language",      "Cli_bank",          "Cli_bank_manager", "Cli_bank_tel",
          "Cli_terms",        "Cli_ship_via",      "Cli_date_created",  "Cli_date_last_sale", "Cli_date_last_pmt",
          "Cli_tax_fed",      "Cli_tax_pro",       "Cli_po_req",        "Cli_du_days",      "Cli_credit_limit",
          "Cli_price_list",   "Cli_discount",      "Cli_current_bal",   "Cli_nsf_date",     "Cli_last_sale",
          "Cli_sales_mth",    "Cli_sales_ytd",     "Cli_comments",      "Cli_user",         "Cli_stamp",
          "Cli_currency",     "Cli_credit_hold",   "Cli_block_orders"})
      p.searchFields << QLatin1String(name);
    p.statsTable = QStringLiteral("svstatc");
    p.statsYearsFile = QLatin1String(kSalesStatsYearsFile);
    // The three prefixes match the 52-column groups of SvstatcTableDef.
    p.statsColumns = {{.prefix = QStringLiteral("Svstatc_dols"), .total = QStringLiteral("totdols")},
                      {.prefix = QStringLiteral("Svstatc_cost"), .total = QStringLiteral("totcost"), .plain = true},
                      {.prefix = QStringLiteral("Svstatc_Qty"), .total = QStringLiteral("totqty"), .quantity = true}};
    p.lines = {.badAddress = 5, .searchFailed = 6, .noMailProgram = 10, .notPrinted = 11};
    p.transactions = QStringLiteral("car");
    p.history = QStringLiteral("carh");
    p.partyIndex = QStringLiteral("ByClient");
    p.sourceFields = {QStringLiteral("Car_client"), QStringLiteral("Car_invoice"), QStringLiteral("Car_ref"),
                      QStringLiteral("Car_date"),   QStringLiteral("Car_type"),    QStringLiteral("Car_seq"),
                      QStringLiteral("Car_du_date"), QStringLiteral("Car_amount")};
    p.workPrefix = QStringLiteral("Cartmp");
    p.workFields = {QStringLiteral("Cartmp_client"), QStringLiteral("Cartmp_invoice"), QStringLiteral("cartmp_ref"),
                    QStringLiteral("Cartmp_date"),   QStringLiteral("Cartmp_type"),    QStringLiteral("Cartmp_seq"),
                    QStringLiteral("Cartmp_balance")};
    p.agingDays = QStringLiteral("Ctrl_ar_days");
    p.agingNames = QStringLiteral("Ctrl_ar_dname");
    return p;
  }();
  return profile;
}

// The client code is the key, followed by 52 columns for each prefix in turn (Svstatc_dols1 to
// Svstatc_dols52, then cost, then Qty), for 157 fields in all.
TTableDef SvstatcTableDef() {
  TTableDef def{QStringLiteral("svstatc"), {F("Svstatc_client", T::Text, 10)}, {QStringLiteral("Svstatc_client")}, {}};
  for (const auto& [prefix, type] : {std::pair{"Svstatc_dols", T::Money}, std::pair{"Svstatc_cost", T::Money},
                                     std::pair{"Svstatc_Qty", T::Number}})
    for (int k = 1; k <= 52; ++k) def.Fields << TFieldDef{QLatin1String(prefix) + QString::number(k), type, 0};
  return def;
}

// Accepts only "svstatc" followed by exactly four digits, in any letter case, and throws
// otherwise; the result carries the lower-case prefix with the captured digits.
TTableDef SvstatcArchiveTableDef(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^svstatc([0-9]{4})$"), QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = pattern.match(name);
  if (!m.hasMatch())
    throw Exception(QStringLiteral("\"%1\" is not a yearly sales statistics table: \"svstatc\" followed by a year of "
                                   "four digits.")
                        .arg(name));
  TTableDef def = SvstatcTableDef();
  def.Name = QStringLiteral("svstatc") + m.captured(1);
  return def;
}

// Rows are keyed by the autoincrement FaCylinder_Inc; the ByClient index serves lookups by client.
TTableDef FaCylinderTableDef() {
  return TTableDef{QStringLiteral("FaCylinder"),
                   {F("FaCylinder_Client", T::Text, 10), F("FaCylinder_Line_Code", T::Text, 3),
                    F("FaCylinder_Item_Code", T::Text, 20), F("FaCylinder_Store", T::Long),
                    F("FaCylinder_Inc", T::Autoinc), F("FaCylinder_Invoice", T::Text, 10), F("FaCylinder_date", T::Date),
                    F("FaCylinder_PO", T::Text, 10), F("FaCylinder_Delivered", T::Number),
                    F("FaCylinder_Received", T::Number), F("FaCylinder_Net", T::Number),
                    F("FaCylinder_Opening", T::Number)},
                   {QStringLiteral("FaCylinder_Inc")},
                   {{QStringLiteral("ByClient"), {QStringLiteral("FaCylinder_Client")}, 0}}};
}

// Shares the movement table's field names but keeps only client, line, item and the three
// quantities, and adds a description; ByItem orders it by client, line and item.
TTableDef CliCylnTableDef() {
  return TTableDef{kCylinderPrefix,
                   {F("FaCylinder_Client", T::Text, 10), F("FaCylinder_Line_Code", T::Text, 3),
                    F("FaCylinder_Item_Code", T::Text, 20), F("FaCylinder_Inc", T::Autoinc),
                    F("FaCylinder_Delivered", T::Number), F("FaCylinder_Received", T::Number),
                    F("FaCylinder_Net", T::Number), F("FaCylinder_description", T::Text, 60)},
                   {QStringLiteral("FaCylinder_Inc")},
                   {{QStringLiteral("ByItem"),
                     {QStringLiteral("FaCylinder_Client"), QStringLiteral("FaCylinder_Line_Code"),
                      QStringLiteral("FaCylinder_Item_Code")},
                     0}}};
}

// Returns the session's table name, which FillCylinderTable then takes as `workTable`.
QString CreateCylinderTable(Database& db, int sessionNo) {
  return PrepareSessionTable(db, kCylinderPrefix, sessionNo, CliCylnTableDef());
}

// Returns the rows inserted: one per line and item the client has movements for, or 0 when there
// are none.
int FillCylinderTable(Database& db, const QString& workTable, const QString& client) {
  const QString into = QStringList{Quoted("FaCylinder_Client"), Quoted("FaCylinder_Line_Code"),
                                   Quoted("FaCylinder_Item_Code"), Quoted("FaCylinder_Delivered"),
                                   Quoted("FaCylinder_Received"), Quoted("FaCylinder_Net"),
                                   Quoted("FaCylinder_description")}
                           .join(QStringLiteral(", "));
  // Per line and item: the sums, the net with the opening quantities of
  // the rows without invoice, and the product's description.
  const QString sql =
      QStringLiteral(
          "INSERT INTO %1 (%2) SELECT c.%3, c.%4, c.%5, SUM(COALESCE(c.%6, 0)), SUM(COALESCE(c.%7, 0)), "
          "SUM(COALESCE(c.%6, 0) - COALESCE(c.%7, 0) + CASE WHEN COALESCE(c.%8, '') = '' THEN COALESCE(c.%9, 0) "
          "ELSE 0 END), COALESCE(MAX(p.%10), '') FROM %11 c LEFT JOIN %12 p ON p.%13 = c.%4 AND p.%14 = c.%5 "
          "WHERE c.%3 = :client GROUP BY c.%3, c.%4, c.%5")
          .arg(TSqlDialect::QuoteName(NameKey(workTable)), into, Quoted("FaCylinder_Client"),
               Quoted("FaCylinder_Line_Code"), Quoted("FaCylinder_Item_Code"), Quoted("FaCylinder_Delivered"),
               Quoted("FaCylinder_Received"), Quoted("FaCylinder_Invoice"), Quoted("FaCylinder_Opening"))
          .arg(Quoted("Ivprod_desc_1"), Quoted("FaCylinder"), Quoted("ivprod"), Quoted("Ivprod_line_code"),
               Quoted("Ivprod_item_code"));
  // For example, rows with 10 delivered and 4 received, plus a row with no invoice and an opening
  // of 3, give a net of 9.
  TAtomicWrite write(db);
  // Empties the table so it holds only this client's rows.
  Query empty(db, QStringLiteral("DELETE FROM %1").arg(TSqlDialect::QuoteName(NameKey(workTable))));
  empty.ExecSql();
  Query fill(db, sql);
  fill.SetParam(QStringLiteral("client"), client);
  fill.ExecSql();
  // The count is read before Commit closes the write.
  const int rows = fill.RowsAffected();
  write.Commit();
  return rows;
}

namespace {

// The current year's statistics and the cylinder movements, created empty
// with the company's tables.
const TCompanyTables kClientInquiryTables(21, [] { return QList<TTableDef>{SvstatcTableDef(), FaCylinderTableDef()}; });

}  // namespace
