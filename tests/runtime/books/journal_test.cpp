// Journal numbers, posting lines under their headers, and two stations
// posting under one new header at once.

#include <QProcess>
#include <QThread>
#include <memory>
#include <vector>

#include "runtime/books/journal.h"
#include "runtime/link/linku.h"
#include "tests/runtime/books/books_fixture.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/test_support.h"

namespace {

Currency C(const char* amount) { return Currency::Parse(QLatin1String(amount)); }

TEST(JournalNumberTest, HomeCurrencyIsTheJournalAndForeignCurrencyCIsTenJPlusOnePlusC) {
  struct TCase {
    TJournal journal;
    int currency;
    int expected;
  };
  const TCase cases[] = {
      {TJournal::Sales, 0, 1},          {TJournal::Sales, 1, 12},         {TJournal::Sales, 4, 15},
      {TJournal::Receipts, 0, 2},       {TJournal::Receipts, 1, 22},      {TJournal::Receipts, 4, 25},
      {TJournal::Purchases, 0, 3},      {TJournal::Purchases, 1, 32},     {TJournal::Purchases, 2, 33},
      {TJournal::Purchases, 4, 35},     {TJournal::Disbursements, 0, 4},  {TJournal::Disbursements, 1, 42},
      {TJournal::Disbursements, 3, 44}, {TJournal::Disbursements, 4, 45},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(JournalNumber(c.journal, c.currency), c.expected) << static_cast<int>(c.journal) << "/" << c.currency;
  // Not a currency of the company: no journal.
  for (int currency : {-1, 5, 10}) EXPECT_THROW(JournalNumber(TJournal::Purchases, currency), Exception) << currency;
}

class JournalTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    CreateBooks(*db_);
    tjlh_ = std::make_unique<Table>(*db_, QStringLiteral("tjlh"));
    tjld_ = std::make_unique<Table>(*db_, QStringLiteral("tjld"));
    tjlh_->Open();
    tjld_->Open();
    LinkSection.UserName = QStringLiteral("ALICE");
  }

  void TearDown() override {
    tjlh_.reset();
    tjld_.reset();
    LinkSection = TLinkSection{};
    for (auto& p : peers_) {
      p->kill();
      p->waitForFinished(5000);
    }
    peers_.clear();
    DbTest::TearDown();
  }

  // Posts the lines as one document.
  void PostDocument(const std::vector<TJournalLine>& lines, TRetryWait* wait = nullptr) {
    TTestWait pause(2);
    TLockedWrite write(*db_, wait ? *wait : pause);
    const QList<TJournalLine> list(lines.begin(), lines.end());
    write.Run([&] { LockJournalHeaders(write, *tjlh_, list); },
              [&] { PostJournalLines(write, *tjlh_, *tjld_, list); });
  }

  struct THeader {
    int count = 0;  // headers of the table
    Currency debit, credit;
    QString memo, user;
    QDateTime stamp;
  };
  THeader Header(const QString& reference) {
    Table t(*db_, QStringLiteral("tjlh"));
    t.Open();
    THeader h;
    h.count = t.RecordCount();
    if (t.FindKey({4, 3, reference, QDate(2024, 3, 15)})) {
      h.debit = t.FieldByName(QStringLiteral("Tjlh_tot_debit")).AsCurrency();
      h.credit = t.FieldByName(QStringLiteral("Tjlh_tot_credit")).AsCurrency();
      h.memo = t.FieldByName(QStringLiteral("Tjlh_memo")).AsString();
      h.user = t.FieldByName(QStringLiteral("Tjlh_user")).AsString();
      h.stamp = t.FieldByName(QStringLiteral("Tjlh_stamp")).AsDateTime();
    }
    return h;
  }

