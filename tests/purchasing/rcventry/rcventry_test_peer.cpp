// A station of the concurrent receipt tests, started by test_rcventry:
//   rcventry_test_peer sqlite|pg ROOT COMPANY SESSION PREFIX COUNT QTY PRICE
// prints "ready"; once a line arrives posts COUNT receipts of ACME into
// store 1, slips PREFIX1 .. PREFIXCOUNT (PREFIX alone when COUNT is 1), each
// of QTY units of L01/P1 at PRICE; prints "posted N", or "refused L" at the
// first receipt refused with message line L.

#include <cstdio>

#include "purchasing/rcventry/receipt_entry.h"
#include "runtime/db/database.h"
#include "runtime/settings/currency.h"
#include "tests/runtime/db/db_test_config.h"

int main(int argc, char** argv) {
  return TestPeerMain(argc, argv, 8, "rcventry_test_peer sqlite|pg ROOT COMPANY SESSION PREFIX COUNT QTY PRICE",
                      [](const QStringList& args) {
    const TDbConfig config = TestConfig(args[1]);
    Database company(config, args[3]), noLock(config, args[3]), root(config, args[2]);
    TReceiptEntry entry({company, noLock, root}, {args[4].toInt(), QStringLiteral("Ann"), 1});
    entry.Open();
    SetRates(1.0, 1.0, 1.0, 1.0, 1.0);
    const int count = args[6].toInt();
    // The receipts are made before the stations start, so that both meet
    // at the posting.
    QList<TReceiptDocument> docs;
    for (int i = 1; i <= count; ++i) {
      entry.NewReceipt();
      entry.TakeSupplier(QStringLiteral("ACME"));
      entry.TakeOrder(QString());
      entry.EnterSlip();
      entry.ChooseStore(1);
      entry.LeaveSlip(count == 1 ? args[5] : args[5] + QString::number(i));
      entry.AppendLine();
      entry.SetLineField(QStringLiteral("Cfrdet_line_code"), QStringLiteral("L01"));
      entry.SetLineField(QStringLiteral("Cfrdet_item_code"), QStringLiteral("P1"));
      entry.SetLineField(QStringLiteral("Cfrdet_qty_received"), args[7].toDouble());
      entry.SetLineField(QStringLiteral("Cfrdet_price"), args[8].toDouble());
      entry.PostLine();
      docs << entry.Document();
    }
    PeerSay("ready");
    if (!PeerWaitForLine()) return 1;
    TTestWait wait(1);
    int posted = 0;
    for (const TReceiptDocument& doc : docs) {
      try {
        entry.Poster().Post(doc, wait);
        ++posted;
      } catch (const EReceiptRefused& e) {
        PeerSay(QByteArray("refused ") + QByteArray::number(e.Check));
        return 0;
      }
    }
    PeerSay(QByteArray("posted ") + QByteArray::number(posted));
    return 0;
  });
}
