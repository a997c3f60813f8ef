// Record and table locks between sessions, local transactions and atomic
// writes, on both backends.

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "runtime/db/db_stats.h"
#include "runtime/db/lock_file.h"
#include "runtime/db/locked_write.h"
#include "runtime/db/query.h"
#include "runtime/db/spare_connection.h"
#include "runtime/db/table.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

TTableDef Accounts() {
  return TTableDef{QStringLiteral("acct"),
                   {{QStringLiteral("Code"), TFieldType::Text, 10, true},
                    {QStringLiteral("Balance"), TFieldType::Money},
                    {QStringLiteral("Seq"), TFieldType::Autoinc}},
                   {QStringLiteral("Code")},
                   {}};
}

void Add(Table& t, const QString& code, qint64 balance) {
  t.Append();
  t.FieldByName(QStringLiteral("Code")).SetAsString(code);
  t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(balance);
  t.Post();
}

// Code=balance of every record, in key order, as another session reads them.
QStringList Contents(Database& db) {
  Table t(db, QStringLiteral("acct"));
  t.Open();
  QStringList out;
  for (t.First(); !t.Eof(); t.Next())
    out << t.FieldByName(QStringLiteral("Code")).AsString() + QLatin1Char('=') +
               QString::number(t.FieldByName(QStringLiteral("Balance")).AsMoneyCount());
  return out;
}

// The messages logged while it lives (the server's warnings come this way
// on PostgreSQL): those that say a lock was given back that the session
// did not hold.
class TUnheldUnlocks {
 public:
  TUnheldUnlocks() : previous_(qInstallMessageHandler(&Seen)) { seen_ = &lines_; }
  ~TUnheldUnlocks() {
    qInstallMessageHandler(previous_);
    seen_ = nullptr;
  }
  QString Text() const { return lines_.filter(QStringLiteral("don't own")).join(QLatin1Char('\n')); }

 private:
  static void Seen(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (seen_) seen_->append(text);
  }
  static inline QStringList* seen_ = nullptr;
  QStringList lines_;
  QtMessageHandler previous_;
};

class TxnTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (TestCaseStopped()) return;
    db_->CreateTable(Accounts());
    Table t(*db_, QStringLiteral("acct"));
    t.Open();
    Add(t, QStringLiteral("A"), 100);
    Add(t, QStringLiteral("B"), 200);
    Add(t, QStringLiteral("C"), 300);
  }
};
HB_DB_TEST_SUITE(TxnTest);

TEST_P(TxnTest, EditLocksTheRecordAgainstOtherSessionsAndCursorsUntilPostOrCancel) {
  auto other = OpenSession();
  Table mine(*db_, QStringLiteral("acct"));
  Table theirs(*other, QStringLiteral("acct"));
  Table second(*db_, QStringLiteral("acct"));
  mine.Open();
  theirs.Open();
  second.Open();
  ASSERT_TRUE(mine.FindKey({QStringLiteral("B")}));
  ASSERT_TRUE(theirs.FindKey({QStringLiteral("B")}));
  ASSERT_TRUE(second.FindKey({QStringLiteral("B")}));
  mine.Edit();
  EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Edit()), kDbRecordLocked);
  EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Delete()), kDbRecordLocked);
  EXPECT_EQ(HB_DB_ERROR_CODE(second.Edit()), kDbRecordLocked);
  EXPECT_EQ(theirs.State(), dsBrowse);
  // Another record is free.
  theirs.Next();
  theirs.Edit();
  theirs.Cancel();
  mine.FieldByName(QStringLiteral("Balance")).SetMoneyCount(250);
  mine.Post();
  // The lock is gone and the edit re-reads the record: no stale copy.
  ASSERT_TRUE(theirs.FindKey({QStringLiteral("B")}));
  theirs.Edit();
  EXPECT_EQ(theirs.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 250);
  EXPECT_EQ(HB_DB_ERROR_CODE(mine.Edit()), kDbRecordLocked);
  theirs.Cancel();
  mine.Edit();
  mine.Cancel();
  // Closing a session releases what it held.
  theirs.Edit();
  theirs.Close();
  other.reset();
  mine.Edit();
  mine.Cancel();
}

// An edit takes the record's lock and reads the record as last committed in
// one statement on both backends (on SQLite the lock is no statement), its
// post writes and lets the lock go in one, and a record deleted meanwhile is
// refused with nothing left held.
TEST_P(TxnTest, AnEditLocksAndReadsInOneStatementAndHoldsNothingOfAGoneRecord) {
  auto other = OpenSession();
  Table theirs(*other, QStringLiteral("acct"));
  Table mine(*db_, QStringLiteral("acct"));
  theirs.Open();
  mine.Open();
  ASSERT_TRUE(mine.FindKey({QStringLiteral("A")}));
  mine.Edit();  // the first edit of a session prepares its statement
  mine.Cancel();
  ASSERT_TRUE(mine.FindKey({QStringLiteral("B")}));
  ASSERT_TRUE(theirs.FindKey({QStringLiteral("B")}));
  theirs.Edit();
  theirs.FieldByName(QStringLiteral("Balance")).SetMoneyCount(260);
  theirs.Post();
  qint64 before = db_->StatementCount();
  mine.Edit();
  EXPECT_EQ(db_->StatementCount() - before, 1);
  EXPECT_EQ(mine.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 260);
  EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Edit()), kDbRecordLocked);
  mine.FieldByName(QStringLiteral("Balance")).SetMoneyCount(270);
  mine.Post();  // the first post prepares its statement
  mine.Edit();
  mine.FieldByName(QStringLiteral("Balance")).SetMoneyCount(280);
  before = db_->StatementCount();
  mine.Post();
  EXPECT_EQ(db_->StatementCount() - before, 1);
  theirs.Edit();
  EXPECT_EQ(theirs.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 280);
  EXPECT_EQ(HB_DB_ERROR_CODE(mine.Edit()), kDbRecordLocked);
  theirs.Cancel();

  ASSERT_TRUE(mine.FindKey({QStringLiteral("C")}));
  ASSERT_TRUE(theirs.FindKey({QStringLiteral("C")}));
  theirs.Delete();
  EXPECT_EQ(HB_DB_ERROR_CODE(mine.Edit()), kDbRecordDeleted);
  EXPECT_EQ(mine.State(), dsBrowse);
  // No record of the table is held by this session any more.
  EXPECT_TRUE(other->TryLockBatch(QStringLiteral("acct")));
  other->UnlockBatch(QStringLiteral("acct"));
}

// A record's lock is the same whichever statement takes or lets it go (the
// edit's lock with its read, a delete's lock, the update that takes it
// over), for row ids beyond 32 bits too; the same row id in two tables is
// two locks.
TEST_P(TxnTest, AnEditsLockIsItsRecordsWhateverItsRowId) {
  const auto ledger = [](const QString& name) {
    return TTableDef{name,
                     {{QStringLiteral("Code"), TFieldType::Text, 10, true}, {QStringLiteral("Balance"), TFieldType::Money}},
                     {QStringLiteral("Code")},
                     {}};
  };
  const qint64 rowids[] = {7, 2147483647, 2147483648LL + 9, 5000000000LL, 9007199254740993LL};
  for (const QString& name : {QStringLiteral("ledga"), QStringLiteral("ledgb")}) {
    db_->CreateTable(ledger(name));
    Query ins(*db_, QStringLiteral("INSERT INTO %1 (hb_rowid, code, balance) VALUES (:r, :c, :b)").arg(name));
    for (const qint64 rowid : rowids) {
      ins.SetParam(QStringLiteral("r"), rowid);
      ins.SetParam(QStringLiteral("c"), QStringLiteral("r%1").arg(rowid % 1000));
      ins.SetParam(QStringLiteral("b"), db_->Dialect().MoneyValue(0));
      ins.ExecSql();
    }
  }
  auto other = OpenSession();
  Table mine(*db_, QStringLiteral("ledga"));
  Table theirs(*other, QStringLiteral("ledga"));
  Table theirsB(*other, QStringLiteral("ledgb"));
  mine.Open();
  theirs.Open();
  theirsB.Open();
  qint64 written = 0;
  for (int round = 0; round < 2; ++round)  // the second round on statements already prepared
    for (const qint64 rowid : rowids) {
      const QString code = QStringLiteral("r%1").arg(rowid % 1000);
      ASSERT_TRUE(mine.FindKey({code}));
      ASSERT_TRUE(theirs.FindKey({code}));
      ASSERT_TRUE(theirsB.FindKey({code}));
      mine.Edit();
      EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Edit()), kDbRecordLocked) << rowid;
      EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Delete()), kDbRecordLocked) << rowid;
      theirsB.Edit();  // the same row id of another table
      theirsB.Cancel();
      mine.FieldByName(QStringLiteral("Balance")).SetMoneyCount(++written);
      mine.Post();
      // The post let the record go: the other session takes it and reads
      // what was written.
      theirs.Edit();
      EXPECT_EQ(theirs.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), written) << rowid;
      EXPECT_EQ(HB_DB_ERROR_CODE(mine.Edit()), kDbRecordLocked) << rowid;
      theirs.Cancel();
      mine.Edit();
      mine.Cancel();
    }
  // Nothing of either table stays held.
  EXPECT_TRUE(other->TryLockBatch(QStringLiteral("ledga")));
  EXPECT_TRUE(db_->TryLockBatch(QStringLiteral("ledgb")));
  other->UnlockBatch(QStringLiteral("ledga"));
  db_->UnlockBatch(QStringLiteral("ledgb"));
}

// An edit posted on its own hands its record's lock to the update and lets
// go of that record alone, however the server reads the table (here row
// after row, no index): the session's other record in edit stays held, and
// with it the table against a batch lock, and the server warns of no lock
// given back that the session did not hold.
TEST_P(TxnTest, APostLetsGoOfItsOwnRecordAloneWhateverTheScan) {
  const bool pg = GetParam() == TDbBackend::PostgreSQL;
  const auto scans = [&](const char* on) {
    if (!pg) return;
    Query q(*db_, QStringLiteral("SELECT set_config('enable_indexscan', :on, false), set_config('enable_bitmapscan', :on, false)"));
    q.SetParam(QStringLiteral("on"), QLatin1String(on));
    q.Open();
  };
  auto unheld = std::make_unique<TUnheldUnlocks>();
  scans("off");
  Table held(*db_, QStringLiteral("acct"));
  held.Open();
  ASSERT_TRUE(held.FindKey({QStringLiteral("A")}));
  held.Edit();
  Table t(*db_, QStringLiteral("acct"));
  t.Open();
  ASSERT_TRUE(t.FindKey({QStringLiteral("C")}));
  t.Edit();
  t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(333);
  t.Post();
  scans("on");
  EXPECT_EQ(unheld->Text(), QString());
  unheld.reset();

  auto other = OpenSession();
  EXPECT_FALSE(other->TryLockBatch(QStringLiteral("acct")));
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  ASSERT_TRUE(theirs.FindKey({QStringLiteral("A")}));
  EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Edit()), kDbRecordLocked);
  ASSERT_TRUE(theirs.FindKey({QStringLiteral("C")}));
  theirs.Edit();
  EXPECT_EQ(theirs.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 333);
  theirs.Cancel();
  held.Cancel();
  EXPECT_TRUE(other->TryLockBatch(QStringLiteral("acct")));
  other->UnlockBatch(QStringLiteral("acct"));
}

