// The inquiry search on both backends: each operator on a text, a number,
// a money, a date, a logical, a memo and a timestamp column, a number kept as text, literal CONTAINING,
// values that no statement can take, and no typed text in the statement;
// then the search put on a screen's cursor, and the database's errors
// there: a missing table is a search that cannot be made, a lost
// connection is passed on as such.

#include <gtest/gtest.h>

#include <QDir>

#include "runtime/db/db_error.h"
#include "runtime/db/inquiry_search.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

TTableDef SearchedDef() {
  using T = TFieldType;
  return TTableDef{QStringLiteral("searched"),
                   {{QStringLiteral("Code"), T::Text, 4},
                    {QStringLiteral("Name"), T::Text, 40},
                    {QStringLiteral("Total"), T::Money},
                    {QStringLiteral("Qty"), T::Long},
                    {QStringLiteral("Day"), T::Date},
                    {QStringLiteral("Number"), T::Text, 10},
                    {QStringLiteral("Flag"), T::Logical},
                    {QStringLiteral("Note"), T::Memo},
                    {QStringLiteral("Stamp"), T::Timestamp}},
                   {QStringLiteral("Code")},
                   {}};
}

// The screen's list of fields, by position.
const QStringList kFields{QStringLiteral("Name"), QStringLiteral("Total"), QStringLiteral("Qty"), QStringLiteral("Day"),
                          QStringLiteral("Number"), QStringLiteral("Flag"), QStringLiteral("Note"),
                          QStringLiteral("Stamp")};
enum { kName, kTotal, kQty, kDay, kNumber, kFlag, kNote, kStamp, kOutside };
enum { kEq, kGt, kLt, kNe, kContaining };

class InquirySearchTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    db_->CreateTable(SearchedDef());
    Table t(*db_, QStringLiteral("searched"));
    t.Open();
    struct R {
      const char *code, *name, *total;
      int qty;
      QDate day;
      const char* number;
      bool flag;
      const char* note;
      QDateTime stamp;
    };
    for (const R& r : {R{"A", "O'Brien Ltd", "10.00", 5, QDate(2026, 3, 15), "9", true, "call 'first'",
                         QDateTime(QDate(2026, 3, 15), QTime(10, 30))},
                       R{"B", "50% off", "12.50", 7, QDate(2026, 3, 16), "10", false, "100% sure",
                         QDateTime(QDate(2026, 3, 16), QTime(8, 0))},
                       R{"C", "a_b supply", "100", 5, QDate(2025, 12, 31), "100", true, "",
                         QDateTime(QDate(2025, 12, 31), QTime(23, 59))},
                       R{"D", "aXb 500 off", "0.5", 9, QDate(2026, 4, 1), "25", false, "Net_30 net",
                         QDateTime(QDate(2026, 4, 1), QTime(0, 0))}}) {
      t.Append();
      t.FieldByName(QStringLiteral("Code")).SetAsString(QLatin1String(r.code));
      t.FieldByName(QStringLiteral("Name")).SetAsString(QLatin1String(r.name));
      t.FieldByName(QStringLiteral("Total")).SetAsCurrency(Currency::Parse(QLatin1String(r.total)));
      t.FieldByName(QStringLiteral("Qty")).SetAsInteger(r.qty);
      t.FieldByName(QStringLiteral("Day")).SetAsDate(r.day);
      t.FieldByName(QStringLiteral("Number")).SetAsString(QLatin1String(r.number));
      t.FieldByName(QStringLiteral("Flag")).SetAsBoolean(r.flag);
      t.FieldByName(QStringLiteral("Note")).SetAsString(QLatin1String(r.note));
      t.FieldByName(QStringLiteral("Stamp")).SetAsDateTime(r.stamp);
      t.Post();
    }
  }

  static TInquiryRequest Request(int column, int op, const char* value) {
    return {column, op, QString::fromUtf8(value), QStringLiteral("DD/MM/YYYY"), QDate(1899, 12, 30)};
  }

  TInquiryCondition Condition(int column, int op, const char* value) {
    return InquirySearch(Request(column, op, value), SearchedDef(), kFields, config_.Backend, {QStringLiteral("Number")});
  }

  // The codes of the rows the cursor lists from where it stands, in its
  // order.
  static QString Listed(Table& t) {
    QString codes;
    for (; !t.Eof(); t.Next()) codes += t.FieldByName(QStringLiteral("Code")).AsString();
    return codes;
  }

  // The codes of the rows the condition lists, in key order.
  QString Codes(const TInquiryCondition& c) {
    Table t(*db_, QStringLiteral("searched"));
    t.Open();
    t.SetFilter(c.Where, c.Params);
    t.First();
    return Listed(t);
  }
};

