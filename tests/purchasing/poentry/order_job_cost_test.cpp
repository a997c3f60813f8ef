// The job-cost row of a purchase order on both backends: the row a save
// writes, the order's earlier rows once the job-cost module committed it,
// an order the job-cost module took already, the dialog cancelled, saves
// that fail or start over, and two stations saving at once.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryFile>

#include "purchasing/common/job_cost.h"
#include "purchasing/poentry/order_job_cost.h"
#include "runtime/db/db_error.h"
#include "runtime/db/query.h"
#include "runtime/link/linku.h"
#include "tests/purchasing/poentry/order_entry_fixture.h"
#include "tests/support/test_support.h"

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

TEST(JobCostSettingTest, InUseOnlyForExactlyCapitalY) {
  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  TSettingsStore store(file.fileName());
  struct Case {
    const char* value;  // null: no key
    bool inUse;
  } cases[] = {{"Y", true}, {"y", false}, {"N", false}, {"Y ", false}, {nullptr, false}};
  for (const Case& c : cases) {
    if (c.value) store.WriteString(S("Tyrg"), S("JobCost"), S(c.value));
    else store.DeleteKey(S("Tyrg"), S("JobCost"));
    EXPECT_EQ(JobCostInUse(store), c.inUse) << (c.value ? c.value : "(none)");
  }
}

// A job-cost row as read back.
struct TRow {
  qint64 seq;
  int type, source, period;
  QString project, ref, desc, typeDesc;
  double vol, tot;
};

class OrderJobCostTest : public OrderEntryTest {
 protected:
  void SetUp() override {
    OrderEntryTest::SetUp();
    if (TestCaseStopped()) return;
    LinkSection.UserName = S("ANN");
    Table projects(*setup_, S("jcproject"));
    projects.Open();
    projects.Append();
    projects.FieldByName(S("JcProject_no")).SetAsString(S("P7"));
    projects.Post();
    Attach(*entry_);
  }

  // The entry's job-cost row; each save chooses `period_`, or skips when
  // it is negative (the dialog cancelled), first typing `typed_` into the
  // header's project.
  TOrderJobCost* Attach(TOrderEntry& entry) {
    auto* jc = new TOrderJobCost(entry, *sessions_[sessions_.size() - 4], S("Purchase order"));
    entry.BeforeHeaderPost = [this, jc, &entry] {
      entry.HeaderTable().FieldByName(S("Cfhdr_project")).SetAsString(typed_);
      if (period_ >= 0) jc->Choose(period_);
      else jc->Skip();
    };
    return jc;
  }

  // A new order of ACME in store 1 totalling 250 (100 bolts at 2.50).
  void TypeOrder(TOrderEntry& e) {
    ASSERT_TRUE(e.SelectStore(0));
    ASSERT_TRUE(e.FindSupplier(S("ACME")));
    ASSERT_TRUE(e.TakeSupplier());
    e.AppendLine();
    e.SetLineField(S("Cfdet_line_code"), S("L01"));
    e.SetLineField(S("Cfdet_item_code"), S("P1"));
    e.SetLineField(S("Cfdet_qty_order"), 100.0);
    e.SetLineField(S("Cfdet_price"), 2.5);
    e.PostLine();
  }
  QString SaveAndCommit(TOrderEntry& e) {
    const QString number = e.Save(wait_);
    e.Commit();
    return number;
  }

  QList<TRow> Rows() {
    QList<TRow> rows;
    Table t(*setup_, S("jctrans"));
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) {
      const auto f = [&t](const char* name) -> TField& { return t.FieldByName(S(name)); };
      rows << TRow{f("JcTrans_Seq").AsLargeInt(),       f("JcTrans_Type").AsInteger(),  f("JcTrans_Source").AsInteger(),
                   f("JcTrans_Period").AsInteger(),     f("JcTrans_Project").AsString(), f("JcTrans_Ref").AsString(),
                   f("JcTrans_Desc").AsString(),        f("JcTrans_TypeDesc").AsString(), f("JcTrans_Vol").AsFloat(),
                   f("JcTrans_Tot").AsFloat()};
    }
    return rows;
  }
  // A row of another module (or an earlier save), written straight.
  void PutRow(qint64 seq, int type, const QString& ref, int source = kJobCostSourcePurchasing) {
    Table t(*setup_, S("jctrans"));
    t.Open();
    t.Append();
    t.FieldByName(S("JcTrans_Seq")).SetAsInteger(seq);
    t.FieldByName(S("JcTrans_Type")).SetAsInteger(type);
    t.FieldByName(S("JcTrans_Source")).SetAsInteger(source);
    t.FieldByName(S("JcTrans_Ref")).SetAsString(ref);
    t.Post();
  }
  QStringList Seqs(int type) {
    QStringList seqs;
    for (const TRow& r : Rows())
      if (r.type == type) seqs << QString::number(r.seq) + S("/") + r.ref;
    return seqs;
  }

  int period_ = 3;
  QString typed_ = S("P7");
};

