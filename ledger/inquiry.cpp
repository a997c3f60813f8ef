/*
 * Computes the statement and aging pages of a party inquiry in SQL. FillStatementTable replaces
 * the rows of a per-session work table with the party's source rows and a running balance, taken
 * as a window sum in the party index's order. StatementBalance then finds a source row's balance
 * by its six key values. ComputeAging dates each row by its invoice's first row in that same
 * order, sums the amounts by date and hands the sums to TAgingSum, which picks the columns from
 * the control record's four day limits. Both use PartyOrder, so the statement and the aging see
 * the rows in one order.
 */
#include "ledger/inquiry.h"

#include <algorithm>

#include "ledger/aging.h"
#include "runtime/db/query.h"
#include "runtime/db/work_table.h"
#include "runtime/report/report_format.h"
#include "runtime/settings/regional.h"

namespace {

// Field names go through NameKey before quoting, so every generated statement names its columns
// the same way.
QString Quoted(const QString& field) { return TSqlDialect::QuoteName(NameKey(field)); }

// The ORDER BY terms of the party index's order on `source`: its fields,
// then the primary key's (ties follow the primary key); text in byte
// order. (The party index is a plain one: no case folding, numbers or
// descent.)
QStringList PartyOrder(Database& db, const TInquiryProfile& profile, const QString& source) {
  const TSqlDialect& dialect = db.Dialect();
  const TTableDef def = db.TableDef(source);
  QStringList orderFields;
  for (const TIndexDef& ix : db.Indexes(source))
    if (ix.Name.compare(profile.partyIndex, Qt::CaseInsensitive) == 0) orderFields = ix.Fields;
  for (const QString& f : def.PrimaryKey)
    if (!orderFields.contains(f, Qt::CaseInsensitive)) orderFields << f;
  QStringList order;
  for (const QString& f : orderFields) {
    const int i = def.FieldIndex(f);
    // Only Text and Memo fields get the byte order; a field missing from the definition is ordered
    // as a plain quoted name.
    const bool text = i >= 0 && (def.Fields[i].Type == TFieldType::Text || def.Fields[i].Type == TFieldType::Memo);
    order << (text ? dialect.ByteOrder(Quoted(f)) : Quoted(f));
  }
  return order;
}

}  // namespace

TTableDef StatementTableDef(const TInquiryProfile& profile) {
  using T = TFieldType;
  const auto& f = profile.workFields;
  // There is no secondary index: the six-field primary key is what StatementBalance searches.
  TTableDef def{profile.workPrefix,
                {{f[iwParty], T::Text, 10},
                 {f[iwInvoice], T::Text, 10},
                 {f[iwRef], T::Text, 10},
                 {f[iwDate], T::Date},
                 {f[iwType], T::Text, 1},
                 {f[iwSeq], T::Long},
                 {f[iwBalance], T::Money}},
                {f[iwParty], f[iwInvoice], f[iwRef], f[iwDate], f[iwType], f[iwSeq]},
                {}};
  return def;
}

QString CreateStatementTable(Database& db, const TInquiryProfile& profile, int sessionNo) {
  return PrepareSessionTable(db, profile.workPrefix, sessionNo, StatementTableDef(profile));
}

int FillStatementTable(Database& db, const TInquiryProfile& profile, const QString& workTable, const QString& source,
                       const QString& party) {
  const auto& s = profile.sourceFields;
  const auto& w = profile.workFields;
  const auto name = Quoted;
  const QStringList order = PartyOrder(db, profile, source);
  QStringList into, from;
  // The two lists pair by position: six work key fields with six source fields, then the balance
  // with the window sum appended below. Reordering one list requires reordering the other.
  for (int f : {iwParty, iwInvoice, iwRef, iwDate, iwType, iwSeq, iwBalance}) into << name(w[static_cast<size_t>(f)]);
  for (int f : {isParty, isInvoice, isRef, isDate, isType, isSeq}) from << name(s[static_cast<size_t>(f)]);
  // The balance counted from 0 over the rows in that order: an exact sum
  // (integer counts on SQLite, numeric on PostgreSQL).
  from << QStringLiteral("SUM(%1) OVER (ORDER BY %2 ROWS UNBOUNDED PRECEDING)")
              .arg(name(s[isAmount]), order.join(QStringLiteral(", ")));

  // Both statements run inside this write and are committed by the single Commit call below.
  TAtomicWrite write(db);
  Query empty(db, QStringLiteral("DELETE FROM %1").arg(name(workTable)));
  empty.ExecSql();
  // The party is bound as a parameter. With amounts 100, -30 and 50 in that order, the rows get
  // balances 100, 70 and 120.
  Query fill(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE %5 = :party")
                     .arg(name(workTable), into.join(QStringLiteral(", ")), from.join(QStringLiteral(", ")), name(source),
                          name(s[isParty])));
  fill.SetParam(QStringLiteral("party"), party);
  fill.ExecSql();
  // Read before Commit; it is the count of inserted rows that the caller receives.
  const int rows = fill.RowsAffected();
  write.Commit();
  return rows;
}