// A post refused by the record's key leaves it in edit and still locked
// (the update that was to take its lock over had let go of it before the
// key refused it), and the edit posts once the key is put right.
TEST_P(TxnTest, APostRefusedByItsKeyKeepsItsRecordLocked) {
  const TUnheldUnlocks unheld;
  Table t(*db_, QStringLiteral("acct"));
  t.Open();
  ASSERT_TRUE(t.FindKey({QStringLiteral("B")}));
  t.Edit();
  t.FieldByName(QStringLiteral("Code")).SetAsString(QStringLiteral("A"));
  EXPECT_EQ(HB_DB_ERROR_CODE(t.Post()), kDbKeyViolation);
  auto other = OpenSession();
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  ASSERT_TRUE(theirs.FindKey({QStringLiteral("B")}));
  EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Edit()), kDbRecordLocked);
  t.FieldByName(QStringLiteral("Code")).SetAsString(QStringLiteral("B"));
  t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(250);
  t.Post();
  ASSERT_TRUE(theirs.FindKey({QStringLiteral("B")}));
  theirs.Edit();
  EXPECT_EQ(theirs.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 250);
  theirs.Cancel();
  EXPECT_EQ(unheld.Text(), QString());
}

// A change that is its local transaction's only write commits with its
// post: an edit's update (its lock taken over by the update on PostgreSQL)
// and a new record each cost one statement, the transaction is over and
// nothing stays held; a record written earlier in the transaction is
// committed and let go with it. A post that fails leaves the transaction
// open, and its rollback undoes what it wrote before.
TEST_P(TxnTest, APostThatCommitsItsTransactionSendsOneStatementAndHoldsNothing) {
  auto other = OpenSession();
  Table theirs(*other, QStringLiteral("acct"));
  Table mine(*db_, QStringLiteral("acct"));
  theirs.Open();
  mine.Open();
  // The first edit and post of a session prepare their statements.
  ASSERT_TRUE(mine.FindKey({QStringLiteral("C")}));
  db_->StartTransaction();
  mine.Edit();
  mine.FieldByName(QStringLiteral("Balance")).SetMoneyCount(310);
  mine.PostAndCommit();

  const auto changeOf = [&](const QString& code, qint64 balance, const std::function<void()>& post) {
    ASSERT_TRUE(mine.FindKey({code}));
    db_->StartTransaction();
    mine.Edit();
    mine.FieldByName(QStringLiteral("Balance")).SetMoneyCount(balance);
    post();
  };
  qint64 before = 0;
  changeOf(QStringLiteral("B"), 250, [&] {
    before = db_->StatementCount();
    mine.PostAndCommit();
  });
  EXPECT_EQ(db_->StatementCount() - before, 1);
  EXPECT_FALSE(db_->InTransaction());
  ASSERT_TRUE(theirs.FindKey({QStringLiteral("B")}));
  theirs.Edit();
  EXPECT_EQ(theirs.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 250);
  theirs.Cancel();

  db_->StartTransaction();
  mine.Append();
  mine.FieldByName(QStringLiteral("Code")).SetAsString(QStringLiteral("D"));
  before = db_->StatementCount();
  mine.PostAndCommit();
  EXPECT_EQ(db_->StatementCount() - before, 1);
  EXPECT_FALSE(db_->InTransaction());
  ASSERT_TRUE(theirs.FindKey({QStringLiteral("D")}));
  theirs.Edit();
  theirs.Cancel();

  // A: written first in the transaction; B: the change that commits it.
  changeOf(QStringLiteral("A"), 110, [&] { mine.Post(); });
  ASSERT_TRUE(mine.FindKey({QStringLiteral("B")}));
  mine.Edit();
  mine.FieldByName(QStringLiteral("Balance")).SetMoneyCount(240);
  mine.PostAndCommit();
  EXPECT_FALSE(db_->InTransaction());
  for (const QString& code : {QStringLiteral("A"), QStringLiteral("B")}) {
    ASSERT_TRUE(theirs.FindKey({code}));
    theirs.Edit();
    theirs.Cancel();
  }

  // A duplicate key: the transaction stays open with the record in insert,
  // and its rollback restores A.
  changeOf(QStringLiteral("A"), 120, [&] { mine.Post(); });
  mine.Append();
  mine.FieldByName(QStringLiteral("Code")).SetAsString(QStringLiteral("B"));
  EXPECT_EQ(HB_DB_ERROR_CODE(mine.PostAndCommit()), kDbKeyViolation);
  EXPECT_TRUE(db_->InTransaction());
  EXPECT_EQ(mine.State(), dsInsert);
  mine.Cancel();
  db_->Rollback();
  EXPECT_EQ(Contents(*other), (QStringList{QStringLiteral("A=110"), QStringLiteral("B=240"), QStringLiteral("C=310"),
                                           QStringLiteral("D=0")}));
  EXPECT_TRUE(other->TryLockBatch(QStringLiteral("acct")));
  other->UnlockBatch(QStringLiteral("acct"));
}

// Taking and releasing a record lock writes nothing: it goes through at once
// while another session is inside an atomic write (which on SQLite holds the
// database's write lock), and a lock holds however the process's other
// descriptors of the lock file are opened and closed.
TEST_P(TxnTest, RecordLocksNeverWaitForAnotherSessionsWrite) {
  auto other = OpenSession();
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  Table mine(*db_, QStringLiteral("acct"));
  mine.Open();
  ASSERT_TRUE(mine.FindKey({QStringLiteral("B")}));
  {
    TAtomicWrite scope(*other);
    Add(theirs, QStringLiteral("D"), 400);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 20; ++i) {
      mine.Edit();
      mine.Cancel();
    }
    mine.Edit();
    EXPECT_LT(timer.elapsed(), 1000);
    scope.Commit();
  }
  if (GetParam() == TDbBackend::SQLite) {
    const QByteArray lockFile = QFile::encodeName(dir_.path() + QStringLiteral("/hollenby.sqlite.locks"));
    const int fd = ::open(lockFile.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  ASSERT_TRUE(theirs.FindKey({QStringLiteral("B")}));
  EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Edit()), kDbRecordLocked);
  mine.Post();
  theirs.Edit();
  theirs.Cancel();
}

TEST_P(TxnTest, ATableHeldExclusivelyIsRefusedToOthersAndCannotBeTakenWhileOpen) {
  auto other = OpenSession();
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  Table excl(*db_, QStringLiteral("acct"));
  excl.SetExclusive(true);
  EXPECT_EQ(HB_DB_ERROR_CODE(excl.Open()), kDbTableLocked);
  EXPECT_EQ(HB_DB_ERROR_CODE(db_->AddIndex(QStringLiteral("acct"), {QStringLiteral("ByBal"), {QStringLiteral("Balance")}, 0})),
            kDbTableLocked);
  EXPECT_EQ(HB_DB_ERROR_CODE(db_->EmptyTable(QStringLiteral("acct"))), kDbTableLocked);
  theirs.Close();
  excl.Open();
  Table late(*other, QStringLiteral("acct"));
  EXPECT_EQ(HB_DB_ERROR_CODE(late.Open()), kDbTableLocked);
  // The holder itself may still change the table's records.
  excl.Edit();
  excl.FieldByName(QStringLiteral("Balance")).SetMoneyCount(1);
  excl.Post();
  excl.Close();
  late.Open();
  EXPECT_EQ(late.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 1);
}

// A table opened exclusively is written by its session alone: the record a
// cursor has just posted goes back into edit without a re-read, while any
// later write of the session (another cursor's here) makes the edit read it
// again.
TEST_P(TxnTest, AnExclusiveTablesRecordJustPostedIsEditedWithoutARead) {
  Table excl(*db_, QStringLiteral("acct"));
  excl.SetExclusive(true);
  excl.Open();
  Table second(*db_, QStringLiteral("acct"));
  second.SetExclusive(true);
  second.Open();
  ASSERT_TRUE(excl.FindKey({QStringLiteral("B")}));
  excl.Edit();
  excl.FieldByName(QStringLiteral("Balance")).SetMoneyCount(210);
  excl.Post();
  qint64 before = db_->StatementCount();
  excl.Edit();
  EXPECT_EQ(db_->StatementCount() - before, 0);
  EXPECT_EQ(excl.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 210);
  excl.Cancel();

  ASSERT_TRUE(second.FindKey({QStringLiteral("B")}));
  second.Edit();
  second.FieldByName(QStringLiteral("Balance")).SetMoneyCount(220);
  second.Post();
  before = db_->StatementCount();
  excl.Edit();
  EXPECT_EQ(db_->StatementCount() - before, 1);
  EXPECT_EQ(excl.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 220);
  excl.Cancel();
}

// A cursor that only reads (a picker's) holds no share of the table lock:
// a table change may take the table while it is open, and it writes nothing.
TEST_P(TxnTest, ACursorThatOnlyReadsTakesNoTableLockAndWritesNothing) {
  auto other = OpenSession();
  Table reader(*other, QStringLiteral("acct"));
  reader.SetReadOnly(true);
  reader.Open();
  ASSERT_TRUE(reader.FindKey({QStringLiteral("A")}));
  Table excl(*db_, QStringLiteral("acct"));
  excl.SetExclusive(true);
  excl.Open();
  excl.Close();
  for (const auto& write : std::vector<std::function<void()>>{[&] { reader.Edit(); }, [&] { reader.Insert(); },
                                                               [&] { reader.Append(); }, [&] { reader.Delete(); }})
    EXPECT_EQ(HB_DB_ERROR_CODE(write()), kDbInvalidRequest);
  EXPECT_EQ(reader.State(), dsBrowse);
  EXPECT_EQ(reader.RecordCount(), 3);
  EXPECT_EQ(HB_DB_ERROR_CODE(reader.SetReadOnly(false)), kDbInvalidRequest);
  // Closed, it may write again; a cursor that writes keeps the table lock.
  reader.Close();
  reader.SetReadOnly(false);
  reader.Open();
  EXPECT_EQ(HB_DB_ERROR_CODE(excl.Open()), kDbTableLocked);
}

