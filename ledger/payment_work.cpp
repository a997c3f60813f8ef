/*
 * Keeps the work tables of one session's payment entry: the partner's open documents, the
 * distribution lines and one totals record. The constructor prepares the three session tables,
 * opens a cursor on each and starts the totals record as an insert that is never posted; SetTotals
 * writes into it and the destructor cancels it. FillOpenDocuments fills the documents with a
 * single INSERT built from OpenDocumentsSelect. RebuildDistribution writes the default lines
 * through WriteLine, and later line edits go through InsertLine, PostLine and DeleteLine, which
 * keep count_ and recompute the totals with an SQL sum. Every emptying and bulk write runs inside
 * a TAtomicWrite limited to work tables.
 */
#include "ledger/payment_work.h"

#include "runtime/books/ctrl.h"
#include "runtime/db/query.h"
#include "runtime/db/work_table.h"

namespace {

// Field definition helper; size stays 0 for types that take no length, such as dates and money.
TFieldDef F(const char* name, TFieldType type, int size = 0) { return TFieldDef{QString::fromLatin1(name), type, size}; }

// Quotes an identifier with the SQL dialect's rule, for table, field and alias names put into
// statements.
QString Q(const QString& name) { return TSqlDialect::QuoteName(name); }

// One name serves both the index defined on the documents table and every Reopen of its cursor, so
// the two cannot differ.
const QString kInvoiceIndex = QStringLiteral("Invoice");

}  // namespace

// Car_seq is the autoincrement key, so the fill statement leaves it out of its column list and
// each inserted row gets its own value.
TTableDef OpenDocumentsTableDef() {
  using T = TFieldType;
  return TTableDef{QStringLiteral("car_temp"),
                   {F("Car_client", T::Text, 10), F("Car_invoice", T::Text, 10), F("Car_ref", T::Text, 10),
                    F("Car_date", T::Date), F("Car_type", T::Text, 1), F("Car_seq", T::Autoinc),
                    F("Car_du_date", T::Date), F("Car_amount", T::Money), F("Car_memo", T::Memo),
                    F("Car_slsm", T::Text, 10), F("Car_pro_tax", T::Money), F("Car_fed_tax", T::Money),
                    F("Car_Payment", T::Money), F("Car_user", T::Text, 10), F("Car_stamp", T::Timestamp)},
                   {QStringLiteral("Car_seq")},
                   {{kInvoiceIndex, {QStringLiteral("Car_invoice")}, 0}},
                   true};
}

// Neither a primary key nor an index, so its cursor is reopened with an empty index name.
TTableDef DistributionTableDef() {
  using T = TFieldType;
  return TTableDef{QStringLiteral("aptmp"),
                   {F("Tmp_account", T::Long), F("Tmp_desc", T::Text, 30), F("Tmp_debit", T::Money),
                    F("Tmp_credit", T::Money)},
                   {},
                   {},
                   true};
}

// Holds the two sums; the class keeps exactly one record of it, in insert, for the grids to show.
TTableDef PaymentTotalsTableDef() {
  using T = TFieldType;
  return TTableDef{QStringLiteral("cxtmp"), {F("TotalDebit", T::Money), F("TotalCredit", T::Money)}, {}, {}, true};
}

// The three names are declared before the three tables, so they are set before the tables that are
// built from them.
TPaymentWork::TPaymentWork(Database& db, const TPaymentProfile& profile, int sessionNo)
    : db_(db),
      profile_(profile),
      docsName_(PrepareSessionTable(db, QStringLiteral("car_temp"), sessionNo, OpenDocumentsTableDef())),
      linesName_(PrepareSessionTable(db, profile.DistributionPrefix, sessionNo, DistributionTableDef())),
      totalsName_(PrepareSessionTable(db, QStringLiteral("cxtmp"), sessionNo, PaymentTotalsTableDef())),
      docs_(db, docsName_),
      lines_(db, linesName_),
      totals_(db, totalsName_) {
  Reopen(docs_, kInvoiceIndex);
  Reopen(lines_, QString());
  totals_.Open();
  // The single totals record starts here and stays in insert for the object's life; SetTotals only
  // writes its fields.
  totals_.Append();
  SetTotals(Currency(), Currency());
}

TPaymentWork::~TPaymentWork() {
  try {
    // Drops the unposted totals record; any error is swallowed because a destructor must not
    // throw.
    if (totals_.State() == dsInsert) totals_.Cancel();
  } catch (...) {
  }
}

