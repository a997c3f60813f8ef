// Numbers kept as text: the comparison, its order in the database on both
// backends, and the lists of archived statistics years.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "runtime/books/archive_years.h"
#include "runtime/books/number_text.h"
#include "runtime/db/query.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

// Checks CompareNumberText and SortNumberTexts directly, then that the database orders and filters
// a text column the same way on each backend, and last ReadArchiveYears. The database cases create
// an orders table with a single text column and fill it through a Table cursor. They then compare
// what the cursor, a query or a filter returns with what the comparison alone gives. In every
// database case the expected result is computed with CompareNumberText or SortNumberTexts, so the
// comparison is the reference that both backends must match.
TEST(NumberTextTest, DigitsByValueOthersInByteOrder) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"9", "10", -1},   {"10", "100", -1}, {"100", "9", 1},  {"42", "42", 0},  {"007", "7", -1},
      {"", "10A", -1},   {"10A", "A1", -1}, {"10A", "9", -1}, {"9", "A1", -1},  {"", "", 0},
      {"ab", "aB", 1},   {"é", "z", 1},
  };
  // The cases expect all-digit texts to compare by value ("9" before "10") and equal values to
  // fall back to character order ("007" before "7"). Any text with another character compares in
  // character order, case-sensitive ("ab" after "aB", "10A" before "9").
  for (const auto& c : cases) {
    const int got = CompareNumberText(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
    // The comparison may return any negative or positive value, so it is reduced to -1, 0 or 1
    // before matching the expected sign; a result of -7 gives 0 - 1 = -1.
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " / " << c.b;
  }
  // With numbers only, the sort gives value order rather than the character order 1, 10, 100, 9.
  QStringList numbers{"100", "9", "10", "1"};
  SortNumberTexts(numbers);
  EXPECT_EQ(numbers, (QStringList{"1", "9", "10", "100"}));
  QStringList mixed{"A1", "9", "10A", "", "10"};
  SortNumberTexts(mixed);
  EXPECT_EQ(mixed, (QStringList{"", "10", "10A", "9", "A1"}));
}

class NumberTextOrderTest : public DbTest {};

// The database's order of order numbers is the comparison's, through a
// cursor and through a query, and the same on both backends.
TEST_P(NumberTextOrderTest, DatabaseOrdersNumbersAsTheComparisonDoes) {
  db_->CreateTable(TTableDef{QStringLiteral("orders"),
                             {{QStringLiteral("Number"), TFieldType::Text, 10}},
                             {QStringLiteral("Number")},
                             {}});
  Table t(*db_, QStringLiteral("orders"));
  t.Open();
  QStringList numbers{"100", "9", "1000", "10", "1", "99", "101"};
  for (const QString& n : numbers) {
    t.Append();
    t.FieldByName(QStringLiteral("Number")).SetAsString(n);
    t.Post();
  }
  // The expected order is the comparison's own sort of the inserted values: 1, 9, 10, 99, 100,
  // 101, 1000.
  SortNumberTexts(numbers);
  // The cursor is read in number-text order over Number, so its rows must come out as the list
  // above.
  t.SetIndexFieldNames({QStringLiteral("Number")}, kNumberTextOrder);
  QStringList byCursor;
  for (t.First(); !t.Eof(); t.Next()) byCursor << t.FieldByName(QStringLiteral("Number")).AsString();
  EXPECT_EQ(byCursor, numbers);
  // The ORDER BY clause comes from NumberTextOrderSql, so the same expected list checks the SQL
  // the backend actually runs.
  Query q(*db_, QStringLiteral("SELECT number FROM orders ORDER BY ") + NumberTextOrderSql(QStringLiteral("Number")));
  q.Open();
  QStringList byQuery;
  for (; !q.Eof(); q.Next()) byQuery << q.AsString(QStringLiteral("number"));
  EXPECT_EQ(byQuery, numbers);
}

// A bound of a range as a cursor's condition keeps the rows the
// comparison keeps, whatever the mix of numbers and other texts.
TEST_P(NumberTextOrderTest, BoundConditionKeepsWhatTheComparisonKeeps) {
  db_->CreateTable(TTableDef{QStringLiteral("orders"),
                             {{QStringLiteral("Number"), TFieldType::Text, 10}},
                             {QStringLiteral("Number")},
                             {}});
  Table t(*db_, QStringLiteral("orders"));
  t.Open();
  // The rows mix empty text, zeros, equal values written differently (7 and 007), numbers of
  // several lengths and texts with letters, so each bound meets every kind of neighbour.
  const QStringList numbers{"", "0", "00", "1", "007", "7", "9", "10", "12", "100", "10A", "A5", "A12", "B", "5"};
  for (const QString& n : numbers) {
    t.Append();
    t.FieldByName(QStringLiteral("Number")).SetAsString(n);
    t.Post();
  }
  // Each bound is used once as a lower limit (atLeast) and once as an upper limit; the empty text
  // sits at the start of the order, and "007" equals another row's value.
  for (const char* bound : {"5", "12", "7", "007", "0", "A5", "10A", ""}) {
    for (const bool atLeast : {true, false}) {
      // A new list each round, filled by NumberTextBoundSql along with the condition it returns,
      // so no parameter of an earlier bound reaches SetFilter.
      QVariantList params;
      t.SetFilter(NumberTextBoundSql(db_->Backend(), QStringLiteral("number"), QString::fromLatin1(bound), atLeast, params),
                  params);
      QStringList kept;
      for (t.First(); !t.Eof(); t.Next()) kept << t.FieldByName(QStringLiteral("Number")).AsString();
      QStringList expected;
      for (const QString& n : numbers) {
        const int c = CompareNumberText(n, QString::fromLatin1(bound));
        // Worked: bound "12" with atLeast keeps 12 and 100 by value, plus A5, A12 and B by
        // character order ('1' < 'A'); 10A is dropped because '0' < '2'.
        if (atLeast ? c >= 0 : c <= 0) expected << n;
      }
      // Only the set of kept rows matters here, so both lists are sorted before they are compared.
      kept.sort();
      expected.sort();
      EXPECT_EQ(kept, expected) << bound << (atLeast ? " >=" : " <=");
    }
  }
}

HB_DB_TEST_SUITE(NumberTextOrderTest);

TEST(ArchiveYearsTest, FourDigitLinesLastFirstAndAMissingFileCreated) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath(QStringLiteral("SastatYears")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("1998\n99\n1999x\n../x\n\n1999\r\n");
  file.close();
  EXPECT_EQ(ReadArchiveYears(dir.path(), QLatin1String(kPurchaseStatsYearsFile)), (QStringList{"1999", "1998"}));

  // No file exists for this name in the new folder: the call returns an empty list and leaves an
  // empty file behind.
  EXPECT_TRUE(ReadArchiveYears(dir.path(), QLatin1String(kSalesStatsYearsFile)).isEmpty());
  QFile created(dir.filePath(QStringLiteral("SvstatYears")));
  EXPECT_TRUE(created.exists());
  EXPECT_EQ(created.size(), 0);
}

}  // namespace