TEST_P(TxnTest, RollbackRestoresBeforeImagesWhileOthersSawTheDirtyWrites) {
  auto other = OpenSession();
  Table t(*db_, QStringLiteral("acct"));
  t.Open();
  db_->StartTransaction();
  ASSERT_TRUE(t.FindKey({QStringLiteral("A")}));
  t.Edit();
  t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(111);
  t.Post();
  t.Edit();  // a second edit of the same record inside the transaction
  t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(112);
  t.Post();
  Add(t, QStringLiteral("D"), 400);
  const qint64 dSeq = t.FieldByName(QStringLiteral("Seq")).AsLargeInt();
  ASSERT_TRUE(t.FindKey({QStringLiteral("B")}));
  t.Delete();
  ASSERT_TRUE(t.FindKey({QStringLiteral("C")}));
  t.Edit();
  t.FieldByName(QStringLiteral("Code")).SetAsString(QStringLiteral("Z"));  // a key change
  t.Post();

  // Dirty read: the other session sees the writes at once...
  EXPECT_EQ(Contents(*other), QStringList({"A=112", "D=400", "Z=300"}));
  // ...but cannot edit what the transaction wrote until it ends.
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  for (const char* code : {"A", "D", "Z"}) {
    ASSERT_TRUE(theirs.FindKey({QLatin1String(code)}));
    EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Edit()), kDbRecordLocked) << code;
  }
  // An edit still open when the transaction rolls back is given up.
  ASSERT_TRUE(t.FindKey({QStringLiteral("A")}));
  t.Edit();
  t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(113);
  db_->Rollback();
  EXPECT_FALSE(db_->InTransaction());
  EXPECT_EQ(t.State(), dsBrowse);
  EXPECT_EQ(Contents(*other), QStringList({"A=100", "B=200", "C=300"}));
  // The cursor reads the restored records, not what it held before.
  t.First();
  EXPECT_EQ(t.FieldByName(QStringLiteral("Code")).AsString(), QStringLiteral("A"));
  EXPECT_EQ(t.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 100);
  // The restored records keep their row numbers and are free again.
  ASSERT_TRUE(theirs.FindKey({QStringLiteral("B")}));
  theirs.Edit();
  theirs.Cancel();
  Add(t, QStringLiteral("E"), 500);
  EXPECT_GT(t.FieldByName(QStringLiteral("Seq")).AsLargeInt(), dSeq);  // numbers are never given back
}

TEST_P(TxnTest, CommitKeepsTheWritesAndReleasesTheLocks) {
  auto other = OpenSession();
  Table t(*db_, QStringLiteral("acct"));
  t.Open();
  EXPECT_EQ(HB_DB_ERROR_CODE(db_->Commit()), kDbInvalidRequest);
  db_->StartTransaction();
  EXPECT_EQ(HB_DB_ERROR_CODE(db_->StartTransaction()), kDbInvalidRequest);
  t.Edit();
  t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(7);
  t.Post();
  db_->Commit();
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  theirs.Edit();
  EXPECT_EQ(theirs.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 7);
  theirs.Cancel();
}

// Records a local transaction writes inside an atomic write (appended,
// appended then edited, edited; one append failed in a savepoint) are
// locked to others once the write commits, until the transaction ends.
TEST_P(TxnTest, RecordsWrittenInsideAnAtomicWriteOfATransactionStayLockedToItsEnd) {
  auto other = OpenSession();
  Table t(*db_, QStringLiteral("acct"));
  t.Open();
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  auto set = [&](const char* code, qint64 balance) {
    ASSERT_TRUE(t.FindKey({QString::fromLatin1(code)}));
    t.Edit();
    t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(balance);
    t.Post();
  };
  db_->StartTransaction();
  {
    TAtomicWrite scope(*db_);
    Add(t, QStringLiteral("N1"), 1);
    Add(t, QStringLiteral("N2"), 2);
    EXPECT_EQ(HB_DB_ERROR_CODE(scope.Savepoint([&] { Add(t, QStringLiteral("A"), 3); })), kDbKeyViolation);
    t.Cancel();
    set("N2", 22);
    set("B", 201);
    scope.Commit();
  }
  const QStringList written{QStringLiteral("N1"), QStringLiteral("N2"), QStringLiteral("B")};
  for (const QString& code : written) {
    ASSERT_TRUE(theirs.FindKey({code}));
    EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Edit()), kDbRecordLocked) << qPrintable(code);
  }
  db_->Commit();
  for (const QString& code : written) {
    ASSERT_TRUE(theirs.FindKey({code}));
    theirs.Edit();
    theirs.Cancel();
  }
  EXPECT_EQ(Contents(*other), QStringList({"A=100", "B=201", "C=300", "N1=1", "N2=22"}));
}

TEST_P(TxnTest, AnAtomicWriteThatFailsLeavesNothingAndASavepointLetsTheRestCommit) {
  auto other = OpenSession();
  Table t(*db_, QStringLiteral("acct"));
  t.Open();
  // Five writes; the third is a duplicate key: nothing of the five stays.
  try {
    TAtomicWrite scope(*db_);
    Add(t, QStringLiteral("P1"), 1);
    Add(t, QStringLiteral("P2"), 2);
    Add(t, QStringLiteral("A"), 3);
    Add(t, QStringLiteral("P4"), 4);
    Add(t, QStringLiteral("P5"), 5);
    scope.Commit();
    FAIL() << "the duplicate key was not reported";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.LastCode(), kDbKeyViolation);
  }
  t.Cancel();
  EXPECT_EQ(Contents(*other), QStringList({"A=100", "B=200", "C=300"}));

  // A step that fails inside a savepoint fails alone; here it falls back to
  // another key, as postings do.
  {
    TAtomicWrite scope(*db_);
    Add(t, QStringLiteral("P1"), 1);
    ASSERT_TRUE(t.FindKey({QStringLiteral("B")}));
    t.Edit();
    t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(201);
    t.Post();
    try {
      scope.Savepoint([&] { Add(t, QStringLiteral("A"), 3); });
      FAIL() << "the duplicate key was not reported";
    } catch (const EDBEngineError& e) {
      EXPECT_EQ(e.LastCode(), kDbKeyViolation);
    }
    ASSERT_EQ(t.State(), dsInsert);
    t.FieldByName(QStringLiteral("Code")).SetAsString(QStringLiteral("adj"));
    t.Post();
    scope.Savepoint([&] { Add(t, QStringLiteral("P5"), 5); });
    // Nothing is visible to others before the commit...
    EXPECT_EQ(Contents(*other), QStringList({"A=100", "B=200", "C=300"}));
    scope.Commit();
  }
  EXPECT_EQ(Contents(*other), QStringList({"A=100", "B=201", "C=300", "P1=1", "P5=5", "adj=3"}));
  // ...and the record locks taken inside are released with the commit.
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  ASSERT_TRUE(theirs.FindKey({QStringLiteral("B")}));
  theirs.Edit();
  theirs.Cancel();
}

TEST_P(TxnTest, AnEditBegunInsideAnAtomicWriteThatRollsBackKeepsItsLock) {
  auto other = OpenSession();
  Table t(*db_, QStringLiteral("acct"));
  Table u(*db_, QStringLiteral("acct"));
  t.Open();
  u.Open();
  u.Last();
  {
    TAtomicWrite scope(*db_);
    t.Edit();  // A
    try {
      scope.Savepoint([&] {
        u.Edit();  // C
        throw std::runtime_error("step failed");
      });
    } catch (const std::runtime_error&) {
    }
  }  // rolled back
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  ASSERT_EQ(t.State(), dsEdit);
  EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Edit()), kDbRecordLocked);
  theirs.Last();
  ASSERT_EQ(u.State(), dsEdit);
  EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Edit()), kDbRecordLocked);
  t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(101);
  t.Post();
  u.Cancel();
  theirs.Edit();
  theirs.Cancel();
  theirs.First();
  theirs.Edit();
  EXPECT_EQ(theirs.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 101);
  theirs.Cancel();
}

TEST_P(TxnTest, RollbackOfATransactionUndoesOnlyWhatOutlivedItsAtomicWrites) {
  Table t(*db_, QStringLiteral("acct"));
  t.Open();
  db_->StartTransaction();
  Add(t, QStringLiteral("K"), 1);
  {
    TAtomicWrite scope(*db_);
    Add(t, QStringLiteral("L"), 2);
  }  // rolled back: L never existed
  db_->Rollback();
  auto other = OpenSession();
  EXPECT_EQ(Contents(*other), QStringList({"A=100", "B=200", "C=300"}));
}