TEST_P(InquirySearchTest, EachOperatorOnEachKindOfColumn) {
  struct Case {
    int column, op;
    const char* value;
    const char* codes;
  };
  const Case cases[] = {
      // Text, as typed; CONTAINING literally and with case.
      {kName, kEq, "O'Brien Ltd", "A"},
      {kName, kGt, "a", "CD"},
      {kName, kLt, "P", "AB"},
      {kName, kNe, "aXb 500 off", "ABC"},
      {kName, kContaining, "O'Brien", "A"},
      {kName, kContaining, "50%", "B"},
      {kName, kContaining, "a_b", "C"},
      {kName, kContaining, "b", "CD"},
      {kName, kEq, "   ", "ABCD"},  // a blank value: every row
      // Money and integers, bound with the column's type.
      {kTotal, kEq, "12.5", "B"},
      {kTotal, kGt, " 10 ", "BC"},
      {kTotal, kLt, "10", "D"},
      {kTotal, kNe, "10.00", "BCD"},
      {kQty, kEq, "5", "AC"},
      {kQty, kGt, "5", "BD"},
      {kQty, kLt, "7", "AC"},
      {kQty, kNe, "5", "BD"},
      // Dates by year, then month, then day; leading zeros optional.
      {kDay, kEq, "15/03/2026", "A"},
      {kDay, kGt, "15/03/2026", "BD"},
      {kDay, kLt, "15/03/2026", "C"},
      {kDay, kLt, "01/04/2026", "ABC"},
      {kDay, kGt, "31/12/2025", "ABD"},
      {kDay, kNe, "15/03/2026", "BCD"},
      {kDay, kEq, "1/4/2026", "D"},
      // Order numbers kept as text compare by value.
      {kNumber, kGt, "9", "BCD"},
      {kNumber, kLt, "25", "AB"},
      {kNumber, kEq, "10", "B"},
      // Logicals; memos as text; timestamps as a date and a time.
      {kFlag, kEq, "1", "AC"},
      {kFlag, kEq, "false", "BD"},
      {kFlag, kNe, "true", "BD"},
      {kNote, kContaining, "'first'", "A"},
      {kNote, kContaining, "100%", "B"},
      {kNote, kContaining, "_", "D"},
      {kNote, kContaining, "net", "D"},
      {kNote, kEq, "Net_30 net", "D"},
      {kStamp, kEq, "15/03/2026 10:30", "A"},
      {kStamp, kGt, "31/12/2025 23:59", "ABD"},
      {kStamp, kLt, "16/03/2026", "AC"},
      {kStamp, kNe, "1/4/2026 0:00:00", "ABC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 '%3'").arg(kFields[c.column]).arg(c.op).arg(QString::fromUtf8(c.value)).toStdString());
    const TInquiryCondition condition = Condition(c.column, c.op, c.value);
    ASSERT_TRUE(condition.Valid);
    EXPECT_FALSE(condition.InvalidDate);
    EXPECT_EQ(Codes(condition), QLatin1String(c.codes));
    const QString typed = QString::fromUtf8(c.value).trimmed();
    if (typed.size() > 1) {
      EXPECT_FALSE(condition.Where.contains(typed)) << condition.Where.toStdString();
    }
  }
}

TEST_P(InquirySearchTest, ValuesThatNoStatementTakes) {
  struct Case {
    int column, op;
    const char* value;
  };
  // Not a number for a money or integer column, not a logical, not a
  // moment, CONTAINING on a number, a date or a timestamp, a field or an operator outside the lists.
  for (const Case& c : {Case{kTotal, kEq, "12x"}, Case{kTotal, kGt, "1,000"}, Case{kQty, kEq, "5.5"},
                        Case{kTotal, kContaining, "1"}, Case{kQty, kContaining, "5"}, Case{kDay, kContaining, "2026"},
                        Case{kFlag, kEq, "yes"}, Case{kStamp, kContaining, "2026"}, Case{kStamp, kEq, "15/03/2026 25:00"},
                        Case{kStamp, kEq, "soon"}, Case{kOutside, kEq, "1"}, Case{kName, kContaining + 1, "a"}}) {
    SCOPED_TRACE(QStringLiteral("%1 %2 '%3'").arg(c.column).arg(c.op).arg(QLatin1String(c.value)).toStdString());
    EXPECT_FALSE(Condition(c.column, c.op, c.value).Valid);
  }
}

TEST_P(InquirySearchTest, ADateThatIsNoDateSearchesTheFallbackDate) {
  for (const char* value : {"31/02/2026", "15-03", "tomorrow"}) {
    const TInquiryCondition c = Condition(kDay, kEq, value);
    EXPECT_TRUE(c.Valid) << value;
    EXPECT_TRUE(c.InvalidDate) << value;
    EXPECT_EQ(Codes(c), QString()) << value;
  }
  // "<>" the fallback date: every dated row.
  EXPECT_EQ(Codes(Condition(kDay, kNe, "99/99/9999")), QStringLiteral("ABCD"));
}