bool StatementBalance(const TInquiryProfile& profile, Table& source, Table& work, Currency* balance) {
  const auto& s = profile.sourceFields;
  QVariantList key;
  // The key lists the values in the same role order as StatementTableDef's primary key.
  for (int f : {isParty, isInvoice, isRef, isDate, isType, isSeq}) key << source.FieldByName(s[f]).Value();
  // When no row matches, *balance is left as it was.
  if (!work.FindKey(key)) return false;
  *balance = work.FieldByName(profile.workFields[iwBalance]).AsCurrency();
  return true;
}

int TransactionTypeLine(const QString& type) {
  static const QStringList kTypes{QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("3"),
                                  QStringLiteral("2")};
  // indexOf gives -1 for any other string, including an empty one.
  return static_cast<int>(kTypes.indexOf(type));
}

void TAgingSum::Add(const QString& invoice, const QDate& date, Currency amount) {
  // A new invoice starts at the first row or when the invoice differs from the previous row's. Its
  // date is that row's, and later rows of the same invoice keep it even if their own dates differ.
  // An invoice seen again after another one is dated afresh.
  if (first_ || invoice != invoice_) {
    invoice_ = invoice;
    invoiceDate_ = date;
    first_ = false;
  }
  AddDated(invoiceDate_, amount);
}

void TAgingSum::AddDated(const QDate& invoiceDate, Currency amount) {
  // A blank date counts as the engine's day zero, 30 December 1899.
  static const QDate kDayZero(1899, 12, 30);
  // A date after today gives a negative age.
  const qint64 days = (invoiceDate.isValid() ? invoiceDate : kDayZero).daysTo(today_);
  // The clamp keeps the qint64 day count within int; an invoice dated 45 days before today has age
  // 45.
  const int age = static_cast<int>(std::clamp<qint64>(days, -1000000, 1000000));
  // AgingColumn numbers the columns from 1, hence the -1 for the array.
  amounts_[static_cast<size_t>(AgingColumn(age, limits_) - 1)] += amount;
}

TAgingAmounts ComputeAging(Database& db, const TInquiryProfile& profile, const QString& party,
                           const std::array<int, 4>& limits, const QDate& today) {
  // The date of each row's invoice (its first row in the party index's
  // order) and the amounts summed by that date, in one statement; the
  // columns from there.
  const auto& s = profile.sourceFields;
  const QString source = profile.transactions;
  // The WHERE clause keeps only the party's rows before the window runs, so each invoice partition
  // holds this party's rows alone. Grouping by the first date is enough, because a row's column
  // depends only on its invoice's date.
  Query dated(db, QStringLiteral("SELECT first_date, SUM(amount) AS amount FROM (SELECT FIRST_VALUE(%1) OVER "
                                 "(PARTITION BY %2 ORDER BY %3) AS first_date, %4 AS amount FROM %5 WHERE %6 = :party) "
                                 "rows_dated GROUP BY first_date")
                      .arg(Quoted(s[isDate]), Quoted(s[isInvoice]),
                           PartyOrder(db, profile, source).join(QStringLiteral(", ")), Quoted(s[isAmount]),
                           Quoted(source), Quoted(s[isParty])));
  dated.SetParam(QStringLiteral("party"), party);
  dated.Open();
  TAgingSum sum(limits, today);
  for (; !dated.Eof(); dated.Next())
    sum.AddDated(dated.AsDate(QStringLiteral("first_date")),
                 Currency::FromCount(dated.AsMoneyCount(QStringLiteral("amount"))));
  return sum.Amounts();
}

std::array<int, 4> AgingLimits(Table& ctrl, const TInquiryProfile& profile) {
  std::array<int, 4> limits{};
  for (int k = 0; k < 4; ++k) limits[static_cast<size_t>(k)] = ctrl.FieldByName(profile.agingDays + QString::number(k + 1)).AsInteger();
  return limits;
}

QStringList AgingNames(Table& ctrl, const TInquiryProfile& profile) {
  QStringList names;
  // There are five names, one per aging column, while there are four limits.
  for (int k = 1; k <= 5; ++k) names << ctrl.FieldByName(profile.agingNames + QString::number(k)).AsString();
  return names;
}

// Count is in ten-thousandths and integer division truncates toward zero, so 1234.5678 gives 1234
// and -12.5 gives -12.
qint64 AgingBarValue(Currency amount) { return amount.Count() / 10000; }

QString AgingRowLabel(int language) {
  return language == 2 ? QStringLiteral("Âge des comptes") : QStringLiteral("Aging of accounts");
}

QString AgingPrintLabel(const QString& name, Currency amount) {
  const TFormatSettings& fs = FormatSettings();
  // The amount is formatted from its exact count with four decimals; with a comma as thousands
  // separator, a column named Current holding 1234.5 prints as "Current: 1,234.50".
  return name + QStringLiteral(": ") +
         FormatFloatMask(QStringLiteral("###,###,##0.00"), DecimalFromUnits(amount.Count(), 4), fs.DecimalSeparator,
                         fs.ThousandSeparator);
}