TEST_P(TxnTest, QueriesBindParametersAndTheDialectCoversWhatDiffers) {
  const TSqlDialect& d = db_->Dialect();
  Query q(*db_);
  q.SetSql(QStringLiteral("SELECT code, %1 AS bal FROM acct WHERE %2 ORDER BY code")
               .arg(d.MoneyCount(QStringLiteral("balance")), d.CaseInsensitiveEquals(QStringLiteral("code"), QStringLiteral(":c"))));
  q.SetParam(QStringLiteral("c"), QStringLiteral("b"));
  q.Open();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.AsString(QStringLiteral("CODE")), QStringLiteral("B"));
  EXPECT_EQ(q.AsMoneyCount(QStringLiteral("bal")), 200);
  q.Next();
  EXPECT_TRUE(q.Eof());

  // A value that looks like SQL stays a value.
  q.SetParam(QStringLiteral("c"), QStringLiteral("x' OR '1'='1"));
  q.Open();
  EXPECT_TRUE(q.Eof());

  // Upsert: the same text on both backends.
  Query up(*db_, d.Upsert(QStringLiteral("acct"), {QStringLiteral("Code")}, {QStringLiteral("Code"), QStringLiteral("Balance")}));
  up.SetParam(QStringLiteral("code"), QStringLiteral("A"));
  up.SetParam(QStringLiteral("balance"), d.MoneyValue(999));
  up.ExecSql();
  up.SetParam(QStringLiteral("code"), QStringLiteral("50%_off\\"));
  up.ExecSql();
  EXPECT_EQ(up.RowsAffected(), 1);
  EXPECT_EQ(Contents(*db_), QStringList({"50%_off\\=999", "A=999", "B=200", "C=300"}));

  // LIKE with the wildcards of the text escaped; case-sensitive unless asked.
  Query like(*db_, QStringLiteral("SELECT COUNT(*) AS n FROM acct WHERE ") + d.Like(QStringLiteral("code"), QStringLiteral(":p")));
  struct Case {
    QString pattern;
    bool caseInsensitive;
    int expected;
  };
  const Case cases[] = {{QStringLiteral("%") + TSqlDialect::EscapeLike(QStringLiteral("%_o")) + QStringLiteral("%"), false, 1},
                        {TSqlDialect::EscapeLike(QStringLiteral("50%_off\\")), false, 1},
                        {QStringLiteral("5_%"), false, 1},
                        {QStringLiteral("a"), false, 0},
                        {QStringLiteral("a"), true, 1}};
  for (const Case& c : cases) {
    like.SetSql(QStringLiteral("SELECT COUNT(*) AS n FROM acct WHERE ") +
                d.Like(QStringLiteral("code"), QStringLiteral(":p"), c.caseInsensitive));
    like.SetParam(QStringLiteral("p"), c.pattern);
    like.Open();
    EXPECT_EQ(like.AsInteger(QStringLiteral("n")), c.expected) << c.pattern.toStdString();
  }

  // Date parts and dates bound as the tables store them.
  db_->CreateTable(TTableDef{QStringLiteral("days"), {{QStringLiteral("D"), TFieldType::Date}, {QStringLiteral("F"), TFieldType::Logical}}, {}, {}});
  Table days(*db_, QStringLiteral("days"));
  days.Open();
  days.Append();
  days.FieldByName(QStringLiteral("D")).SetAsDate(QDate(2024, 3, 15));
  days.FieldByName(QStringLiteral("F")).SetAsBoolean(true);
  days.Post();
  Query parts(*db_, QStringLiteral("SELECT %1 AS y, %2 AS m, %3 AS dd FROM days WHERE d >= :from AND f = :flag")
                        .arg(d.DatePart(TDatePart::Year, QStringLiteral("d")), d.DatePart(TDatePart::Month, QStringLiteral("d")),
                             d.DatePart(TDatePart::Day, QStringLiteral("d"))));
  parts.SetParam(QStringLiteral("from"), QDate(2024, 3, 1));
  parts.SetParam(QStringLiteral("flag"), true);
  parts.Open();
  ASSERT_FALSE(parts.Eof());
  EXPECT_EQ(parts.AsInteger(QStringLiteral("y")), 2024);
  EXPECT_EQ(parts.AsInteger(QStringLiteral("m")), 3);
  EXPECT_EQ(parts.AsInteger(QStringLiteral("dd")), 15);

  Query bad(*db_, QStringLiteral("SELECT nope FROM acct"));
  EXPECT_EQ(HB_DB_ERROR_CODE(bad.Open()), kDbBackendError);
}

}  // namespace

// A locked write holds the records it locked until it ends, committed or
// rolled back, and its edit works on each record as last committed, even
// when another session wrote it after the write's prepare step read it. An
// insert of a key that exists fails nothing inside it.
TEST_P(TxnTest, ALockedWriteHoldsItsRecordsToItsEndAndEditsThemAsLastCommitted) {
  auto other = OpenSession();
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  Table t(*db_, QStringLiteral("acct"));
  t.Open();
  TTestWait wait;
  TLockedWrite write(*db_, wait);
  write.Run(
      [&] {
        ASSERT_TRUE(t.FindKey({QStringLiteral("A")}));
        write.Lock(t);
        // Another station writes the record after this read, before the lock.
        theirs.Edit();
        theirs.FieldByName(QStringLiteral("Balance")).SetMoneyCount(150);
        theirs.Post();
      },
      [&] {
        EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Edit()), kDbRecordLocked);
        t.Edit();
        EXPECT_EQ(t.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 150);
        t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(151);
        t.Post();
        for (const char* code : {"B", "D"}) {
          t.Append();
          t.FieldByName(QStringLiteral("Code")).SetAsString(QLatin1String(code));
          t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(9);
          const bool posted = t.PostUnlessKeyExists();
          EXPECT_EQ(posted, code[0] == 'D') << code;
          if (!posted) {
            EXPECT_EQ(t.State(), dsInsert);
            t.Cancel();
          }
        }
      });
  EXPECT_EQ(wait.pauses, 0);
  EXPECT_EQ(Contents(*other), QStringList({"A=151", "B=200", "C=300", "D=9"}));
  theirs.First();
  theirs.Edit();  // free again after the commit
  theirs.Cancel();

  // A write that fails frees its records as well, and writes nothing.
  EXPECT_THROW(write.Run(
                   [&] {
                     ASSERT_TRUE(t.FindKey({QStringLiteral("A")}));
                     write.Lock(t);
                   },
                   [&] {
                     t.Edit();
                     t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(0);
                     t.Post();
                     throw std::runtime_error("step failed");
                   }),
               std::runtime_error);
  theirs.Edit();
  EXPECT_EQ(theirs.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 151);
  theirs.Cancel();
  EXPECT_EQ(t.State(), dsBrowse);
}

// Records found by several keys at once: one statement, each made current
// in index order (a key without a record skipped), the cursor back where it
// was; within a filter.
TEST_P(TxnTest, RecordsOfSeveralKeysAreVisitedInOneStatement) {
  Table t(*db_, QStringLiteral("acct"));
  t.Open();
  ASSERT_TRUE(t.FindKey({QStringLiteral("B")}));
  auto visit = [&](const QList<QVariantList>& keys) {
    QStringList seen;
    const qint64 before = db_->StatementCount();
    const int read = t.VisitKeys(keys, [&] {
      seen << t.FieldByName(QStringLiteral("Code")).AsString() + QLatin1Char('=') +
                  QString::number(t.FieldByName(QStringLiteral("Balance")).AsMoneyCount());
    });
    EXPECT_EQ(read, seen.size());
    EXPECT_LE(db_->StatementCount() - before, GetParam() == TDbBackend::PostgreSQL ? 2 : 1);  // a first use prepares
    EXPECT_EQ(t.FieldByName(QStringLiteral("Code")).AsString(), QStringLiteral("B"));
    return seen;
  };
  EXPECT_EQ(visit({{QStringLiteral("C")}, {QStringLiteral("Z")}, {QStringLiteral("A")}}), (QStringList{"A=100", "C=300"}));
  EXPECT_EQ(visit({{QStringLiteral("Z")}}), QStringList());
  t.SetFilter(QStringLiteral("Code <> ?"), {QStringLiteral("A")});
  ASSERT_TRUE(t.FindKey({QStringLiteral("B")}));
  EXPECT_EQ(visit({{QStringLiteral("A")}, {QStringLiteral("B")}}), (QStringList{"B=200"}));
}

// Keys of two parts, several sharing their first part, one giving its first
// part only, one whose last part is blank: every record named, in index
// order, in one statement.
TEST_P(TxnTest, KeysOfSeveralPartsAreVisitedTogether) {
  db_->CreateTable(TTableDef{QStringLiteral("pairs"),
                             {{QStringLiteral("Line"), TFieldType::Text, 3},
                              {QStringLiteral("Item"), TFieldType::Text, 10},
                              {QStringLiteral("N"), TFieldType::Long}},
                             {QStringLiteral("Line"), QStringLiteral("Item")},
                             {}});
  Table t(*db_, QStringLiteral("pairs"));
  t.Open();
  int n = 0;
  for (auto [line, item] : {std::pair{"L1", ""}, std::pair{"L1", "A"}, std::pair{"L1", "C"}, std::pair{"L2", "B"},
                            std::pair{"L2", "C"}, std::pair{"L3", "A"}, std::pair{"L3", "B"}}) {
    t.Append();
    t.FieldByName(QStringLiteral("Line")).SetAsString(QLatin1String(line));
    t.FieldByName(QStringLiteral("Item")).SetAsString(QLatin1String(item));
    t.FieldByName(QStringLiteral("N")).SetAsInteger(++n);
    t.Post();
  }
  t.First();
  QStringList seen;
  const qint64 before = db_->StatementCount();
  t.VisitKeys({{QStringLiteral("L2"), QStringLiteral("B")}, {QStringLiteral("L1"), QStringLiteral("C")},
               {QStringLiteral("L3")}, {QStringLiteral("L1"), QString()}, {QStringLiteral("L1"), QStringLiteral("A")},
               {QStringLiteral("L9"), QStringLiteral("A")}},
              [&] {
                seen << t.FieldByName(QStringLiteral("Line")).AsString() + QLatin1Char('/') +
                            t.FieldByName(QStringLiteral("Item")).AsString();
              });
  EXPECT_LE(db_->StatementCount() - before, GetParam() == TDbBackend::PostgreSQL ? 2 : 1);
  EXPECT_EQ(seen, (QStringList{"L1/", "L1/A", "L1/C", "L2/B", "L3/A", "L3/B"}));
}

// Inside a locked write, the records locked in its prepare step are put
// into edit by their lock's number, each as last committed and made
// current: on PostgreSQL without a statement (the copy came with the
// lock), on SQLite with its re-read only. A number that is not a lock of
// this attempt is refused.
TEST_P(TxnTest, ALockedWriteEditsItsRecordsByTheirLocksWithoutSearchingAgain) {
  auto other = OpenSession();
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  Table t(*db_, QStringLiteral("acct"));
  t.Open();
  TTestWait wait;
  TLockedWrite write(*db_, wait);
  int a = -1, c = -1;
  write.Run(
      [&] {
        ASSERT_TRUE(t.FindKey({QStringLiteral("A")}));
        a = write.Lock(t);
        ASSERT_TRUE(theirs.FindKey({QStringLiteral("C")}));
        theirs.Edit();
        theirs.FieldByName(QStringLiteral("Balance")).SetMoneyCount(350);
        theirs.Post();
        ASSERT_TRUE(t.FindKey({QStringLiteral("C")}));
        c = write.Lock(t);
      },
      [&] {
        EXPECT_EQ(HB_DB_ERROR_CODE(write.Edit(t, 2)), kDbInvalidRequest);
        for (int lock : {c, a}) {
          const qint64 before = db_->StatementCount();
          write.Edit(t, lock);
          EXPECT_EQ(db_->StatementCount() - before, GetParam() == TDbBackend::PostgreSQL ? 0 : 1);
          TField& balance = t.FieldByName(QStringLiteral("Balance"));
          balance.SetMoneyCount(balance.AsMoneyCount() + 1);
          t.Post();
        }
      });
  EXPECT_EQ(wait.pauses, 0);
  EXPECT_EQ(Contents(*other), QStringList({"A=101", "B=200", "C=351"}));
}