TEST_P(OrderJobCostTest, ASavedOrderWritesOneRowOfItsFigures) {
  TypeOrder(*entry_);
  const QString number = SaveAndCommit(*entry_);
  const QList<TRow> rows = Rows();
  ASSERT_EQ(rows.size(), 1);
  const TRow& r = rows[0];
  EXPECT_EQ(r.seq, 1);
  EXPECT_EQ(r.type, 4);
  EXPECT_EQ(r.source, 5);
  EXPECT_EQ(r.period, 3);
  EXPECT_EQ(r.project, S("P7"));
  EXPECT_EQ(r.ref, number);
  EXPECT_EQ(r.desc, S("Acme Supplies"));
  EXPECT_EQ(r.typeDesc, S("Purchase order"));
  EXPECT_EQ(r.vol, 250);
  EXPECT_EQ(r.tot, 250);
  // What the row carries besides.
  Query q(*setup_, S("SELECT jctrans_taux, jctrans_user, jctrans_date, jctrans_stamp, jctrans_phase, jctrans_comp "
                     "FROM jctrans"));
  q.Open();
  EXPECT_EQ(q.AsFloat(S("jctrans_taux")), 1);
  EXPECT_EQ(q.AsString(S("jctrans_user")), S("ANN"));
  EXPECT_EQ(q.AsDate(S("jctrans_date")), QDate::currentDate());
  EXPECT_LE(q.AsDateTime(S("jctrans_stamp")).secsTo(QDateTime::currentDateTime()), 60);
  EXPECT_EQ(q.AsString(S("jctrans_phase")) + q.AsString(S("jctrans_comp")), QString());
  Table h(*setup_, S("cfhdr"));
  h.Open();
  ASSERT_TRUE(h.FindKey({S("2"), number}));
  EXPECT_EQ(h.FieldByName(S("Cfhdr_project")).AsString(), S("P7"));
}

// Saved again: a further order row, unless the job-cost module committed
// the order (a type 3 row of its number from purchasing), in which case
// the order's earlier rows go first. Rows of other numbers or sources stay.
TEST_P(OrderJobCostTest, ASecondSaveAddsARowOrReplacesThemOnceCommitted) {
  struct Case {
    const char* name;
    bool committed;
    QStringList orderRows;  // type 4, as sequence/reference, after the second save
  } cases[] = {{"not committed", false, {S("1/1"), S("2/10"), S("3/1"), S("4/1"), S("5/1")}},
               {"committed", true, {S("2/10"), S("3/1"), S("11/1")}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* table : {"jctrans", "cfdet", "cfhdr"}) Query(*setup_, S("DELETE FROM ") + S(table)).ExecSql();
    Query(*setup_, S("UPDATE ivctrl SET ivctrl_po_number = 0")).ExecSql();
    entry_->NewOrder();
    TypeOrder(*entry_);
    const QString number = SaveAndCommit(*entry_);  // sequence 1
    ASSERT_EQ(number, S("1"));
    PutRow(2, 4, S("10"));                     // another order
    PutRow(3, 4, number, 7);                   // another source
    if (c.committed) PutRow(10, 3, number);    // the job-cost module's
    PutRow(4, 4, number);                      // an earlier save's
    entry_->NewOrder();
    ASSERT_EQ(entry_->LoadOrder(number, wait_), TOrderEntry::TLoad::Loaded);
    EXPECT_EQ(SaveAndCommit(*entry_), number);
    EXPECT_EQ(Seqs(4), c.orderRows);
    EXPECT_EQ(Seqs(3), c.committed ? QStringList{S("10/1")} : QStringList());
  }
}

// The job-cost module took the order already: its rows stay as they are
// (the committed case still clears the order rows) and none is added.
TEST_P(OrderJobCostTest, AnOrderTheJobCostModuleUpdatedGetsNoRow) {
  WriteStoredOrder(*setup_, S("30"), S("ACME"), 1, {{"L01", "P1", 4, 0, 2, "8"}});
  Query q(*setup_, S("UPDATE cfhdr SET cfhdr_updatedjc = :on"));
  q.SetParam(S("on"), true);
  q.ExecSql();
  PutRow(5, 4, S("30"));
  ASSERT_EQ(entry_->LoadOrder(S("30"), wait_), TOrderEntry::TLoad::Loaded);
  EXPECT_EQ(SaveAndCommit(*entry_), S("30"));
  EXPECT_EQ(Seqs(4), QStringList{S("5/30")});
}