  struct TLine {
    int account;
    Currency debit, credit;
    bool operator==(const TLine&) const = default;
  };
  // The lines of a header, through the index of the header's key.
  std::vector<TLine> Lines(const QString& reference) {
    Table t(*db_, QStringLiteral("tjld"));
    t.Open();
    t.SetIndexName(QStringLiteral("ByHeader"));
    t.SetRange({4, 3, reference, QDate(2024, 3, 15)}, {4, 3, reference, QDate(2024, 3, 15)});
    std::vector<TLine> lines;
    for (t.First(); !t.Eof(); t.Next())
      lines.push_back({t.FieldByName(QStringLiteral("Tjld_account")).AsInteger(),
                       t.FieldByName(QStringLiteral("Tjld_debit")).AsCurrency(),
                       t.FieldByName(QStringLiteral("Tjld_credit")).AsCurrency()});
    return lines;
  }

  // A document of `line` and its counterpart on account 1000, the other
  // side of the same amount.
  static std::vector<TJournalLine> Balanced(const TJournalLine& line) {
    TJournalLine counterpart = line;
    counterpart.Account = 1000;
    std::swap(counterpart.Debit, counterpart.Credit);
    return {line, counterpart};
  }

  int LineCount() {
    Table t(*db_, QStringLiteral("tjld"));
    t.Open();
    return t.RecordCount();
  }

  QProcess* StartPeer(const QString& user, const char* debit, const char* credit) {
    auto* p = new QProcess();
    peers_.emplace_back(p);
    p->setProgram(ProgramDir() + QStringLiteral("/books_test_peer"));
    p->setArguments({GetParam() == TDbBackend::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite"), dir_.path(), user,
                     QLatin1String(debit), QLatin1String(credit)});
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start();
    return p;
  }

  // Writes a line to the peer's input at once (QProcess writes when the
  // event loop runs).
  static void Send(QProcess* p, const char* word) {
    p->write(QByteArray(word) + '\n');
    ASSERT_TRUE(p->waitForBytesWritten(30000));
  }

  // Waits until the peer has printed `word`; false when it ended first.
  static bool WaitFor(QProcess* p, const QByteArray& word, QByteArray& out) {
    while (!out.contains(word)) {
      if (p->state() == QProcess::NotRunning && p->bytesAvailable() == 0) return false;
      if (p->bytesAvailable() == 0 && !p->waitForReadyRead(30000)) {
        out += p->readAllStandardOutput();
        return out.contains(word);
      }
      out += p->readAllStandardOutput();
    }
    return true;
  }

  std::unique_ptr<Table> tjlh_, tjld_;
  std::vector<std::unique_ptr<QProcess>> peers_;
};
HB_DB_TEST_SUITE(JournalTest);

TEST_P(JournalTest, LinesOfOneDocumentShareOneHeaderWhoseTotalsAreTheirSums) {
  PostDocument({SampleLine(QStringLiteral("INV-1"), C("100.25"), C("0")),
                SampleLine(QStringLiteral("INV-1"), C("0"), C("25.0000")),
                SampleLine(QStringLiteral("INV-1"), C("0"), C("75.25"))});
  const THeader h = Header(QStringLiteral("INV-1"));
  EXPECT_EQ(h.count, 1);
  EXPECT_EQ(h.debit, C("100.25"));
  EXPECT_EQ(h.credit, C("100.25"));
  EXPECT_EQ(h.memo, QStringLiteral("Supplier A"));
  EXPECT_EQ(h.user, QStringLiteral("ALICE"));
  // A credit line writes its debit as 0, and the other way round.
  EXPECT_EQ(Lines(QStringLiteral("INV-1")),
            (std::vector<TLine>{{2100, C("100.25"), C("0")}, {2100, C("0"), C("25")}, {2100, C("0"), C("75.25")}}));
  // The line copies the header's key.
  Table t(*db_, QStringLiteral("tjld"));
  t.Open();
  EXPECT_EQ(t.FieldByName(QStringLiteral("Tjld_reference")).AsString(), QStringLiteral("INV-1"));
  EXPECT_EQ(t.FieldByName(QStringLiteral("Tjld_date")).AsDate(), QDate(2024, 3, 15));
  EXPECT_EQ(t.FieldByName(QStringLiteral("Tjld_description")).AsString(), QStringLiteral("Line of INV-1"));
}