// Opens the cursor if needed; the index name is compared without case, so "invoice" counts as the
// current "Invoice" and the cursor is only moved to its first row.
void TPaymentWork::Reopen(Table& table, const QString& index) {
  if (!table.Active()) table.Open();
  if (table.IndexName().compare(index, Qt::CaseInsensitive) != 0) table.SetIndexName(index);
  else table.First();
}

// The session's own work tables need no table lock to be emptied: one
// statement, and the cursor is read again from the start by its next move.
void TPaymentWork::Clear(Table& table, const QString& name) {
  // A pending edit or insert is dropped first, so its values are lost rather than posted once the
  // table is emptied.
  if (table.State() == dsEdit || table.State() == dsInsert) table.Cancel();
  db_.EmptyTable(name);
}

TOpenDocumentsSelect OpenDocumentsSelect(Database& db, const TPaymentProfile& profile) {
  const TLedgerProfile& l = profile.Ledger;
  // The invoice's first row in the ledger's primary-key order: on SQLite
  // the row of the partner and invoice that no other row of theirs
  // precedes (the key's other fields compared as one row value) and a
  // correlated sum, both on the ledger's key index, where two window
  // functions cost two to three times a GROUP BY of the same rows; on
  // PostgreSQL the window functions, which there take 65 ms for 10,000
  // invoices where the anti-join takes 100 to 130 ms.
  const bool windows = db.Backend() == TDbBackend::PostgreSQL;
  // The key fields other than the party and invoice, already quoted, give "first row" its order.
  // When the key is only party and invoice, each invoice has one row and the list stays empty.
  QStringList order;
  for (const QString& field : db.TableDef(l.TrxTable).PrimaryKey)
    if (NameKey(field) != NameKey(l.TrxParty) && NameKey(field) != NameKey(l.TrxInvoice)) order << Q(field);
  const auto column = [](const QString& alias, const QString& field) { return alias + QLatin1Char('.') + Q(field); };
  // Condition that the row under `alias` has the same party and invoice as the outer row `c`.
  const auto sameInvoice = [&](const QString& alias) {
    return QStringLiteral("%1 = %2 AND %3 = %4")
        .arg(column(alias, l.TrxParty), column(QStringLiteral("c"), l.TrxParty), column(alias, l.TrxInvoice),
             column(QStringLiteral("c"), l.TrxInvoice));
  };
  // The fields are already quoted, so only the alias is added: for key fields Date and Seq and
  // alias e, the result is e.Date,e.Seq in quoted form.
  const auto orderFields = [&](const QString& alias) {
    QStringList parts;
    for (const QString& field : order) parts << alias + QLatin1Char('.') + field;
    return parts.join(QLatin1Char(','));
  };
  // Parenthesised, the list is an SQL row value, so `<` compares the fields in order, as a
  // lexicographic key.
  const auto rowValue = [&](const QString& alias) { return QLatin1Char('(') + orderFields(alias) + QLatin1Char(')'); };
  const QString table = Q(TableKey(l.TrxTable));
  // `into` and `values` are matched by position: nine fixed pairs here, with Car_type the constant
  // '2' and Car_Payment 0.
  QStringList into{QStringLiteral("Car_client"), QStringLiteral("Car_invoice"), QStringLiteral("Car_ref"),
                   QStringLiteral("Car_date"),   QStringLiteral("Car_type"),    QStringLiteral("Car_du_date"),
                   QStringLiteral("Car_amount"), QStringLiteral("Car_memo"),    QStringLiteral("Car_Payment")};
  const QString c = QStringLiteral("c");
  QStringList values{column(c, l.TrxParty),    column(c, l.TrxInvoice), column(c, l.TrxRef),
                     column(c, l.TrxDate),     QStringLiteral("'2'"),   column(c, l.TrxDueDate),
                     windows ? QStringLiteral("c.t_")
                             : QStringLiteral("(SELECT SUM(%1) FROM %2 s WHERE %3)")
                                   .arg(column(QStringLiteral("s"), l.TrxAmount), table, sameInvoice(QStringLiteral("s"))),
                     column(c, l.TrxMemo),     QStringLiteral("0")};
  // Extra ledger fields named by the profile are appended to both lists, keeping them aligned.
  for (const auto& [ledgerField, docField] : profile.OpenDocumentFields) {
    into << docField;
    values << column(c, ledgerField);
  }
  QString rows;
  if (windows) {
    // One window for both functions, so that one pass over the sorted rows
    // numbers them and sums the invoice's rows (its frame the whole
    // invoice): two windows of different definitions cost a second pass,
    // about half as long again as the whole selection.
    rows = QStringLiteral("(SELECT c.*, SUM(%1) OVER w AS t_, ROW_NUMBER() OVER w AS n_ FROM %2 c WHERE %3 = :partner "
                          "WINDOW w AS (PARTITION BY %4 ORDER BY %5 ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING)) c "
                          "WHERE c.n_ = 1")
               .arg(column(c, l.TrxAmount), table, column(c, l.TrxParty), column(c, l.TrxInvoice),
                    order.isEmpty() ? column(c, l.TrxInvoice) : orderFields(c));
  } else {
    // SQLite keeps a partner row only when no row of the same invoice has a smaller key value,
    // which leaves that invoice's first row.
    rows = QStringLiteral("%1 c WHERE %2 = :partner").arg(table, column(c, l.TrxParty));
    if (!order.isEmpty())
      rows += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 e WHERE %2 AND %3 < %4)")
                  .arg(table, sameInvoice(QStringLiteral("e")), rowValue(QStringLiteral("e")), rowValue(c));
  }
  QStringList named;
  // Each value is aliased to its document field, so the SELECT's columns carry the names listed in
  // Columns.
  for (qsizetype i = 0; i < into.size(); ++i) named << values[i] + QStringLiteral(" AS ") + Q(into[i]);
  return {into, QStringLiteral("SELECT %1 FROM %2").arg(named.join(QLatin1Char(',')), rows)};
}

