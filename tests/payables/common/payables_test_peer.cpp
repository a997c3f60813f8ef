// The other stations of the concurrent posting tests, started by
// test_payables:
//   payables_test_peer sqlite|pg FOLDER INVOICE AMOUNT
//       prints "ready", posts the sample purchase of ACME (the sample sale
//       of BOWEN when HB_TEST_LEDGER is "Receivables") once a line
//       arrives on its input, and prints "posted" or "refused";
//   payables_test_peer sqlite|pg FOLDER wait INVOICE AMOUNT
//       the same, printing "waiting" when it first has to wait;
//   payables_test_peer sqlite|pg FOLDER batch SUPPLIER PREFIX COUNT
//       prints "ready", and once a line arrives posts COUNT purchases of
//       SUPPLIER (invoices PREFIX-1 ..., amounts 1.01, 2.02, ...), printing
//       "posted AMOUNT" or "refused" for each, then "longest MS": the
//       longest time one posting took;
//   payables_test_peer sqlite|pg FOLDER stall INVOICE
//       posts the sample purchase of ACME, prints "inside" in the middle of
//       its write and stays there until it is killed;
//   payables_test_peer sqlite|pg FOLDER hold INVOICE
//       posts the sample purchase of ACME, prints "inside" in the middle of
//       its write and finishes it once a line arrives, printing "posted";
//   payables_test_peer sqlite|pg FOLDER edit SUPPLIER NAME
//       through the supplier maintenance: prints "ready", and once a line
//       arrives edits SUPPLIER (printing "waiting" when it has to wait for
//       the record, then "editing"), gives it the name NAME and posts,
//       printing "posted";
//   payables_test_peer sqlite|pg FOLDER pay SESSION REFERENCE INVOICE AMOUNT
//       in the work tables of session SESSION, pays AMOUNT on ACME's
//       invoice INVOICE (payables debited, bank 1000 credited), prints
//       "ready", posts the disbursement REFERENCE once a line arrives and
//       prints "posted", or "refused SUBJECT" (what the refusal names).
//   payables_test_peer sqlite|pg FOLDER receive SESSION REFERENCE INVOICE AMOUNT
//       the same for a receipt of AMOUNT on BOWEN's invoice INVOICE
//       (receivables credited, bank 1000 debited) dated 2024-02-09.
//   payables_test_peer sqlite|pg FOLDER cheque SESSION SUPPLIER INVOICE AMOUNT
//       through the cheque editor of session SESSION: starts a new cheque
//       of SUPPLIER paying AMOUNT on INVOICE, prints "ready", stores it once
//       a line arrives and prints "stored NUMBER" or "refused LINE";
//   payables_test_peer sqlite|pg FOLDER hold-cheque SESSION NUMBER
//       through the cheque editor: puts cheque NUMBER into edit, prints
//       "editing", cancels the edit once a line arrives and prints
//       "cancelled".

#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

#include "ledger/payment_posting.h"
#include "payables/common/payables_profile.h"
#include "receivables/common/receivables_profile.h"
#include "runtime/db/database.h"
#include "runtime/link/linku.h"
#include "tests/ledger/ledger_cases.h"
#include "tests/payables/common/cheque_edit_fixture.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/runtime/db/db_test_config.h"

