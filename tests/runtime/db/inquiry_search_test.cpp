// The inquiry search on both backends: each operator on a text, a number,
// a money, a date, a logical, a memo and a timestamp column, a number kept as text, literal CONTAINING,
// values that no statement can take, and no typed text in the statement.

#include <gtest/gtest.h>

#include "runtime/db/inquiry_search.h"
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

  TInquiryCondition Condition(int column, int op, const char* value) {
    TInquiryRequest r{column, op, QString::fromUtf8(value), QStringLiteral("DD/MM/YYYY"), QDate(1899, 12, 30)};
    return InquirySearch(r, SearchedDef(), kFields, config_.Backend, {QStringLiteral("Number")});
  }

  // The codes of the rows the condition lists, in key order.
  QString Codes(const TInquiryCondition& c) {
    Table t(*db_, QStringLiteral("searched"));
    t.Open();
    t.SetFilter(c.Where, c.Params);
    QString codes;
    for (t.First(); !t.Eof(); t.Next()) codes += t.FieldByName(QStringLiteral("Code")).AsString();
    return codes;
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

HB_DB_TEST_SUITE(InquirySearchTest);

}  // namespace