// Figures added to several locked records at once, inside a local
// transaction as an order's save does: one update statement on PostgreSQL,
// seen by another session at once, shown by the cursor without a re-read,
// a record named twice adding both amounts; the rollback puts every figure
// back, and the records stay locked to the transaction's end.
TEST_P(TxnTest, ALockedWriteAddsToTheFiguresOfSeveralRecordsAtOnce) {
  db_->CreateTable(TTableDef{QStringLiteral("stock"),
                             {{QStringLiteral("Code"), TFieldType::Text, 10, true},
                              {QStringLiteral("OnOrder"), TFieldType::Number},
                              {QStringLiteral("Year"), TFieldType::Number},
                              {QStringLiteral("Cost"), TFieldType::Money}},
                             {QStringLiteral("Code")},
                             {}});
  Table t(*db_, QStringLiteral("stock"));
  t.Open();
  for (const char* code : {"A", "B", "C"}) {
    t.Append();
    t.FieldByName(QStringLiteral("Code")).SetAsString(QLatin1String(code));
    t.FieldByName(QStringLiteral("OnOrder")).SetAsFloat(1.5);
    t.FieldByName(QStringLiteral("Year")).SetAsFloat(10);
    t.Post();
  }
  auto other = OpenSession();
  auto figures = [&](Database& db) {
    Table r(db, QStringLiteral("stock"));
    r.Open();
    QStringList out;
    for (r.First(); !r.Eof(); r.Next())
      out << r.FieldByName(QStringLiteral("Code")).AsString() + QLatin1Char('=') +
                 r.FieldByName(QStringLiteral("OnOrder")).AsString() + QLatin1Char('/') +
                 r.FieldByName(QStringLiteral("Year")).AsString();
    return out;
  };
  const QStringList fields{QStringLiteral("OnOrder"), QStringLiteral("Year")};
  TTestWait wait;
  db_->StartTransaction();
  TLockedWrite adds(*db_, wait);
  QList<int> locks;
  adds.Run(
      [&] {
        locks.clear();
        for (const char* code : {"C", "A", "C"}) {
          ASSERT_TRUE(t.FindKey({QLatin1String(code)}));
          locks << adds.Lock(t);
        }
      },
      [&] {
        EXPECT_EQ(HB_DB_ERROR_CODE(adds.AddToFields(t, {QStringLiteral("Cost")}, {{locks[0], 1}})), kDbInvalidRequest);
        const qint64 before = db_->StatementCount();
        adds.AddToFields(t, fields, {{locks[0], 2}, {locks[1], -0.5}, {locks[2], 3}});
        // PostgreSQL: the update and its preparation, a round trip there;
        // SQLite: both records read in one statement under their locks,
        // then each updated (no round trips there).
        EXPECT_EQ(db_->StatementCount() - before, GetParam() == TDbBackend::PostgreSQL ? 2 : 3);
      });
  EXPECT_EQ(t.FieldByName(QStringLiteral("Code")).AsString(), QStringLiteral("C"));
  EXPECT_EQ(t.FieldByName(QStringLiteral("OnOrder")).AsFloat(), 6.5);
  EXPECT_EQ(figures(*other), QStringList({"A=1/9.5", "B=1.5/10", "C=6.5/15"}));
  Table theirs(*other, QStringLiteral("stock"));
  theirs.Open();
  ASSERT_TRUE(theirs.FindKey({QStringLiteral("A")}));
  EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Edit()), kDbRecordLocked);
  db_->Rollback();
  EXPECT_EQ(figures(*other), QStringList({"A=1.5/10", "B=1.5/10", "C=1.5/10"}));
  theirs.Edit();
  theirs.Cancel();
}

// A record held shared by a locked write keeps another session's Edit out
// and is not edited by its holder, which adds to it instead. On PostgreSQL
// another session's write holding it shared goes on meanwhile, unless it
// asks for the same key: both additions stay. (SQLite's writes take turns
// on the database itself; its holds are those of the lock file.)
TEST_P(TxnTest, ARecordHeldSharedKeepsOutAnEditButNotAnotherSharedWrite) {
  const bool pg = GetParam() == TDbBackend::PostgreSQL;
  auto other = OpenSession();
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  Table t(*db_, QStringLiteral("acct"));
  t.Open();
  // Another session's write adding `amount` to A under `key`; its wait
  // cancels at the first pause. Returns the pauses.
  const auto addElsewhere = [&](const char* key, qint64 amount) {
    TTestWait cancelling;
    cancelling.cancelAt = 1;
    TLockedWrite write(*other, cancelling);
    int lock = -1;
    try {
      write.Run(
          [&] {
            ASSERT_TRUE(theirs.FindKey({QStringLiteral("A")}));
            lock = write.LockShared(theirs, {}, {QStringLiteral("A"), QLatin1String(key)});
          },
          [&] { write.ChangeFields(theirs, lock, {{QStringLiteral("Balance"), amount, true}}); });
    } catch (const EAbandon&) {
    }
    return cancelling.pauses;
  };
  TTestWait wait;
  TLockedWrite write(*db_, wait);
  int lock = -1;
  write.Run(
      [&] {
        ASSERT_TRUE(t.FindKey({QStringLiteral("A")}));
        lock = write.LockShared(t, {}, {QStringLiteral("A"), QStringLiteral("K1")});
      },
      [&] {
        ASSERT_TRUE(theirs.FindKey({QStringLiteral("A")}));
        EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Edit()), kDbRecordLocked);
        EXPECT_EQ(HB_DB_ERROR_CODE(t.Edit()), kDbInvalidRequest);
        if (pg) {
          EXPECT_EQ(addElsewhere("K1", 7), 1);
          EXPECT_EQ(addElsewhere("K2", 5), 0);
        }
        write.Read(t, lock);
        EXPECT_EQ(t.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 100);
        write.ChangeFields(t, lock, {{QStringLiteral("Balance"), 10, true}, {QStringLiteral("Code"), QStringLiteral("A"), false}});
      });
  EXPECT_EQ(wait.pauses, 0);
  EXPECT_EQ(Contents(*other), QStringList({pg ? "A=115" : "A=110", "B=200", "C=300"}));
  theirs.Edit();
  theirs.Cancel();
}

// The lock file's holds between two sessions: a record shared by both, or
// exclusive (a session's exclusive hold over its own shared one, and back
// to shared when it ends); a key exclusive, counted per session.
TEST(LockFile, RecordsAreHeldSharedOrExclusiveAndKeysExclusive) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TLockFile a(dir.filePath(QStringLiteral("locks"))), b(dir.filePath(QStringLiteral("locks")));
  EXPECT_TRUE(a.TryLockRecord(1, 5, true));
  EXPECT_TRUE(b.TryLockRecord(1, 5, true));
  EXPECT_FALSE(b.TryLockRecord(1, 5));
  EXPECT_FALSE(a.TryLockBatch(1));
  a.UnlockRecord(1, 5, true);
  EXPECT_TRUE(b.TryLockRecord(1, 5));
  EXPECT_FALSE(a.TryLockRecord(1, 5, true));
  b.UnlockRecord(1, 5);
  EXPECT_TRUE(a.TryLockRecord(1, 5, true));
  EXPECT_FALSE(a.TryLockRecord(1, 5));
  EXPECT_TRUE(b.TryLockRecord(1, 6));

  EXPECT_TRUE(a.TryLockKey(42));
  EXPECT_TRUE(a.TryLockKey(42));
  EXPECT_FALSE(b.TryLockKey(42));
  EXPECT_TRUE(b.TryLockKey(43));
  a.UnlockKey(42);
  EXPECT_FALSE(b.TryLockKey(42));
  a.UnlockKey(42);
  EXPECT_TRUE(b.TryLockKey(42));
  EXPECT_FALSE(a.TryLockKey(42));
}

// A table emptied inside a locked write and filled again: a failure keeps
// the old rows for everyone, including this session's open cursor; a
// commit leaves only the new ones, numbered on after the old.
TEST_P(TxnTest, ATableEmptiedInsideALockedWriteIsReplacedWholeOrNotAtAll) {
  auto other = OpenSession();
  Table t(*db_, QStringLiteral("acct"));
  t.Open();
  ASSERT_TRUE(t.FindKey({QStringLiteral("B")}));
  TTestWait wait;
  auto replace = [&](bool fail) {
    TLockedWrite write(*db_, wait);
    write.Run([] {},
              [&] {
                write.EmptyTable(QStringLiteral("acct"));
                Add(t, QStringLiteral("D"), 400);
                if (fail) throw Exception(QStringLiteral("injected"));
              });
  };
  EXPECT_THROW(replace(true), Exception);
  EXPECT_EQ(Contents(*other), QStringList({"A=100", "B=200", "C=300"}));
  t.First();
  EXPECT_EQ(t.FieldByName(QStringLiteral("Code")).AsString(), QStringLiteral("A"));
  replace(false);
  EXPECT_EQ(Contents(*other), QStringList{QStringLiteral("D=400")});
  t.First();
  ASSERT_FALSE(t.Eof());
  EXPECT_EQ(t.FieldByName(QStringLiteral("Code")).AsString(), QStringLiteral("D"));
  EXPECT_GT(t.FieldByName(QStringLiteral("Seq")).AsInteger(), 3);
  TLockedWrite outside(*db_, wait);
  EXPECT_EQ(HB_DB_ERROR_CODE(outside.EmptyTable(QStringLiteral("acct"))), kDbInvalidRequest);
  EXPECT_EQ(Contents(*other), QStringList{QStringLiteral("D=400")});
}

// A write's settings for large sets hold for that write alone: PostgreSQL's
// work_mem and jit are back to the session's own after a commit and after a
// rollback, and the write's rows go or stay with it as usual. A finished
// write, or no memory, is refused.
TEST_P(TxnTest, AWritesLargeSetSettingsEndWithTheWrite) {
  const bool pg = db_->Backend() == TDbBackend::PostgreSQL;
  auto settings = [&] {
    Query q(*db_, QStringLiteral("SELECT current_setting('work_mem') || ' ' || current_setting('jit')"));
    q.Open();
    return q.Value(0).toString();
  };
  const QString before = pg ? settings() : QString();
  if (pg) {
    EXPECT_NE(before, QStringLiteral("96MB off"));
  }
  Table t(*db_, QStringLiteral("acct"));
  t.Open();
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    {
      TAtomicWrite scope(*db_);
      scope.SetLargeSets(96);
      if (pg) {
        EXPECT_EQ(settings(), QStringLiteral("96MB off"));
      }
      EXPECT_EQ(HB_DB_ERROR_CODE(scope.SetLargeSets(0)), kDbInvalidRequest);
      Add(t, commit ? QStringLiteral("E") : QStringLiteral("D"), 400);
      if (commit) {
        scope.Commit();
        EXPECT_EQ(HB_DB_ERROR_CODE(scope.SetLargeSets(96)), kDbInvalidRequest);
      }
    }
    if (pg) {
      EXPECT_EQ(settings(), before);
    }
  }
  EXPECT_EQ(Contents(*db_), QStringList({"A=100", "B=200", "C=300", "E=400"}));
}