TEST_P(OrderJobCostTest, TheDialogCancelledSavesTheOrderWithTheTypedCodeAndNoRow) {
  period_ = -1;
  typed_ = S("NOSUCH");
  PutRow(1, 3, S("1"));
  PutRow(2, 4, S("1"));
  TypeOrder(*entry_);
  const QString number = SaveAndCommit(*entry_);
  EXPECT_EQ(number, S("1"));
  EXPECT_EQ(Seqs(4), QStringList{S("2/1")});  // nothing deleted either
  Table h(*setup_, S("cfhdr"));
  h.Open();
  ASSERT_TRUE(h.FindKey({S("2"), number}));
  EXPECT_EQ(h.FieldByName(S("Cfhdr_project")).AsString(), S("NOSUCH"));
}

// The row commits or rolls back with the order: a failure inside the save
// leaves none and Accept again writes one; a commit that failed, then
// Cancel, leaves none.
TEST_P(OrderJobCostTest, TheRowGoesWithTheOrder) {
  TypeOrder(*entry_);
  entry_->AfterLineSaved = [](int) { throw EDBEngineError(kDbInvalidRequest, S("injected")); };
  EXPECT_THROW(entry_->Save(wait_), EDBEngineError);
  EXPECT_EQ(Rows().size(), 0);
  entry_->AfterLineSaved = nullptr;
  SaveAndCommit(*entry_);
  EXPECT_EQ(Rows().size(), 1);
  EXPECT_EQ(Count("cfhdr"), 1);

  entry_->NewOrder();
  TypeOrder(*entry_);
  entry_->BeforeCommit = [] { throw EDBEngineError(kDbInvalidRequest, S("The disk is full.")); };
  entry_->Save(wait_);
  EXPECT_THROW(entry_->Commit(), EDBEngineError);
  EXPECT_EQ(Rows().size(), 2);  // written inside the open transaction
  entry_->BeforeCommit = nullptr;
  entry_->Cancel();
  EXPECT_EQ(Rows().size(), 1);
  EXPECT_EQ(Count("cfhdr"), 1);
}

// A row of the order held by another session when the save deletes it:
// the write rolls back, waits outside and starts again, and writes the row
// once.
TEST_P(OrderJobCostTest, AWriteStartedAgainWritesTheRowOnce) {
  WriteStoredOrder(*setup_, S("30"), S("ACME"), 1, {{"L01", "P1", 4, 0, 2, "8"}});
  PutRow(1, 3, S("30"));
  PutRow(2, 4, S("30"));
  auto other = Session();
  Table held(*other, S("jctrans"));
  held.Open();
  ASSERT_TRUE(held.FindKey({2}));
  held.Edit();
  wait_.onPause = [&](int) {
    if (held.State() == dsEdit) held.Cancel();
  };
  ASSERT_EQ(entry_->LoadOrder(S("30"), wait_), TOrderEntry::TLoad::Loaded);
  EXPECT_EQ(SaveAndCommit(*entry_), S("30"));
  EXPECT_GE(wait_.pauses, 1);
  EXPECT_EQ(Seqs(4), QStringList{S("2/30")});  // the held row gone, its sequence taken again
}

// Two stations saving orders with a project at once: every row is
// written, each with a sequence of its own.
TEST_P(OrderJobCostTest, TwoStationsEachGetTheirOwnSequences) {
  constexpr int kEach = 50;
  entry_.reset();
  TTestStations stations;
  std::vector<QProcess*> peers;
  for (int k = 0; k < 2; ++k)
    peers.push_back(stations.Start(S("poentry_test_peer"),
                                   {GetParam() == TDbBackend::PostgreSQL ? S("pg") : S("sqlite"), root_, company_,
                                    QString::number(40 + k), QString::number(kEach)}));
  for (QProcess* p : peers) ASSERT_TRUE(TTestStations::WaitForLine(p, "ready"));
  for (QProcess* p : peers) p->write("go\n");
  for (QProcess* p : peers) ASSERT_TRUE(TTestStations::WaitForLine(p, "done"));
  Query q(*setup_, S("SELECT COUNT(*) AS n, COUNT(DISTINCT jctrans_seq) AS seqs, MAX(jctrans_seq) AS top, "
                     "COUNT(DISTINCT jctrans_ref) AS refs FROM jctrans"));
  q.Open();
  EXPECT_EQ(q.AsInteger(S("n")), 2 * kEach);
  EXPECT_EQ(q.AsInteger(S("seqs")), 2 * kEach);
  EXPECT_EQ(q.AsInteger(S("top")), 2 * kEach);
  EXPECT_EQ(q.AsInteger(S("refs")), 2 * kEach);
  EXPECT_EQ(Count("cfhdr"), 2 * kEach);
}

HB_DB_TEST_SUITE(OrderJobCostTest);

}  // namespace