TEST_P(InquirySearchTest, ARowWithoutADateIsListedByNoDateCondition) {
  {
    Table t(*db_, QStringLiteral("searched"));
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("Code")).SetAsString(QStringLiteral("E"));
    t.Post();
  }
  for (int op : {kEq, kGt, kLt, kNe}) {
    EXPECT_FALSE(Codes(Condition(kDay, op, "15/03/2026")).contains(QLatin1Char('E'))) << op;
    EXPECT_FALSE(Codes(Condition(kStamp, op, "15/03/2026")).contains(QLatin1Char('E'))) << op;
  }
}

// One screen's cursor through a run of searches: a refused search closes
// it, the next one opens it again in the screen's order.
TEST_P(InquirySearchTest, SearchesPutOnAScreensCursor) {
  Table t(*db_, QStringLiteral("searched"));
  int opens = 0;
  const TInquiryCursorSearch how{.NumberTextFields = {QStringLiteral("Number")}, .AfterOpen = [&] {
                                   ++opens;
                                   t.SetIndexFieldNames({QStringLiteral("Code")}, ixDescending);
                                 }};
  struct Case {
    int column, op;
    const char* value;
    bool opened, invalidDate;
    const char* listed;
    int opens;  // the openings so far, each given the screen's order
  };
  const Case cases[] = {
      {kName, kContaining, "b", true, false, "DC", 1},  // the cursor was closed
      {kQty, kEq, "5", true, false, "CA", 1},           // open: its order kept
      {kTotal, kEq, "12x", false, false, "", 1},        // no statement: closed
      {kDay, kEq, "31/02/2026", true, true, "", 2},     // the fallback date searched
      {kName, kEq, "  ", true, false, "DCBA", 2},       // blank: every row
      {kOutside, kEq, "1", false, false, "", 2},
      {kNumber, kGt, "9", true, false, "DCB", 3},  // numbers kept as text
      {kStamp, kContaining, "2026", false, false, "", 3},
      {kFlag, kEq, "true", true, false, "CA", 4},
  };
  bool count = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 '%3'").arg(c.column).arg(c.op).arg(QLatin1String(c.value)).toStdString());
    TInquiryCursorSearch each = how;
    each.Count = count = !count;  // every other search counts its rows with the first ones
    const TInquiryOutcome outcome = ApplyInquirySearch(t, Request(c.column, c.op, c.value), kFields, each);
    EXPECT_EQ(outcome.Opened, c.opened);
    EXPECT_EQ(outcome.InvalidDate, c.invalidDate);
    EXPECT_EQ(t.Active(), c.opened);
    EXPECT_EQ(opens, c.opens);
    if (t.Active()) {
      EXPECT_EQ(Listed(t), QLatin1String(c.listed));
    }
  }
}

// A table the database lacks is a search that cannot be made. A lost
// connection is passed on as it came, on a cursor the search opens and on
// one it finds open: on PostgreSQL the server ended the session's
// connection; on SQLite the data folder went away and a reconnection
// failed (a window's Retry while the share is still gone).
TEST_P(InquirySearchTest, ADatabaseErrorIsARefusedSearchButALostConnectionIsPassedOn) {
  Table missing(*db_, QStringLiteral("nosuchtable"));
  TInquiryOutcome outcome;
  EXPECT_NO_THROW(outcome = ApplyInquirySearch(missing, Request(kName, kEq, "x"), kFields));
  EXPECT_FALSE(outcome.Opened);
  EXPECT_FALSE(missing.Active());

  Table open(*db_, QStringLiteral("searched"));
  open.Open();
  Table closed(*db_, QStringLiteral("searched"));
  const QString folder = dir_.path(), away = folder + QStringLiteral("-away");
  if (config_.Backend == TDbBackend::PostgreSQL) {
    // The server ends the connection that runs this statement; whether the
    // statement itself reports it does not matter here.
    Query end(*db_, QStringLiteral("SELECT pg_terminate_backend(pg_backend_pid())"));
    HB_DB_ERROR_CODE(end.Open());
  } else {
    ASSERT_TRUE(QDir().rename(folder, away));
    EXPECT_EQ(HB_DB_ERROR_CODE(db_->Reconnect()), kDbConnectFailed);
  }
  for (Table* t : {&closed, &open}) {
    SCOPED_TRACE(t == &open ? "open" : "closed");
    EXPECT_EQ(HB_DB_ERROR_CODE(ApplyInquirySearch(*t, Request(kName, kContaining, "b"), kFields)), kDbConnectionLost);
  }
  if (config_.Backend == TDbBackend::SQLite) {
    ASSERT_TRUE(QDir().rename(away, folder));
  }
}

HB_DB_TEST_SUITE(InquirySearchTest);

}  // namespace