// Columns are quoted for the INSERT list, and Car_seq is left to the autoincrement.
void TPaymentWork::FillOpenDocuments(const QString& partner) {
  const TOpenDocumentsSelect select = OpenDocumentsSelect(db_, profile_);
  QStringList into;
  for (const QString& column : select.Columns) into << Q(column);
  Query fill(db_, QStringLiteral("INSERT INTO %1 (%2) %3")
                      .arg(Q(TableKey(docsName_)), into.join(QLatin1Char(',')), select.Select));
  fill.SetParam(QStringLiteral("partner"), partner);
  {
    // Emptying and filling commit together as one write.
    TAtomicWrite scope(db_, TDurability::WorkTablesOnly);
    Clear(docs_, docsName_);
    fill.ExecSql();
    scope.Commit();
  }
  // Puts the cursor back on the Invoice index at the first new row.
  Reopen(docs_, kInvoiceIndex);
}

// The lines are written in one atomic write: one commit for the whole
// distribution instead of one per line, and a failure leaves the lines as
// they were.
TDistributionBuild TPaymentWork::RebuildDistribution(Table& ctrl, Table& glm, int currency, int partyBank) {
  TAtomicWrite scope(db_, TDurability::WorkTablesOnly);
  const TDistributionBuild build = BuildDistribution(ctrl, glm, currency, partyBank);
  scope.Commit();
  return build;
}

TDistributionBuild TPaymentWork::BuildDistribution(Table& ctrl, Table& glm, int currency, int partyBank) {
  // Starts from an empty table, a line count of 0 and zero totals. At most ten lines are written
  // (one control line, eight defaults and one partner bank), below the limit of 20.
  Clear(lines_, linesName_);
  Reopen(lines_, QString());
  count_ = 0;
  SetTotals(Currency(), Currency());
  const std::array<int, 5> control = ControlAccounts(ctrl, profile_.Ledger);
  const std::array<int, 5> bank = BankAccountSlots(ctrl);
  // Only currencies 0 to 4 index the control and bank arrays; any other value uses account 0 for
  // the first line and skips the bank rule.
  const bool knownCurrency = currency >= 0 && currency <= 4;
  // The chart cursor goes to its primary index so FindKey looks an account up by number.
  if (!glm.IndexName().isEmpty()) glm.SetIndexName(QString());
  const auto description = [&](int account) -> std::optional<QString> {
    if (!glm.FindKey({account})) return std::nullopt;
    return glm.FieldByName(QStringLiteral("Glm_description")).AsString();
  };
  // A line of an account that must be in the chart; false when it is not
  // (the line then keeps account 0, and the building stops). Its amounts
  // are 0: the totals set above stay.
  const auto addChecked = [&](int account) {
    const std::optional<QString> desc = description(account);
    WriteLine(desc ? account : 0, desc.value_or(QString()), Currency(), Currency());
    return desc.has_value();
  };
  const int first = knownCurrency ? control[static_cast<size_t>(currency)] : 0;
  if (!addChecked(first)) return {false, first};
  QList<int> accounts{first};
  // The eight default accounts are read from fields named by the stem plus 1 to 8; a configured
  // account missing from the chart is skipped quietly.
  for (int k = 1; k <= 8; ++k) {
    const int configured = ctrl.FieldByName(profile_.DefaultAccountStem + QString::number(k)).AsInteger();
    if (!description(configured)) continue;
    int account = configured;
    // Bank rule: a default that is one of the bank slots is replaced by the slot of the currency
    // when that slot is set. For example, with currency 2, a default equal to bank[0] and bank[2]
    // = 1020, the line gets 1020.
    if (profile_.BankByCurrency && knownCurrency && std::find(bank.begin(), bank.end(), configured) != bank.end() &&
        bank[static_cast<size_t>(currency)] != 0)
      account = bank[static_cast<size_t>(currency)];
    if (!addChecked(account)) return {false, account};
    accounts << account;
  }
  // `accounts` holds the replaced numbers, so the partner's bank is skipped when any line already
  // carries it.
  if (partyBank != 0 && !accounts.contains(partyBank) && !addChecked(partyBank)) return {false, partyBank};
  // A complete build ends on the first line and reports Complete with no missing account.
  lines_.First();
  return {};
}