// A record held by another station, whether the write locks it before it
// opens or meets it inside: the write waits outside with the caller's
// pauses until the holder lets it go, and on PostgreSQL waits for that
// record in the server's queue instead of starting the document again at
// each pause. Both writes are kept.
TEST_P(TxnTest, ALockedWriteWaitsForAHeldRecordWithoutStartingAgainAtEachPause) {
  for (const bool lockedBefore : {true, false}) {
    SCOPED_TRACE(lockedBefore ? "locked before the write" : "met inside the write");
    auto other = OpenSession();
    Table theirs(*other, QStringLiteral("acct"));
    theirs.Open();
    ASSERT_TRUE(theirs.FindKey({QStringLiteral("B")}));
    theirs.Edit();
    Table t(*db_, QStringLiteral("acct"));
    t.Open();
    TTestWait wait;
    wait.onPause = [&](int n) {
      if (n != 3) return;
      theirs.FieldByName(QStringLiteral("Balance")).SetMoneyCount(theirs.FieldByName(QStringLiteral("Balance")).AsMoneyCount() + 1);
      theirs.Post();
    };
    int prepared = 0;
    TLockedWrite write(*db_, wait);
    write.Run(
        [&] {
          ++prepared;
          ASSERT_TRUE(t.FindKey({QStringLiteral("B")}));
          if (lockedBefore) write.Lock(t);
        },
        [&] {
          t.Edit();
          t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(t.FieldByName(QStringLiteral("Balance")).AsMoneyCount() + 10);
          t.Post();
        });
    EXPECT_EQ(wait.pauses, 3);
    if (GetParam() == TDbBackend::PostgreSQL) {
      EXPECT_EQ(prepared, 2);
    }
    EXPECT_EQ(write.Restarts(), prepared - 1);
    theirs.Close();
    other.reset();
  }
  EXPECT_EQ(Contents(*db_), QStringList({"A=100", "B=222", "C=300"}));
}

// A record found missing before a locked write and written meanwhile by
// another session: its post inside the write (held back with the others)
// overwrites nothing, tells the caller, and the write starts again without
// anything of the first attempt; a record still missing is written.
TEST_P(TxnTest, ARecordWrittenMeanwhileByAnotherSessionStartsTheLockedWriteAgain) {
  auto other = OpenSession();
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  Table t(*db_, QStringLiteral("acct"));
  t.Open();
  TTestWait wait;
  TLockedWrite write(*db_, wait);
  QStringList missing{QStringLiteral("D"), QStringLiteral("E")};
  QStringList told;
  int attempts = 0;
  write.Run(
      [&] {
        ASSERT_TRUE(t.FindKey({QStringLiteral("A")}));
        write.Lock(t);
        // After the look that found D missing, before the write.
        if (attempts == 0) Add(theirs, QStringLiteral("D"), 5);
      },
      [&] {
        ++attempts;
        write.Scope().Together([&] {
          t.Edit();
          t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(t.FieldByName(QStringLiteral("Balance")).AsMoneyCount() + 1);
          t.Post();
          for (const QString& code : QStringList(missing)) {
            t.Append();
            t.FieldByName(QStringLiteral("Code")).SetAsString(code);
            t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(7);
            t.PostNew([&, code] {
              told << code;
              missing.removeAll(code);
            });
          }
        });
      });
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(told, QStringList{QStringLiteral("D")});
  EXPECT_EQ(write.Restarts(), 1);
  EXPECT_EQ(Contents(*other), QStringList({"A=101", "B=200", "C=300", "D=5", "E=7"}));
  // Only inside an atomic write.
  t.Append();
  t.FieldByName(QStringLiteral("Code")).SetAsString(QStringLiteral("F"));
  EXPECT_EQ(HB_DB_ERROR_CODE(t.PostNew([] {})), kDbInvalidRequest);
  t.Cancel();
}

// A count given with a record's lock, read inside the write: when the
// record was held by another session, which wrote and let it go while the
// write waited, the count and the write's edit of the record see what that
// session wrote; both come with the statement that takes the lock into the
// write (PostgreSQL) or that opens it (SQLite).
TEST_P(TxnTest, ACountReadUnderALockSeesWhatItsLastHolderWrote) {
  auto other = OpenSession();
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  Table added(*other, QStringLiteral("acct"));
  added.Open();
  ASSERT_TRUE(theirs.FindKey({QStringLiteral("B")}));
  theirs.Edit();
  Table t(*db_, QStringLiteral("acct"));
  t.Open();
  TTestWait wait;
  wait.onPause = [&](int n) {
    if (n != 1) return;
    Add(added, QStringLiteral("Z"), 1);
    theirs.FieldByName(QStringLiteral("Balance")).SetMoneyCount(4321);
    theirs.Post();
  };
  const TLockedCount count{QStringLiteral("SELECT COUNT(*) FROM acct WHERE Code >= ?"), {QStringLiteral("Y")}};
  TLockedWrite write(*db_, wait);
  QList<qint64> counts;
  qint64 statements = 0;
  write.Run(
      [&] {
        ASSERT_TRUE(t.FindKey({QStringLiteral("B")}));
        const int lock = write.Lock(t, count);
        EXPECT_EQ(lock, 0);
      },
      [&] {
        const qint64 before = db_->StatementCount();
        counts << write.LockedCount(0);
        write.Edit(t, 0);
        statements = db_->StatementCount() - before;
        EXPECT_EQ(t.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 4321);
        t.Cancel();
      });
  EXPECT_EQ(counts.value(counts.size() - 1), 1);
  EXPECT_EQ(wait.pauses, 1);
  EXPECT_EQ(statements, 0);
  EXPECT_EQ(CountNow(*db_, count), 1);
}

