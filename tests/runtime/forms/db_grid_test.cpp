// The grid model over a long table, without a window, on both backends:
// any row in one step with a few window reads, a refresh that reads one
// window, bounded memory, and changes of another session after refresh.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "runtime/db/query.h"
#include "runtime/forms/db_grid.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

constexpr int kRows = 100000;

// Code of row i: "K" and 2 * i in six digits, so that codes in between are free.
QString Code(int i) { return QStringLiteral("K%1").arg(2 * i, 6, 10, QLatin1Char('0')); }

class DbGridTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    db_->CreateTable({QStringLiteral("longlist"),
                      {{QStringLiteral("Code"), TFieldType::Text, 10},
                       {QStringLiteral("Name"), TFieldType::Text, 30},
                       {QStringLiteral("Notes"), TFieldType::Memo}},
                      {QStringLiteral("Code")},
                      {}});
    // One statement writes the fixture; the grid reads it through the data layer.
    const QString code = db_->Backend() == TDbBackend::SQLite ? QStringLiteral("printf('K%06d', 2 * i)")
                                                              : QStringLiteral("'K' || lpad((2 * i)::text, 6, '0')");
    Query fill(*db_, QStringLiteral("INSERT INTO longlist (code, name, notes) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL "
                                    "SELECT i + 1 FROM n WHERE i < %1) SELECT %2, 'Row ' || i, '' FROM n")
                         .arg(kRows - 1)
                         .arg(code));
    fill.ExecSql();
    table_ = std::make_unique<Table>(*db_, QStringLiteral("longlist"));
    table_->Open();
    source_.SetDataSet(table_.get());
    model_.SetColumns({QStringLiteral("Code"), QStringLiteral("Name")});
    model_.SetDataSource(&source_);
  }
  void TearDown() override {
    model_.SetDataSource(nullptr);
    source_.SetDataSet(nullptr);
    table_.reset();
    DbTest::TearDown();
  }

  QString Shown(int row) { return model_.index(row, 0).data().toString(); }

  // A change by another session.
  void OtherSession(const std::function<void(Table&)>& change) {
    auto other = OpenSession();
    Table t(*other, QStringLiteral("longlist"));
    t.Open();
    change(t);
  }

  std::unique_ptr<Table> table_;
  TDataSource source_;
  TDBGridModel model_;
};

TEST_P(DbGridTest, FirstLastAKeyAndAnyPositionInOneStepEach) {
  EXPECT_EQ(model_.rowCount(), kRows);
  EXPECT_EQ(model_.RowsHeld(), TDBGridModel::kWindow);
  EXPECT_EQ(model_.CurrentRow(), 0);
  EXPECT_EQ(Shown(0), Code(0));

  int reads = model_.WindowReads();
  source_.Last();
  EXPECT_EQ(model_.CurrentRow(), kRows - 1);
  EXPECT_EQ(Shown(kRows - 1), Code(kRows - 1));
  EXPECT_EQ(Shown(kRows - 2), Code(kRows - 2));
  EXPECT_LE(model_.WindowReads() - reads, 3);

  // A typed code: a key search on the table, its row estimated from the keys.
  reads = model_.WindowReads();
  ASSERT_TRUE(model_.MoveToNearest(QStringLiteral("K100001")));
  EXPECT_EQ(table_->FieldByName(QStringLiteral("Code")).AsString(), Code(50001));
  const int row = model_.CurrentRow();
  EXPECT_NEAR(row, 50001, 500);
  EXPECT_EQ(Shown(row), Code(50001));
  EXPECT_EQ(Shown(row + 1), Code(50002));
  EXPECT_LE(model_.WindowReads() - reads, 3);

  // The scroll bar's thumb: any position, by key (interpolated between
  // the first and the last: exact on even keys), one read each.
  reads = model_.WindowReads();
  EXPECT_EQ(Shown(25000), Code(25000));
  EXPECT_EQ(Shown(80000), Code(80000));
  EXPECT_EQ(model_.WindowReads() - reads, 2);
  model_.MoveTo(80000);
  EXPECT_EQ(table_->FieldByName(QStringLiteral("Code")).AsString(), Code(80000));

  // Home again.
  source_.First();
  EXPECT_EQ(model_.CurrentRow(), 0);
  EXPECT_EQ(Shown(0), Code(0));
}