TEST_P(JournalTest, ASecondDocumentUnderTheSameKeyAddsToTheHeaderAndKeepsItsMemoUserAndStamp) {
  PostDocument(Balanced(SampleLine(QStringLiteral("INV-1"), C("10"), C("0"))));
  const THeader first = Header(QStringLiteral("INV-1"));
  QThread::msleep(30);  // a later stamp, were it rewritten
  LinkSection.UserName = QStringLiteral("BOB");
  TJournalLine other = SampleLine(QStringLiteral("INV-1"), C("0"), C("4.5"));
  other.Memo = QStringLiteral("Supplier B");
  PostDocument({other, SampleLine(QStringLiteral("INV-1"), C("2"), C("0")), SampleLine(QStringLiteral("INV-1"), C("2.5"), C("0"))});
  const THeader h = Header(QStringLiteral("INV-1"));
  EXPECT_EQ(h.count, 1);
  EXPECT_EQ(h.debit, C("14.5"));
  EXPECT_EQ(h.credit, C("14.5"));
  EXPECT_EQ(h.memo, QStringLiteral("Supplier A"));
  EXPECT_EQ(h.user, QStringLiteral("ALICE"));
  EXPECT_EQ(h.stamp, first.stamp);
  EXPECT_EQ(Lines(QStringLiteral("INV-1")).size(), 5u);
  // Another reference, date, journal or period is another header.
  TJournalLine otherDate = SampleLine(QStringLiteral("INV-1"), C("1"), C("0"));
  otherDate.Date = QDate(2024, 3, 16);
  TJournalLine otherJournal = SampleLine(QStringLiteral("INV-1"), C("1"), C("0"));
  otherJournal.Journal = 33;
  TJournalLine otherPeriod = SampleLine(QStringLiteral("INV-1"), C("1"), C("0"));
  otherPeriod.Period = 5;
  for (const TJournalLine& line : {SampleLine(QStringLiteral("INV-2"), C("1"), C("0")), otherDate, otherJournal, otherPeriod})
    PostDocument(Balanced(line));
  EXPECT_EQ(Header(QStringLiteral("INV-1")).count, 5);
  EXPECT_EQ(Header(QStringLiteral("INV-1")).debit, C("14.5"));
}

// The journal writer takes whole documents only: one whose debits and
// credits differ is refused, naming it, and writes nothing, under a new
// header or one that exists. A document balanced over two headers passes.
TEST_P(JournalTest, ADocumentWhoseDebitsAndCreditsDifferIsRefusedAndWritesNothing) {
  PostDocument(Balanced(SampleLine(QStringLiteral("INV-1"), C("10"), C("0"))));
  struct Case {
    const char* what;
    std::vector<TJournalLine> lines;
    QString document;
  };
  TJournalLine cut = SampleLine(QStringLiteral("INV-2"), C("0"), C("99.9999"));
  cut.Account = 1000;
  const std::vector<Case> cases = {
      {"one line", {SampleLine(QStringLiteral("INV-2"), C("100"), C("0"))}, QStringLiteral("INV-2")},
      {"off by 0.0001", {SampleLine(QStringLiteral("INV-2"), C("100"), C("0")), cut}, QStringLiteral("INV-2")},
      {"under a header that exists", {SampleLine(QStringLiteral("INV-1"), C("0"), C("3"))}, QStringLiteral("INV-1")},
      {"over two headers",
       {SampleLine(QStringLiteral("INV-1"), C("5"), C("0")), SampleLine(QStringLiteral("INV-3"), C("0"), C("4"))},
       QStringLiteral("INV-1, INV-3")},
  };
  for (const Case& c : cases) {
    try {
      PostDocument(c.lines);
      ADD_FAILURE() << c.what << ": posted";
    } catch (const EJournalUnbalanced& e) {
      EXPECT_EQ(e.Document, c.document) << c.what;
      EXPECT_TRUE(e.Message().contains(c.document)) << c.what;
    }
    EXPECT_EQ(Header(QStringLiteral("INV-1")).count, 1) << c.what;
    EXPECT_EQ(Header(QStringLiteral("INV-1")).debit, C("10")) << c.what;
    EXPECT_EQ(LineCount(), 2) << c.what;
    EXPECT_EQ(tjlh_->State(), dsBrowse);
    EXPECT_EQ(tjld_->State(), dsBrowse);
  }
  PostDocument({SampleLine(QStringLiteral("INV-1"), C("5"), C("0")), SampleLine(QStringLiteral("INV-3"), C("0"), C("5"))});
  EXPECT_EQ(LineCount(), 4);
}