// Several records in one statement: all or none, and a local transaction's
// rollback removes them like records appended one by one.
TEST_P(TxnTest, RecordsAppendedTogetherAreWrittenAllOrNone) {
  Table t(*db_, QStringLiteral("acct"));
  t.Open();
  const auto append = [&](const QStringList& codes) {
    t.AppendRecords(static_cast<int>(codes.size()), [&](int i) {
      t.FieldByName(QStringLiteral("Code")).SetAsString(codes[i]);
      t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(i + 1);
    });
  };
  EXPECT_EQ(HB_DB_ERROR_CODE(append({QStringLiteral("X1"), QStringLiteral("A")})), kDbKeyViolation);
  EXPECT_EQ(t.State(), dsBrowse);
  EXPECT_EQ(Contents(*db_), QStringList({"A=100", "B=200", "C=300"}));
  db_->StartTransaction();
  append({QStringLiteral("X1"), QStringLiteral("X2"), QStringLiteral("X3")});
  EXPECT_EQ(t.FieldByName(QStringLiteral("Code")).AsString(), QStringLiteral("X3"));
  EXPECT_GT(t.FieldByName(QStringLiteral("Seq")).AsInteger(), 3);
  EXPECT_EQ(Contents(*db_), QStringList({"A=100", "B=200", "C=300", "X1=1", "X2=2", "X3=3"}));
  db_->Rollback();
  EXPECT_EQ(Contents(*db_), QStringList({"A=100", "B=200", "C=300"}));

  // Inside an atomic write the records go without a savepoint of their own
  // (one statement each on SQLite). A failure part way, caught by the
  // caller, leaves the write able only to roll back, on both backends,
  // unless a savepoint around the records took them back.
  {
    TAtomicWrite scope(*db_);
    const qint64 before = db_->StatementCount();
    append({QStringLiteral("Y1"), QStringLiteral("Y2")});
    if (db_->Backend() == TDbBackend::SQLite) {
      EXPECT_EQ(db_->StatementCount() - before, 2);
    }
    scope.Commit();
  }
  struct TCase {
    const char* name;
    bool inSavepoint;
    QStringList after;
  };
  const TCase cases[] = {
      {"caught", false, {"A=100", "B=200", "C=300", "Y1=1", "Y2=2"}},
      {"in a savepoint", true, {"A=100", "B=200", "C=300", "W=5", "Y1=1", "Y2=2"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    {
      TAtomicWrite scope(*db_);
      const auto failing = [&] { append({QStringLiteral("X1"), QStringLiteral("B"), QStringLiteral("X3")}); };
      if (c.inSavepoint) {
        EXPECT_EQ(HB_DB_ERROR_CODE(scope.Savepoint(failing)), kDbKeyViolation);
      } else {
        EXPECT_EQ(HB_DB_ERROR_CODE(failing()), kDbKeyViolation);
      }
      if (c.inSavepoint) {
        Add(t, QStringLiteral("W"), 5);
        scope.Commit();
      } else {
        EXPECT_THROW(scope.Commit(), EDBEngineError);
      }
    }
    EXPECT_EQ(Contents(*db_), c.after);
    if (c.inSavepoint) {
      ASSERT_TRUE(t.FindKey({QStringLiteral("W")}));
      t.Delete();
    }
  }
}

// Posts of an atomic write held back together: one statement on
// PostgreSQL, seen by reads inside the block, their row ids known once it
// ends, and a failure among them fails the whole write.
TEST_P(TxnTest, WritesPostedTogetherGoInOneStatementAndFailWithTheWrite) {
  auto other = OpenSession();
  Table t(*db_, QStringLiteral("acct"));
  Table u(*db_, QStringLiteral("acct"));
  t.Open();
  u.Open();
  const bool pg = db_->Backend() == TDbBackend::PostgreSQL;
  // An edit, an append and two records appended at once; the second round
  // uses the statements the first prepared.
  for (const QString& round : {QStringLiteral("1"), QStringLiteral("2")}) {
    TAtomicWrite scope(*db_);
    ASSERT_TRUE(t.FindKey({QStringLiteral("B")}));
    t.Edit();
    const qint64 before = db_->StatementCount();
    scope.Together([&] {
      t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(t.FieldByName(QStringLiteral("Balance")).AsMoneyCount() + 1);
      t.Post();
      Add(u, QStringLiteral("N") + round, 7);
      u.AppendRecords(2, [&](int i) {
        u.FieldByName(QStringLiteral("Code")).SetAsString(QStringLiteral("M%1-%2").arg(round).arg(i));
        u.FieldByName(QStringLiteral("Balance")).SetMoneyCount(i);
      });
      if (pg && round == QLatin1String("2")) {
        EXPECT_EQ(db_->StatementCount(), before) << "a post was sent inside the block";
      }
    });
    if (pg && round == QLatin1String("2")) {
      EXPECT_EQ(db_->StatementCount() - before, 1);
    }
    EXPECT_GT(u.FieldByName(QStringLiteral("Seq")).AsInteger(), 3);
    EXPECT_EQ(u.FieldByName(QStringLiteral("Code")).AsString(), QStringLiteral("M%1-1").arg(round));
    // Read inside the write: the rows held back went first.
    scope.Together([&] {
      Add(u, QStringLiteral("R") + round, 9);
      ASSERT_TRUE(t.FindKey({QStringLiteral("R") + round}));
      EXPECT_EQ(t.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 9);
    });
    // Nothing shows to others before the commit.
    EXPECT_EQ(Contents(*other).size(), round == QLatin1String("1") ? 3 : 7);
    scope.Commit();
  }
  EXPECT_EQ(Contents(*other), QStringList({"A=100", "B=202", "C=300", "M1-0=0", "M1-1=1", "M2-0=0", "M2-1=1", "N1=7",
                                           "N2=7", "R1=9", "R2=9"}));

  // A duplicate key among the writes held back fails the write, and so does
  // an exception inside the block, even when the caller goes on to commit.
  const std::vector<std::function<void(TAtomicWrite&)>> failures = {
      [&](TAtomicWrite& scope) {
        scope.Together([&] {
          ASSERT_TRUE(t.FindKey({QStringLiteral("C")}));
          t.Edit();
          t.FieldByName(QStringLiteral("Balance")).SetMoneyCount(1);
          t.Post();
          Add(u, QStringLiteral("A"), 1);
        });
      },
      [&](TAtomicWrite& scope) {
        try {
          scope.Together([&] {
            Add(u, QStringLiteral("Z"), 1);
            throw std::runtime_error("a step failed");
          });
        } catch (const std::runtime_error&) {
        }
      }};
  for (size_t k = 0; k < failures.size(); ++k) {
    SCOPED_TRACE(k);
    try {
      TAtomicWrite scope(*db_);
      failures[k](scope);
      scope.Commit();
      ADD_FAILURE() << "the write committed";
    } catch (const EDBEngineError&) {
    }
    if (u.State() != dsBrowse) u.Cancel();
    EXPECT_EQ(Contents(*other).mid(0, 3), QStringList({"A=100", "B=202", "C=300"}));
    EXPECT_EQ(Contents(*other).size(), 11);
  }

  // A cursor that posted and is gone before the writes go: they still go
  // (nothing is told to the cursor), and a duplicate among them still fails
  // the write.
  {
    TAtomicWrite scope(*db_);
    scope.Together([&] {
      Table gone(*db_, QStringLiteral("acct"));
      gone.Open();
      Add(gone, QStringLiteral("G"), 5);
    });
    scope.Commit();
  }
  EXPECT_TRUE(Contents(*other).contains(QStringLiteral("G=5")));
  try {
    TAtomicWrite scope(*db_);
    scope.Together([&] {
      Table gone(*db_, QStringLiteral("acct"));
      gone.Open();
      Add(gone, QStringLiteral("G"), 6);
    });
    scope.Commit();
    ADD_FAILURE() << "the write committed";
  } catch (const EDBEngineError&) {
  }
  EXPECT_EQ(Contents(*other).size(), 12);
}

// A session's connection is kept for the next session on the folder
// (PostgreSQL), without anything of the first session: its record locks
// end with it.
TEST_P(TxnTest, AnEndedSessionsConnectionServesTheNextWithoutItsLocks) {
  auto other = OpenSession();
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  const qint64 opened = DbConnectionsOpened();
  for (int round = 0; round < 3; ++round) {
    auto session = OpenSession();
    Table t(*session, QStringLiteral("acct"));
    t.Open();
    t.Edit();  // A, left in edit when the session ends
    EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Edit()), kDbRecordLocked);
  }
  theirs.Edit();
  theirs.Cancel();
  // Three sessions, one connection at most: the first round opens one, or
  // none when an earlier session of the process left a connection kept.
  if (GetParam() == TDbBackend::PostgreSQL) {
    EXPECT_LE(DbConnectionsOpened() - opened, 1);
  }
}

// A kept connection serves the next session on another folder too
// (PostgreSQL: the desktop's languages, data root and company at sign-on):
// each session meets its own folder's tables and its own read-only setting.
TEST_P(TxnTest, AKeptConnectionServesSessionsOnOtherFoldersEachWithItsOwn) {
  QTemporaryDir second(dir_.path() + QStringLiteral("-b-XXXXXX"));
  ASSERT_TRUE(second.isValid());
  {
    Database there(config_, second.path());
    there.CreateTable(Accounts());
    Table t(there, QStringLiteral("acct"));
    t.Open();
    Add(t, QStringLiteral("X"), 1);
  }
  TDbConfig reading = config_;
  reading.ReadOnly = true;
  const qint64 opened = DbConnectionsOpened();
  for (int round = 0; round < 3; ++round) {
    {
      Database there(config_, second.path());
      EXPECT_EQ(Contents(there), QStringList{QStringLiteral("X=1")});
    }
    {
      Database here(reading, dir_.path());
      EXPECT_EQ(Contents(here).size(), 3 + round);
      Query write(here, QStringLiteral("DELETE FROM acct"));
      EXPECT_NE(HB_DB_ERROR_CODE(write.ExecSql()), 0);
    }
    {
      Database here(config_, dir_.path());
      Table t(here, QStringLiteral("acct"));
      t.Open();
      Add(t, QStringLiteral("R%1").arg(round), round);
    }
  }
  EXPECT_EQ(Contents(*db_), (QStringList{"A=100", "B=200", "C=300", "R0=0", "R1=1", "R2=2"}));
  if (GetParam() == TDbBackend::PostgreSQL) {
    EXPECT_EQ(DbConnectionsOpened() - opened, 0);  // the one kept since the table was made
    DropTestSchema(config_, second.path());
  }
}

// A connection opened ahead (PostgreSQL) serves the next session that finds
// none kept: that session opens none of its own, reads its own folder and
// takes its own locks. One whose server cannot be reached is dropped: the
// session connects itself and says why.
TEST_P(TxnTest, AConnectionOpenedAheadServesTheNextSessionThatNeedsOne) {
  const bool pg = GetParam() == TDbBackend::PostgreSQL;
  DbDropKeptConnections();
  const qint64 opened = DbConnectionsOpened();
  PrepareConnections(config_, 1);
  {
    auto other = OpenSession();
    EXPECT_EQ(DbConnectionsOpened() - opened, 1);  // the one opened ahead on PostgreSQL, its own on SQLite
    EXPECT_EQ(Contents(*other), (QStringList{"A=100", "B=200", "C=300"}));
    Table theirs(*other, QStringLiteral("acct"));
    theirs.Open();
    theirs.Edit();
    Table mine(*db_, QStringLiteral("acct"));
    mine.Open();
    EXPECT_EQ(HB_DB_ERROR_CODE(mine.Edit()), kDbRecordLocked);
    theirs.Cancel();
    mine.Edit();
    mine.Cancel();
  }
  // Its connection is kept now: none is opened ahead for the next session.
  PrepareConnections(config_, 1);
  OpenSession();
  EXPECT_EQ(DbConnectionsOpened() - opened, pg ? 1 : 2);

  TDbConfig unreachable = config_;
  unreachable.PgPort = 1;
  PrepareConnections(unreachable, 1);
  EXPECT_EQ(HB_DB_ERROR_CODE((Database{unreachable, dir_.path()})), pg ? kDbConnectFailed : 0);
}

// A connection opened ahead for a folder (PostgreSQL) has read the
// folder's table definitions meanwhile: the session that takes it opens a
// table without reading its definition.
TEST_P(TxnTest, AConnectionOpenedAheadForAFolderHasReadItsTables) {
  if (GetParam() != TDbBackend::PostgreSQL) GTEST_SKIP() << "nothing is opened ahead on SQLite";
  const auto opening = [&](const QString& folder) {
    DbDropKeptConnections();
    const qint64 opened = DbConnectionsOpened();
    PrepareConnections(config_, 1, folder);
    Database session(config_, dir_.path());
    EXPECT_EQ(DbConnectionsOpened() - opened, 1) << "the one opened ahead";
    const qint64 sent = DbStatementsSent();
    Table t(session, QStringLiteral("acct"));
    t.Open();
    return DbStatementsSent() - sent;
  };
  EXPECT_LT(opening(dir_.path()), opening(QString()));
}

// A table that one session of the process changes is read again by the
// others that had read it: a session open meanwhile, the next session on a
// connection kept from an earlier one, the first session on a connection
// opened ahead for the folder.
TEST_P(TxnTest, ATableChangedByOneSessionIsReadAgainByTheOthers) {
  enum class TReader { OpenMeanwhile, KeptConnection, OpenedAhead };
  for (const TReader reader : {TReader::OpenMeanwhile, TReader::KeptConnection, TReader::OpenedAhead}) {
    SCOPED_TRACE(static_cast<int>(reader));
    DbDropKeptConnections();
    const QString field = QStringLiteral("Memo%1").arg(static_cast<int>(reader));
    const auto readsAcct = [](Database& db) {
      Table t(db, QStringLiteral("acct"));
      t.Open();
    };
    std::unique_ptr<Database> meanwhile;
    if (reader == TReader::OpenMeanwhile) {
      meanwhile = OpenSession();
      readsAcct(*meanwhile);
    } else if (reader == TReader::KeptConnection) {
      readsAcct(*OpenSession());
    } else {
      PrepareConnections(config_, 1, dir_.path());
    }
    db_->AddField(QStringLiteral("acct"), {field, TFieldType::Text, 20});
    std::unique_ptr<Database> later = meanwhile ? std::move(meanwhile) : OpenSession();
    Table t(*later, QStringLiteral("acct"));
    t.Open();
    ASSERT_NE(t.FindField(field), nullptr);
    ASSERT_TRUE(t.FindKey({QStringLiteral("B")}));
    t.Edit();
    t.FieldByName(field).SetAsString(QStringLiteral("noted"));
    t.Post();
    Table mine(*db_, QStringLiteral("acct"));
    mine.Open();
    ASSERT_TRUE(mine.FindKey({QStringLiteral("B")}));
    EXPECT_EQ(mine.FieldByName(field).AsString(), QStringLiteral("noted"));
  }
}