TEST_P(DbGridTest, MemoryStaysBoundedWhateverIsScrolled) {
  for (int r = 0; r < 5000; ++r) {
    ASSERT_EQ(Shown(r), Code(r));
    ASSERT_LE(model_.RowsHeld(), TDBGridModel::kMaxRows);
  }
  for (int r = 5000; r-- > 3000;) {
    ASSERT_EQ(Shown(r), Code(r));
    ASSERT_LE(model_.RowsHeld(), TDBGridModel::kMaxRows);
  }
  // Closing frees what was read.
  source_.SetDataSet(nullptr);
  EXPECT_EQ(model_.rowCount(), 0);
  EXPECT_EQ(model_.RowsHeld(), 0);
}

TEST_P(DbGridTest, RefreshReadsOneWindowAndShowsAnotherSessionsChangesInPlace) {
  source_.Last();
  model_.Refresh();
  EXPECT_EQ(model_.WindowReads(), 1);
  EXPECT_EQ(model_.CurrentRow(), kRows - 1);

  model_.MoveTo(50000);
  OtherSession([](Table& t) {
    for (const QString& code : {QStringLiteral("K099999"), QStringLiteral("K100001")}) {
      t.Append();
      t.FieldByName(QStringLiteral("Code")).SetAsString(code);
      t.Post();
    }
    ASSERT_TRUE(t.FindKey({Code(50001)}));
    t.Delete();
  });
  table_->Refresh();
  model_.Refresh();
  EXPECT_EQ(model_.WindowReads(), 1);
  EXPECT_EQ(model_.rowCount(), kRows + 1);
  EXPECT_EQ(model_.CurrentRow(), 50000);
  EXPECT_EQ(Shown(50000), Code(50000));
  EXPECT_EQ(Shown(50001), QStringLiteral("K100001"));
  EXPECT_EQ(Shown(50002), Code(50002));
  EXPECT_EQ(Shown(49999), QStringLiteral("K099999"));

  // The current record deleted elsewhere: the next one takes its row.
  OtherSession([](Table& t) {
    ASSERT_TRUE(t.FindKey({Code(50000)}));
    t.Delete();
  });
  table_->Refresh();
  model_.Refresh();
  EXPECT_EQ(model_.CurrentRow(), 50000);
  EXPECT_EQ(Shown(50000), QStringLiteral("K100001"));
  EXPECT_EQ(table_->FieldByName(QStringLiteral("Code")).AsString(), QStringLiteral("K100001"));
}

// A row number estimated from uneven keys is set right when the rows
// reach the ends: every record shows once, in order.
TEST_P(DbGridTest, AnEstimatedRowIsSetRightAtTheEnds) {
  model_.SetDataSource(nullptr);
  source_.SetDataSet(nullptr);
  table_.reset();
  db_->CreateTable({QStringLiteral("uneven"), {{QStringLiteral("Code"), TFieldType::Text, 10}}, {QStringLiteral("Code")}, {}});
  Table t(*db_, QStringLiteral("uneven"));
  t.Open();
  QStringList codes;
  for (int i = 0; i < 1000; ++i) codes << QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0'));
  codes << QStringLiteral("Z");
  for (const QString& c : codes) {
    t.Append();
    t.FieldByName(QStringLiteral("Code")).SetAsString(c);
    t.Post();
  }
  source_.SetDataSet(&t);
  model_.SetColumns({QStringLiteral("Code")});
  model_.SetDataSource(&source_);
  // The thumb two thirds down: "Z" pulls the interpolated key far past
  // its row (to "Z" itself); the row above is still the record before it.
  const int thumb = 667;
  const int from = static_cast<int>(codes.indexOf(Shown(thumb)));
  ASSERT_GT(from, 0);
  EXPECT_EQ(Shown(thumb - 1), codes[from - 1]);
  ASSERT_TRUE(model_.MoveToNearest(QStringLiteral("A0500")));
  EXPECT_EQ(Shown(model_.CurrentRow()), QStringLiteral("A0500"));
  EXPECT_LT(model_.CurrentRow(), 100);  // the estimate is far off

  // Up to the top as a view would go, then the whole list down (a view
  // paints first: the row count changes once it has).
  auto text = [this](int row) {
    const QString t = Shown(row);
    QCoreApplication::processEvents();
    return t;
  };
  for (int before = -1; before != model_.rowCount();) {
    before = model_.rowCount();
    text(0);
  }
  QStringList shown;
  for (int r = 0; r < model_.rowCount(); ++r) shown << text(r);
  EXPECT_EQ(shown, codes);
  EXPECT_EQ(model_.rowCount(), 1001);
  source_.SetDataSet(nullptr);
}

HB_DB_TEST_SUITE(DbGridTest);

}  // namespace
