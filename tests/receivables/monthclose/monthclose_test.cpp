// The end of the receivables month without a window, on both backends:
// the purge plan, the history copy, the month's sales and the period, a
// failure inside the write, and other stations holding or posting to a
// client meanwhile.

#include <QProcess>
#include <map>

#include "receivables/common/month_close.h"
#include "runtime/db/db_error.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "tests/receivables/monthclose/monthclose_fixture.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/test_support.h"

namespace {

QString M(const char* client, const char* invoice, qint64 count) {
  return QStringLiteral("%1:%2:%3").arg(QLatin1String(client), QLatin1String(invoice)).arg(count);
}

// Every row of `table` by Car_seq: each field's value as text, by name.
std::map<qint64, QStringList> Records(Database& db, const QString& table) {
  Table t(db, table);
  t.Open();
  std::map<qint64, QStringList> out;
  for (t.First(); !t.Eof(); t.Next()) {
    QStringList values;
    for (int f = 0; f < t.FieldCount(); ++f)
      values << t.Fields(f).FieldName().toLower() + QLatin1Char('=') + t.Fields(f).AsString();
    values.sort();
    out[t.FieldByName(QStringLiteral("Car_seq")).AsInteger()] = values;
  }
  return out;
}

class MonthCloseTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (TestCaseStopped()) return;
    CreateMonthCloseCompany(*db_);
  }

  TMonthCloseResult Run(const QDate& date = kEndOfMonth) { return TMonthClose(*db_).Run(date, wait_, {}); }

  QString Scalar(const QString& sql) {
    Query q(*db_, sql);
    q.Open();
    return q.Value(0).toString();
  }

  // What the run changes, to show that a run that failed changed nothing.
  QString State() {
    return (CarRows(*db_) + CarRows(*db_, QStringLiteral("carh")) +
            QStringList{Scalar(QStringLiteral("SELECT SUM(cli_sales_mth) FROM cli")),
                        Scalar(QStringLiteral("SELECT SUM(slsm_vente_mois) FROM slsm")),
                        Scalar(QStringLiteral("SELECT ctrl_ar_period FROM ctrl"))})
        .join(QLatin1Char(' '));
  }

  int Period() { return Scalar(QStringLiteral("SELECT ctrl_ar_period FROM ctrl")).toInt(); }
  bool MonthZeroed() {
    return Scalar(QStringLiteral("SELECT COUNT(*) FROM cli WHERE cli_sales_mth <> 0")).toInt() == 0 &&
           Scalar(QStringLiteral("SELECT COUNT(*) FROM slsm WHERE slsm_vente_mois <> 0")).toInt() == 0;
  }

  QProcess* StartPeer(const QString& program, const QStringList& args) {
    return stations_.Start(program, QStringList{GetParam() == TDbBackend::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite"),
                                                dir_.path()} +
                                        args);
  }

  TTestWait wait_{2};
  TTestStations stations_;
};
HB_DB_TEST_SUITE(MonthCloseTest);

// What stays of the purge cases (see the fixture), for a date and for no
// date (every row counts).
TEST_P(MonthCloseTest, ThePurgeRemovesExactlyTheSettledInvoices) {
  struct TCase {
    QDate date;
    QStringList stays;
    int invoices;
  };
  const TCase cases[] = {
      {kEndOfMonth,
       {M("LATER", "I1", 50000), M("LATER", "I2", 200000), M("LATER", "I2", -200000), M("NEAR", "I2", 100),
        M("NEAR", "I3", 500000), M("PAIR", "B", 500000), M("RESID", "I2", 100000), M("RESID", "I3", 50),
        M("ZERO", "I1", 100000)},
       5},
      // Without a date LATER's I1 sums to 5.00 and stays, its last invoice
      // I2 sums to 0 and goes.
      {QDate(),
       {M("LATER", "I1", 400000), M("LATER", "I1", 50000), M("LATER", "I1", -400000), M("NEAR", "I2", 100),
        M("NEAR", "I3", 500000), M("PAIR", "B", 500000), M("RESID", "I2", 100000), M("RESID", "I3", 50),
        M("ZERO", "I1", 100000)},
       5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.date.isValid() ? "dated" : "no date");
    LoadPurgeCases(*db_);
    const int before = CarRows(*db_).size();
    const TMonthCloseResult r = Run(c.date);
    QStringList rows = CarRows(*db_);
    EXPECT_EQ(rows, c.stays);
    EXPECT_EQ(r.PurgedInvoices, c.invoices);
    EXPECT_EQ(r.PurgedRows, before - rows.size());
  }
}