// A batch lock keeps every record of the table still for other sessions
// (Edit, Delete and a locked write meet a held record; the locked write
// waits and then lands) while they read freely and the holder goes on
// editing; the holder's own record lock outlives the batch lock.
TEST_P(TxnTest, ABatchLockHoldsEveryRecordOfTheTableForItsHolder) {
  auto other = OpenSession();
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  Table mine(*db_, QStringLiteral("acct"));
  mine.Open();
  ASSERT_TRUE(mine.FindKey({QStringLiteral("A")}));
  mine.Edit();
  ASSERT_TRUE(db_->TryLockBatch(QStringLiteral("acct")));
  EXPECT_FALSE(other->TryLockBatch(QStringLiteral("acct")));
  ASSERT_TRUE(theirs.FindKey({QStringLiteral("B")}));
  EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Edit()), kDbRecordLocked);
  EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Delete()), kDbRecordLocked);
  EXPECT_EQ(theirs.RecordCount(), 3);
  EXPECT_EQ(theirs.FieldByName(QStringLiteral("Balance")).AsMoneyCount(), 200);
  mine.FieldByName(QStringLiteral("Balance")).SetMoneyCount(110);
  mine.Post();
  ASSERT_TRUE(mine.FindKey({QStringLiteral("C")}));
  mine.Edit();
  // A locked write of the other session waits for the batch lock, then
  // writes.
  TTestWait wait;
  wait.onPause = [&](int) { db_->UnlockBatch(QStringLiteral("acct")); };
  TLockedWrite write(*other, wait);
  write.Run([&] { ASSERT_TRUE(theirs.FindKey({QStringLiteral("B")})); write.Lock(theirs); },
            [&] {
              theirs.Edit();
              theirs.FieldByName(QStringLiteral("Balance")).SetMoneyCount(210);
              theirs.Post();
            });
  EXPECT_GE(wait.pauses, 1);
  // The batch lock is gone; the record in edit is still held.
  ASSERT_TRUE(theirs.FindKey({QStringLiteral("C")}));
  EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Edit()), kDbRecordLocked);
  mine.Cancel();
  EXPECT_EQ(Contents(*other), (QStringList{QStringLiteral("A=110"), QStringLiteral("B=210"), QStringLiteral("C=300")}));
  ASSERT_TRUE(other->TryLockBatch(QStringLiteral("acct")));
  other->UnlockBatch(QStringLiteral("acct"));
}

// Batch locks wait while another session holds a record (and are then
// taken), give up everything on Cancel, and end with the local transaction
// they were taken in.
TEST_P(TxnTest, BatchLocksWaitForRecordsHeldElsewhereAndEndWithTheirTransaction) {
  db_->CreateTable(TTableDef{QStringLiteral("other"), {{QStringLiteral("Code"), TFieldType::Text, 10, true}}, {QStringLiteral("Code")}, {}});
  auto other = OpenSession();
  Table theirs(*other, QStringLiteral("acct"));
  theirs.Open();
  ASSERT_TRUE(theirs.FindKey({QStringLiteral("B")}));
  theirs.Edit();
  {
    TTestWait cancel;
    cancel.cancelAt = 2;
    EXPECT_THROW(TBatchLocks(*db_, {QStringLiteral("other"), QStringLiteral("acct")}, cancel), EAbandon);
    EXPECT_EQ(cancel.pauses, 2);
    // Nothing of the abandoned attempt is held.
    EXPECT_TRUE(other->TryLockBatch(QStringLiteral("other")));
    other->UnlockBatch(QStringLiteral("other"));
  }
  TTestWait wait;
  wait.onPause = [&](int) { theirs.Cancel(); };
  {
    TBatchLocks locks(*db_, {QStringLiteral("acct"), QStringLiteral("other")}, wait);
    EXPECT_EQ(wait.pauses, 1);
    EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Edit()), kDbRecordLocked);
    EXPECT_FALSE(other->TryLockBatch(QStringLiteral("other")));
  }
  theirs.Edit();
  theirs.Cancel();
  db_->StartTransaction();
  ASSERT_TRUE(db_->TryLockBatch(QStringLiteral("acct")));
  EXPECT_EQ(HB_DB_ERROR_CODE(theirs.Edit()), kDbRecordLocked);
  db_->Commit();
  theirs.Edit();
  theirs.Cancel();
}

// A set-based copy pairs fields by name: text cut to the target's width,
// the source's autoincrement into a plain number, a field the source lacks
// left blank, the target's own autoincrement numbered by the table; only
// the rows the condition selects; a pair of other kinds is refused with
// nothing written.
TEST_P(TxnTest, RowsCopiedByFieldNameTakeTheTargetsShapes) {
  db_->CreateTable(TTableDef{QStringLiteral("hist"),
                             {{QStringLiteral("Id"), TFieldType::Autoinc},
                              {QStringLiteral("Balance"), TFieldType::Money},
                              {QStringLiteral("Code"), TFieldType::Text, 1},
                              {QStringLiteral("Seq"), TFieldType::Long},
                              {QStringLiteral("Note"), TFieldType::Text, 4}},
                             {QStringLiteral("Id")},
                             {}});
  db_->CreateTable(TTableDef{QStringLiteral("wrong"), {{QStringLiteral("Balance"), TFieldType::Date}}, {}, {}});
  Table acct(*db_, QStringLiteral("acct"));
  acct.Open();
  Add(acct, QStringLiteral("DDD"), 400);
  EXPECT_EQ(CopyRowsByName(*db_, QStringLiteral("acct"), QStringLiteral("hist"), QStringLiteral("balance >= :least"),
                           {{QStringLiteral("least"), db_->Dialect().MoneyValue(200)}}),
            3);
  Table hist(*db_, QStringLiteral("hist"));
  hist.Open();
  QStringList rows;
  QList<qint64> ids;
  for (hist.First(); !hist.Eof(); hist.Next()) {
    ids << hist.FieldByName(QStringLiteral("Id")).AsInteger();
    rows << QStringList{hist.FieldByName(QStringLiteral("Code")).AsString(),
                        QString::number(hist.FieldByName(QStringLiteral("Balance")).AsMoneyCount()),
                        hist.FieldByName(QStringLiteral("Seq")).AsString(), hist.FieldByName(QStringLiteral("Note")).AsString()}
                .join(QLatin1Char('/'));
  }
  rows.sort();
  EXPECT_EQ(rows, (QStringList{QStringLiteral("B/200/2/"), QStringLiteral("C/300/3/"), QStringLiteral("D/400/4/")}));
  EXPECT_EQ(ids, (QList<qint64>{1, 2, 3}));
  EXPECT_EQ(HB_DB_ERROR_CODE(CopyRowsByName(*db_, QStringLiteral("acct"), QStringLiteral("wrong"), QString())), kDbInvalidRequest);
  Query count(*db_, QStringLiteral("SELECT COUNT(*) AS n FROM wrong"));
  count.Open();
  EXPECT_EQ(count.AsInteger(QStringLiteral("n")), 0);
}

// A set-based copy writes the rows in the order the source's rows were
// written, so a target that numbers its rows numbers them in that order;
// a timestamp goes into a date field as its date.
TEST_P(TxnTest, RowsCopiedInTheirWrittenOrderWithTimestampsAsDates) {
  db_->CreateTable(TTableDef{QStringLiteral("stamps"),
                             {{QStringLiteral("Code"), TFieldType::Text, 3}, {QStringLiteral("At"), TFieldType::Timestamp}},
                             {},
                             {}});
  db_->CreateTable(TTableDef{QStringLiteral("days"),
                             {{QStringLiteral("Id"), TFieldType::Autoinc},
                              {QStringLiteral("Code"), TFieldType::Text, 3},
                              {QStringLiteral("At"), TFieldType::Date}},
                             {QStringLiteral("Id")},
                             {}});
  Table stamps(*db_, QStringLiteral("stamps"));
  stamps.Open();
  const QList<std::pair<const char*, QDateTime>> written{{"ZZZ", QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59))},
                                                         {"AAA", QDateTime(QDate(2025, 12, 1), QTime(0, 0))},
                                                         {"MMM", QDateTime(QDate(2024, 2, 29), QTime(12, 30))}};
  for (const auto& [code, at] : written) {
    stamps.Append();
    stamps.FieldByName(QStringLiteral("Code")).SetAsString(QString::fromLatin1(code));
    stamps.FieldByName(QStringLiteral("At")).SetAsDateTime(at);
    stamps.Post();
  }
  EXPECT_EQ(CopyRowsByName(*db_, QStringLiteral("stamps"), QStringLiteral("days"), QString()), 3);
  Table days(*db_, QStringLiteral("days"));
  days.Open();
  QStringList rows;
  for (days.First(); !days.Eof(); days.Next())
    rows << days.FieldByName(QStringLiteral("Code")).AsString() + QLatin1Char(' ') +
                days.FieldByName(QStringLiteral("At")).AsDate().toString(Qt::ISODate);
  EXPECT_EQ(rows, (QStringList{QStringLiteral("ZZZ 2026-01-31"), QStringLiteral("AAA 2025-12-01"),
                               QStringLiteral("MMM 2024-02-29")}));
}

// A row id set keeps the rows chosen when it was taken: a record that
// matches later is not in it, and statements act on exactly its records.
TEST_P(TxnTest, ARowIdSetKeepsTheRowsChosenWhenItWasTaken) {
  Table acct(*db_, QStringLiteral("acct"));
  acct.Open();
  {
    const TRowIdSet chosen(*db_, QStringLiteral("acct"), QStringLiteral("balance >= :least"),
                           {{QStringLiteral("least"), db_->Dialect().MoneyValue(200)}});
    EXPECT_EQ(chosen.Count(), 2);
    Add(acct, QStringLiteral("D"), 400);
    TAtomicWrite write(*db_);
    Query remove(*db_, QStringLiteral("DELETE FROM acct WHERE ") + chosen.Condition());
    remove.ExecSql();
    EXPECT_EQ(remove.RowsAffected(), 2);
    write.Commit();
  }
  EXPECT_EQ(Contents(*db_), (QStringList{QStringLiteral("A=100"), QStringLiteral("D=400")}));
  EXPECT_EQ(TRowIdSet(*db_, QStringLiteral("acct"), QString()).Count(), 2);
}