namespace {



// A payment to ACME (payables) or a receipt from BOWEN (receivables).
int Pay(Database& db, const QStringList& args, TRetryWait& wait, bool receipt) {
  const Currency amount = Currency::Parse(args.value(3));
  const TPaymentProfile& profile = receipt ? ReceivablesPaymentProfile() : PayablesPaymentProfile();
  const QString party = receipt ? QStringLiteral("BOWEN") : QStringLiteral("ACME");
  TPaymentWork work(db, profile, args.value(0).toInt());
  work.FillOpenDocuments(party);
  Table& docs = work.OpenDocuments();
  if (!docs.FindKey({args.value(2)})) return 1;
  docs.Edit();
  docs.FieldByName(QStringLiteral("Car_Payment")).SetAsCurrency(amount);
  docs.Post();
  work.AddLine(receipt ? 1200 : 2100, QStringLiteral("Control"), receipt ? Currency() : amount, receipt ? amount : Currency());
  work.AddLine(1000, QStringLiteral("Bank"), receipt ? amount : Currency(), receipt ? Currency() : amount);
  TPaymentPosting posting(db, profile);
  TPaymentDocument doc;
  doc.PartyCode = party;
  doc.Reference = args.value(1);
  doc.Date = receipt ? QDate(2024, 2, 9) : QDate(2024, 3, 20);
  doc.Period = 4;
  PeerSay("ready");
  if (!PeerWaitForLine()) return 1;
  try {
    posting.Post(doc, work, wait);
    PeerSay("posted");
  } catch (const EPaymentRefused& e) {
    PeerSay("refused " + e.Check.Subject.toUtf8());
  }
  return 0;
}

int EditSupplier(Database& db, const QStringList& args) {
  TTestWait wait(10);
  wait.onPause = [](int pause) {
    if (pause == 1) PeerSay("waiting");
  };
  TSupplierMaintSession maint(db, wait);
  if (!maint.engine->GoToCode(args.value(0))) return 1;
  PeerSay("ready");
  if (!PeerWaitForLine() || maint.engine->Navigate(nbEdit).Refused) return 1;
  PeerSay("editing");
  maint.sup.FieldByName(QStringLiteral("Sup_name")).SetAsString(args.value(1));
  if (maint.engine->Navigate(nbPost).Refused) return 1;
  PeerSay("posted");
  return 0;
}

// A cheque stored, or held in edit, by another station.
int Cheque(Database& db, const QString& mode, const QStringList& args, TRetryWait& wait) {
  TChequeEditSession session(db, args.value(0).toInt(), wait);
  TChequeEditor& e = *session.editor;
  if (mode == QLatin1String("hold-cheque")) {
    for (e.First(); e.Header().FieldByName(QStringLiteral("Apchqh_seq")).AsInteger() != args.value(1).toInt();)
      if (e.Next().Refused || e.Header().Eof()) return 1;
    if (e.Edit().Refused) return 1;
    PeerSay("editing");
    if (!PeerWaitForLine()) return 1;
    e.Cancel();
    PeerSay("cancelled");
    return 0;
  }
  e.Insert();
  e.Header().FieldByName(QStringLiteral("Apchqh_fou")).SetAsString(args.value(1));
  e.SupplierExit(QString());
  e.NewLine();
  e.SetLineInvoice(args.value(2));
  e.SetLineAmount(Currency::Parse(args.value(3)));
  if (e.PostLine().Refused) return 1;
  PeerSay("ready");
  if (!PeerWaitForLine()) return 1;
  const TChequeOutcome o = e.Store();
  PeerSay(o.Refused ? "refused " + QByteArray::number(o.Line)
                    : "stored " + QByteArray::number(e.Header().FieldByName(QStringLiteral("Apchqh_seq")).AsInteger()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return TestPeerMain(argc, argv, 4, "payables_test_peer sqlite|pg FOLDER [wait] INVOICE AMOUNT | batch SUPPLIER PREFIX COUNT | stall INVOICE"
                         " | hold INVOICE | edit SUPPLIER NAME | pay|receive SESSION REFERENCE INVOICE AMOUNT"
                         " | cheque SESSION SUPPLIER INVOICE AMOUNT | hold-cheque SESSION NUMBER", [](const QStringList& args) {
    Database db(TestConfig(args[1]), args[2]);
    LinkSection.UserName = QStringLiteral("peer");
    TTestWait wait(2);
    if (args[3] == QLatin1String("pay") || args[3] == QLatin1String("receive"))
      return Pay(db, args.mid(4), wait, args[3] == QLatin1String("receive"));
    if (args[3] == QLatin1String("edit")) return EditSupplier(db, args.mid(4));
    if (args[3] == QLatin1String("cheque") || args[3] == QLatin1String("hold-cheque"))
      return Cheque(db, args[3], args.mid(4), wait);
    const TLedgerCase& ledger = LedgerCaseNamed(qEnvironmentVariable("HB_TEST_LEDGER"));
    TEntryPosting posting(db, ledger.Profile);
    if (args[3] == QLatin1String("hold")) {
      posting.SetMidPostingHook([] {
        PeerSay("inside");
        PeerWaitForLine();
      });
      posting.Post(ledger.Sample(args[4], Currency::Parse(QStringLiteral("10"))), wait);
      PeerSay("posted");
      return 0;
    }
    if (args[3] == QLatin1String("stall")) {
      posting.SetMidPostingHook([] {
        PeerSay("inside");
        QThread::sleep(60);  // the test kills this process long before
      });
      posting.Post(ledger.Sample(args[4], Currency::Parse(QStringLiteral("10"))), wait);
      return 1;
    }
    PeerSay("ready");
    if (!PeerWaitForLine()) return 1;
    if (args[3] == QLatin1String("wait")) {
      wait.onPause = [](int pause) {
        if (pause == 1) PeerSay("waiting");
      };
      posting.Post(ledger.Sample(args[4], Currency::Parse(args.value(5))), wait);
      PeerSay("posted");
      return 0;
    }
    if (args[3] == QLatin1String("batch")) {
      const int count = args.value(6).toInt();
      qint64 longest = 0;
      for (int i = 1; i <= count; ++i) {
        const Currency amount = Currency::FromCount(i * 10100);
        TEntryDocument doc = ledger.Sample(QStringLiteral("%1-%2").arg(args[5]).arg(i), amount);
        doc.PartyCode = args[4];
        QElapsedTimer timer;
        timer.start();
        try {
          posting.Post(doc, wait);
          PeerSay("posted " + amount.ToString().toLatin1());
        } catch (const EEntryRefused&) {
          PeerSay("refused");
        }
        longest = std::max(longest, timer.elapsed());
      }
      PeerSay("longest " + QByteArray::number(longest));
      return 0;
    }
    try {
      posting.Post(ledger.Sample(args[3], Currency::Parse(args[4])), wait);
      PeerSay("posted");
    } catch (const EEntryRefused&) {
      PeerSay("refused");
    }
    return 0;
  });
}