// The new row is left in insert, unposted; PostLine or WriteLine must post it.
bool TPaymentWork::InsertLine() {
  if (!MayInsertLine()) return false;
  lines_.Append();
  InitNewLine();
  LineInserted();
  return true;
}

void TPaymentWork::InitNewLine() {
  lines_.FieldByName(QStringLiteral("Tmp_debit")).SetAsCurrency(Currency());
  lines_.FieldByName(QStringLiteral("Tmp_credit")).SetAsCurrency(Currency());
}

// The sum is read from the table after the post, so the new or changed row counts in the totals.
void TPaymentWork::PostLine() {
  lines_.Post();
  RecomputeTotals();
}

void TPaymentWork::DeleteLine() {
  lines_.Delete();
  RecomputeTotals();
}

bool TPaymentWork::AddLine(int account, const QString& description, Currency debit, Currency credit) {
  if (!WriteLine(account, description, debit, credit)) return false;
  RecomputeTotals();
  return true;
}

// Posts the line directly; callers that need the totals call RecomputeTotals.
bool TPaymentWork::WriteLine(int account, const QString& description, Currency debit, Currency credit) {
  if (!InsertLine()) return false;
  lines_.FieldByName(QStringLiteral("Tmp_account")).SetAsInteger(account);
  lines_.FieldByName(QStringLiteral("Tmp_desc")).SetAsString(description);
  lines_.FieldByName(QStringLiteral("Tmp_debit")).SetAsCurrency(debit);
  lines_.FieldByName(QStringLiteral("Tmp_credit")).SetAsCurrency(credit);
  lines_.Post();
  return true;
}

// Read from the unposted totals record, which holds the last values SetTotals wrote.
Currency TPaymentWork::TotalDebit() { return totals_.FieldByName(QStringLiteral("TotalDebit")).AsCurrency(); }
Currency TPaymentWork::TotalCredit() { return totals_.FieldByName(QStringLiteral("TotalCredit")).AsCurrency(); }

// Sums the whole table in SQL, not the cursor; COALESCE turns the sum of an empty table into 0.
// Each sum goes through the dialect's MoneyCount and comes back through Currency::FromCount.
void TPaymentWork::RecomputeTotals() {
  const TSqlDialect& d = db_.Dialect();
  Query q(db_, QStringLiteral("SELECT %1 AS d, %2 AS c FROM %3")
                   .arg(d.MoneyCount(QStringLiteral("COALESCE(SUM(tmp_debit), 0)")),
                        d.MoneyCount(QStringLiteral("COALESCE(SUM(tmp_credit), 0)")), Q(TableKey(linesName_))));
  q.Open();
  SetTotals(Currency::FromCount(q.AsMoneyCount(QStringLiteral("d"))), Currency::FromCount(q.AsMoneyCount(QStringLiteral("c"))));
}

void TPaymentWork::SetTotals(Currency debit, Currency credit) {
  totals_.FieldByName(QStringLiteral("TotalDebit")).SetAsCurrency(debit);
  totals_.FieldByName(QStringLiteral("TotalCredit")).SetAsCurrency(credit);
}

// Both tables are emptied in one write, then both cursors are reopened and the totals set to 0.
// The line count is not touched here.
void TPaymentWork::Empty() {
  {
    TAtomicWrite scope(db_, TDurability::WorkTablesOnly);
    Clear(docs_, docsName_);
    Clear(lines_, linesName_);
    scope.Commit();
  }
  Reopen(docs_, kInvoiceIndex);
  Reopen(lines_, QString());
  SetTotals(Currency(), Currency());
}