// With history every purged row is in carh with all its values, Car_seq
// included, and an invoice number purged again after its reuse keeps both
// copies; without history carh is untouched. The month's sales go to 0
// and the period moves by one up to the last.
TEST_P(MonthCloseTest, HistorySalesOfTheMonthAndPeriod) {
  std::map<qint64, QStringList> before = Records(*db_, QStringLiteral("car"));
  Run();
  const std::map<qint64, QStringList> after = Records(*db_, QStringLiteral("car"));
  std::map<qint64, QStringList> purged;
  for (const auto& [seq, values] : before)
    if (!after.count(seq)) purged[seq] = values;
  EXPECT_EQ(purged.size(), 10u);
  EXPECT_EQ(Records(*db_, QStringLiteral("carh")), purged);
  EXPECT_TRUE(MonthZeroed());
  EXPECT_EQ(Period(), 12);

  // PAIR's invoice A used again, and settled: both copies are kept.
  AddCarRow(*db_, QStringLiteral("PAIR"), QStringLiteral("A"), QDate(2024, 4, 2), "70");
  AddCarRow(*db_, QStringLiteral("PAIR"), QStringLiteral("A"), QDate(2024, 4, 3), "-70");
  Run(QDate(2024, 4, 30));
  QStringList copies = CarRows(*db_, QStringLiteral("carh")).filter(QStringLiteral("PAIR:A:"));
  copies.sort();
  EXPECT_EQ(copies, (QStringList{M("PAIR", "A", -1000000), M("PAIR", "A", -700000), M("PAIR", "A", 1000000), M("PAIR", "A", 700000)}));
  EXPECT_EQ(Period(), 12);  // 12 of 12 stays

  Query off(*db_, QStringLiteral("UPDATE ctrl SET ctrl_ar_histo = :off"));
  off.SetParam(QStringLiteral("off"), false);
  off.ExecSql();
  const QStringList history = CarRows(*db_, QStringLiteral("carh"));
  LoadPurgeCases(*db_);
  const TMonthCloseResult r = Run();
  EXPECT_FALSE(r.History);
  EXPECT_EQ(r.PurgedRows, 10);
  EXPECT_EQ(CarRows(*db_, QStringLiteral("carh")), history);
}

// A failure at any step of the write leaves the books as they were; the
// next run then gives the result of one clean run.
TEST_P(MonthCloseTest, AFailureInsideTheWriteChangesNothing) {
  const QString start = State();
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    TMonthClose run(*db_);
    run.SetWriteHook([step](int at) {
      if (at == step) throw EDBEngineError(kDbBackendError, QStringLiteral("disk full"));
    });
    EXPECT_EQ(HB_DB_ERROR_CODE(run.Run(kEndOfMonth, wait_, {})), kDbBackendError);
    EXPECT_EQ(State(), start);
  }
  const TMonthCloseResult r = Run();
  EXPECT_EQ(r.PurgedRows, 10);
  EXPECT_EQ(Period(), 12);
  EXPECT_EQ(CarRows(*db_, QStringLiteral("carh")).size(), 10);
  EXPECT_TRUE(MonthZeroed());
}

// A client held in edit by another process is waited for; Cancel on the
// wait abandons with nothing changed.
TEST_P(MonthCloseTest, AClientHeldElsewhereIsWaitedForOrTheRunIsCancelled) {
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancel" : "wait");
    QProcess* holder = StartPeer(QStringLiteral("db_test_peer"), {QStringLiteral("hold"), QStringLiteral("ZERO"), QStringLiteral("cli")});
    ASSERT_TRUE(TTestStations::WaitForLine(holder, "locked")) << holder->readAllStandardError().toStdString();
    const QString start = State();
    TTestWait wait;
    if (cancel) {
      wait.cancelAt = 1;
      EXPECT_THROW(TMonthClose(*db_).Run(kEndOfMonth, wait, {}), EAbandon);
      EXPECT_EQ(State(), start);
      stations_.KillAll();
      continue;
    }
    wait.onPause = [&](int) { stations_.KillAll(); };
    const TMonthCloseResult r = TMonthClose(*db_).Run(kEndOfMonth, wait, {});
    EXPECT_GE(wait.pauses, 1);
    EXPECT_EQ(r.PurgedRows, 10);
    EXPECT_TRUE(MonthZeroed());
    EXPECT_EQ(Period(), 12);
  }
}

// A sale posted by another process while the run holds its locks waits for
// it, then lands: its row and amount are there, and the run's changes too.
TEST_P(MonthCloseTest, ASalePostedDuringTheRunWaitsAndThenLands) {
  QProcess* seller = StartPeer(QStringLiteral("monthclose_test_peer"), {QStringLiteral("S900"), QStringLiteral("90")});
  ASSERT_TRUE(TTestStations::WaitForLine(seller, "ready")) << seller->readAllStandardError().toStdString();
  TMonthClose run(*db_);
  run.SetLockedHook([&] {
    seller->write("go\n");
    seller->waitForBytesWritten(5000);
    EXPECT_TRUE(TTestStations::WaitForLine(seller, "waiting"));
  });
  const TMonthCloseResult r = run.Run(kEndOfMonth, wait_, {});
  ASSERT_TRUE(TTestStations::WaitForLine(seller, "posted")) << seller->readAllStandardError().toStdString();
  EXPECT_EQ(r.PurgedRows, 10);
  EXPECT_EQ(Period(), 12);
  EXPECT_TRUE(CarRows(*db_).contains(M("BOWEN", "S900", 900000)));
  Table cli(*db_, QStringLiteral("cli"));
  cli.Open();
  ASSERT_TRUE(cli.FindKey({QStringLiteral("BOWEN")}));
  EXPECT_EQ(cli.FieldByName(QStringLiteral("Cli_sales_mth")).AsMoneyCount(), 900000);
  EXPECT_EQ(cli.FieldByName(QStringLiteral("Cli_current_bal")).AsMoneyCount(), 900000);
}

}  // namespace