TEST_P(JournalTest, ALineWithBothAmountsOrWithoutADateIsRefusedAndTheDocumentWritesNothing) {
  TJournalLine noDate = SampleLine(QStringLiteral("INV-1"), C("5"), C("0"));
  noDate.Date = QDate();
  for (const TJournalLine& bad : {SampleLine(QStringLiteral("INV-1"), C("5"), C("5")), noDate}) {
    EXPECT_THROW(PostDocument({SampleLine(QStringLiteral("INV-1"), C("5"), C("0")), bad}), Exception);
    EXPECT_EQ(Header(QStringLiteral("INV-1")).count, 0);
    EXPECT_EQ(LineCount(), 0);
    EXPECT_EQ(tjlh_->State(), dsBrowse);
    EXPECT_EQ(tjld_->State(), dsBrowse);
  }
}

TEST_P(JournalTest, APostThatFailsOnceIsPostedOnceMoreAndLeavesOneHeader) {
  TAtomicWrite scope(*db_);
  Table other(*db_, QStringLiteral("tjlh"));
  other.Open();
  for (Table* t : {tjlh_.get(), &other}) {
    t->Append();
    t->FieldByName(QStringLiteral("Tjlh_period")).SetAsInteger(4);
    t->FieldByName(QStringLiteral("Tjlh_journal")).SetAsInteger(3);
    t->FieldByName(QStringLiteral("Tjlh_reference")).SetAsString(QStringLiteral("INV-1"));
    t->FieldByName(QStringLiteral("Tjlh_date")).SetAsDate(QDate(2024, 3, 15));
  }
  // The first try writes the header and then fails: what it wrote is undone
  // before the second try, which would otherwise meet a duplicate key.
  int tries = 0;
  PostOnceMore(scope, [&] {
    if (++tries == 1) {
      other.Post();
      throw Exception(QStringLiteral("the write failed"));
    }
    tjlh_->Post();
  });
  scope.Commit();
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(Header(QStringLiteral("INV-1")).count, 1);
  // A second failure goes on to the caller.
  TAtomicWrite again(*db_);
  tries = 0;
  EXPECT_THROW(PostOnceMore(again, [&] {
                 ++tries;
                 throw Exception(QStringLiteral("the write failed"));
               }),
               Exception);
  EXPECT_EQ(tries, 2);
}

// A header held by another station (outside any write of its own) is waited
// for outside the posting's write, and added to once it is free; the holder
// never needs the database to let it go.
TEST_P(JournalTest, AHeaderHeldByAnotherStationIsAddedToOnceItIsFree) {
  PostDocument(Balanced(SampleLine(QStringLiteral("INV-1"), C("10"), C("0"))));
  auto station = OpenSession();
  Table held(*station, QStringLiteral("tjlh"));
  held.Open();
  held.Edit();
  TTestWait wait;
  wait.onPause = [&](int n) {
    // Inside the wait no write of the posting is open: the holder's own
    // write goes through.
    if (n == 2) {
      held.FieldByName(QStringLiteral("Tjlh_type")).SetAsString(QStringLiteral("X"));
      held.Post();
    }
  };
  PostDocument(Balanced(SampleLine(QStringLiteral("INV-1"), C("3"), C("0"))), &wait);
  EXPECT_EQ(wait.pauses, 2);
  EXPECT_EQ(Header(QStringLiteral("INV-1")).debit, C("13"));
  EXPECT_EQ(LineCount(), 4);
}

// Station A appends the new header and has not committed when station B
// looks for it: B does not find it, its append meets A's header once A
// commits, and B adds to it instead.
TEST_P(JournalTest, TwoStationsPostingUnderOneNewHeaderGetOneHeaderWithBothLinesAndTotals) {
  QProcess* a = StartPeer(QStringLiteral("ANNA"), "120.10", "0");
  QProcess* b = StartPeer(QStringLiteral("BERT"), "0", "45.05");
  QByteArray outA, outB;
  ASSERT_TRUE(WaitFor(a, "ready", outA)) << a->readAllStandardError().toStdString();
  ASSERT_TRUE(WaitFor(b, "ready", outB)) << b->readAllStandardError().toStdString();
  Send(a, "go");
  ASSERT_TRUE(WaitFor(a, "posted", outA)) << a->readAllStandardError().toStdString();
  Send(b, "go");
  // B is now waiting for A's write (the header's key on PostgreSQL, the
  // database on SQLite).
  QThread::msleep(300);
  Send(a, "commit");
  ASSERT_TRUE(WaitFor(a, "done", outA)) << a->readAllStandardError().toStdString();
  ASSERT_TRUE(WaitFor(b, "posted", outB)) << b->readAllStandardError().toStdString();
  Send(b, "commit");
  ASSERT_TRUE(WaitFor(b, "done", outB)) << b->readAllStandardError().toStdString();
  for (QProcess* p : {a, b}) {
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
  }
  const THeader h = Header(QStringLiteral("INV-1"));
  EXPECT_EQ(h.count, 1);
  EXPECT_EQ(h.debit, C("165.15"));
  EXPECT_EQ(h.credit, C("165.15"));
  EXPECT_EQ(h.user, QStringLiteral("ANNA"));
  EXPECT_EQ(Lines(QStringLiteral("INV-1")), (std::vector<TLine>{{2100, C("120.10"), C("0")},
                                                                {1000, C("0"), C("120.10")},
                                                                {2100, C("0"), C("45.05")},
                                                                {1000, C("45.05"), C("0")}}));
}

// Two stations post documents whose lines touch the same two headers in
// opposite orders, many rounds at once: neither ever waits on the other for
// long, and both headers end with every line's amount.
TEST_P(JournalTest, DocumentsTouchingTwoHeadersInOppositeOrdersNeverWaitOnEachOther) {
  constexpr int kRounds = 40;
  std::vector<QProcess*> stations;
  for (const auto& [first, second] : {std::pair{"X-1", "X-2"}, std::pair{"X-2", "X-1"}}) {
    auto* p = new QProcess();
    peers_.emplace_back(p);
    p->setProgram(ProgramDir() + QStringLiteral("/books_test_peer"));
    p->setArguments({GetParam() == TDbBackend::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite"), dir_.path(),
                     QStringLiteral("cross"), QLatin1String(first), QLatin1String(second), QString::number(kRounds)});
    p->start();
    stations.push_back(p);
  }
  QByteArray out[2];
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(WaitFor(stations[i], "ready", out[i])) << stations[i]->readAllStandardError().toStdString();
  for (QProcess* p : stations) Send(p, "go");
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(stations[i]->waitForFinished(60000));
    EXPECT_EQ(stations[i]->exitCode(), 0) << stations[i]->readAllStandardError().toStdString();
    const QByteArray tail = out[i] + stations[i]->readAllStandardOutput();
    const qsizetype at = tail.indexOf("longest ");
    ASSERT_GE(at, 0) << tail.toStdString();
    EXPECT_LT(tail.mid(at + 8).trimmed().toInt(), 3000);
  }
  for (const char* reference : {"X-1", "X-2"}) {
    const THeader h = Header(QLatin1String(reference));
    EXPECT_EQ(h.debit, Currency::FromCount(kRounds * 10000)) << reference;
    EXPECT_EQ(h.credit, Currency::FromCount(kRounds * 10000)) << reference;
  }
  EXPECT_EQ(LineCount(), 4 * kRounds);
}

}  // namespace
