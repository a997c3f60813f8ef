/*
 * Builds one client's invoices (current and archived), statement rows, sales entries and receipts,
 * then times three things. First, 1,000 reprint dispatches through TReprintLinks against the same
 * lookups written as prepared key queries. Second, one reprint's lookups plus the layout of its
 * first page for three kinds of row. Third, the export to PDF of invoices of 100 and 1,000 lines,
 * with time and peak memory. The generated references are chosen so that each statement row's kind
 * has a matching document, except the rows meant to have none. Documents are written before the
 * statement rows are built and dispatched.
 */
#include "bench/inquiry/client_reprint_bench.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "bench/inquiry/client_inquiry_bench.h"
#include "bench/posting/client_gen.h"
#include "ledger/reprints.h"
#include "receivables/common/client_inquiry.h"
#include "receivables/common/invoicing_tables.h"
#include "receivables/custinquiry/custinquiry_reprints.h"
#include "runtime/db/database.h"
#include "runtime/db/database.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/report/report.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_render.h"

namespace {

// Invoices 0..4999 go to the current tables and 5000..9999 to the archived ones.
constexpr int kInvoices = 10000;
constexpr int kLinesPerInvoice = 5;
constexpr int kEntries = 1000;
constexpr int kReceipts = 1000;
constexpr int kNothing = 1000;
constexpr int kDispatches = 1000;
const QDate kDate(2026, 3, 2);

// InvoiceNumber(12) gives "F0000012".
QString InvoiceNumber(int i) { return QStringLiteral("F%1").arg(i, 7, 10, QLatin1Char('0')); }

// Peak resident memory of the process so far, in MB.
double PeakMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return 0;
}

void Set(Table& t, const QString& field, const QVariant& v) { t.FieldByName(field).SetValue(v); }

// An invoice's header and `lines` lines in the current or archived tables.
void AddInvoices(Database& db, bool archived, int first, int count, int lines, const QString& client) {
  // The prefixes are the tables' field-name prefixes, so the same code fills current or archived
  // tables.
  const QString h = archived ? QStringLiteral("Fahdra_") : QStringLiteral("Fahdr_");
  const QString d = archived ? QStringLiteral("Fadeta_") : QStringLiteral("Fadet_");
  TAtomicWrite write(db);
  Table hdr(db, archived ? QStringLiteral("fahdra") : QStringLiteral("fahdr"));
  hdr.Open();
  hdr.AppendRecords(count, [&](int i) {
    Set(hdr, h + QStringLiteral("doc"), QStringLiteral("1"));
    Set(hdr, h + QStringLiteral("invoice"), InvoiceNumber(first + i));
    Set(hdr, h + QStringLiteral("client"), client);
    hdr.FieldByName(h + QStringLiteral("date")).SetAsDate(kDate);
    Set(hdr, h + QStringLiteral("slsm"), QStringLiteral("R1"));
    hdr.FieldByName(h + QStringLiteral("pmt1")).SetAsCurrency(Currency::FromCount(500000));
  });
  Table det(db, archived ? QStringLiteral("fadeta") : QStringLiteral("fadet"));
  det.Open();
  // Detail row i belongs to invoice first + i / lines. With 5 lines, rows 0..4 go to `first` and
  // row 5 goes to first+1. Products cycle P0..P96.
  det.AppendRecords(count * lines, [&](int i) {
    Set(det, d + QStringLiteral("doc"), QStringLiteral("1"));
    Set(det, d + QStringLiteral("invoice"), InvoiceNumber(first + i / lines));
    Set(det, d + QStringLiteral("line_code"), QStringLiteral("GAS"));
    Set(det, d + QStringLiteral("item_code"), QStringLiteral("P%1").arg(i % 97));
    Set(det, d + QStringLiteral("desc"), QStringLiteral("Product %1 of the generated company").arg(i % 97));
    det.FieldByName(d + QStringLiteral("qty_order")).SetAsFloat(2);
    det.FieldByName(d + QStringLiteral("qty_ship")).SetAsFloat(2);
    det.FieldByName(d + QStringLiteral("price")).SetAsFloat(12.5);
    det.FieldByName(d + QStringLiteral("total")).SetAsCurrency(Currency::FromCount(250000));
    det.FieldByName(d + QStringLiteral("cost")).SetAsCurrency(Currency::FromCount(150000 + (i % 7) * 1000));
    det.FieldByName(d + QStringLiteral("tax1")).SetAsCurrency(Currency::FromCount(12500));
    det.FieldByName(d + QStringLiteral("tax2")).SetAsCurrency(Currency::FromCount(17500));
  });
  write.Commit();
}

// The statement rows of the client and the documents behind them: the
// invoices' sales (type 1), sales entries (debit notes with their arori
// entry), receipts (type 2 with their crorihdr and croridet) and rows with
// nothing behind them.
void AddDocuments(Database& db, const QString& client) {
  AddInvoices(db, false, 0, kInvoices / 2, kLinesPerInvoice, client);
  AddInvoices(db, true, kInvoices / 2, kInvoices / 2, kLinesPerInvoice, client);
  TAtomicWrite write(db);
  Table car(db, QStringLiteral("car"));
  car.Open();
  // Rows 0..9999 are the invoices' sales. Rows 10000..10999 are debit notes on invoices 0..999
  // with refs D10000..D10999. Rows 11000..11999 are receipts with refs P11000..P11999. Rows
  // 12000..12999 are type 3, with invoices N12000.. and nothing behind them.
  const int rows = kInvoices + kEntries + kReceipts + kNothing;
  car.AppendRecords(rows, [&](int i) {
    Set(car, QStringLiteral("Car_client"), client);
    car.FieldByName(QStringLiteral("Car_date")).SetAsDate(kDate);
    if (i < kInvoices) {
      Set(car, QStringLiteral("Car_invoice"), InvoiceNumber(i));
      Set(car, QStringLiteral("Car_type"), QStringLiteral("1"));
    } else if (i < kInvoices + kEntries) {
      Set(car, QStringLiteral("Car_invoice"), InvoiceNumber(i - kInvoices));
      Set(car, QStringLiteral("Car_ref"), QStringLiteral("D%1").arg(i));
      Set(car, QStringLiteral("Car_type"), QStringLiteral("4"));
    } else if (i < kInvoices + kEntries + kReceipts) {
      Set(car, QStringLiteral("Car_invoice"), InvoiceNumber(i - kInvoices - kEntries));
      Set(car, QStringLiteral("Car_ref"), QStringLiteral("P%1").arg(i));
      Set(car, QStringLiteral("Car_type"), QStringLiteral("2"));
    } else {
      Set(car, QStringLiteral("Car_invoice"), QStringLiteral("N%1").arg(i));
      Set(car, QStringLiteral("Car_type"), QStringLiteral("3"));
    }
    car.FieldByName(QStringLiteral("Car_amount")).SetAsCurrency(Currency::FromCount(10000));
  });
  Table ori(db, QStringLiteral("arori"));
  ori.Open();
  // Entry i matches statement row 10000+i through Reference F..i and Dr_cr_reference D(10000+i).
  // Only its first two accounts carry a debit.
  ori.AppendRecords(kEntries, [&](int i) {
    Set(ori, QStringLiteral("Reference"), InvoiceNumber(i));
    Set(ori, QStringLiteral("Client"), client);
    ori.FieldByName(QStringLiteral("Date")).SetAsDate(kDate);
    Set(ori, QStringLiteral("Dr_cr_reference"), QStringLiteral("D%1").arg(kInvoices + i));
    Set(ori, QStringLiteral("Trx_type"), QStringLiteral("4"));
    for (int k = 1; k <= 15; ++k) {
      Set(ori, QStringLiteral("Account%1").arg(k), 4000 + k);
      ori.FieldByName(QStringLiteral("Debit%1").arg(k)).SetAsCurrency(Currency::FromCount(k <= 2 ? 10000 : 0));
      ori.FieldByName(QStringLiteral("Credit%1").arg(k)).SetAsCurrency(Currency());
    }
  });
  Table hdr(db, QStringLiteral("crorihdr"));
  hdr.Open();
  // Receipt i matches statement row 11000+i through its reference P(11000+i). Only its first three
  // accounts carry a debit.
  hdr.AppendRecords(kReceipts, [&](int i) {
    Set(hdr, QStringLiteral("Reference"), QStringLiteral("P%1").arg(kInvoices + kEntries + i));
    Set(hdr, QStringLiteral("Client"), client);
    hdr.FieldByName(QStringLiteral("Date")).SetAsDate(kDate);
    for (int k = 1; k <= 20; ++k) {
      Set(hdr, QStringLiteral("Account%1").arg(k), 4000 + k);
      hdr.FieldByName(QStringLiteral("Debit%1").arg(k)).SetAsCurrency(Currency::FromCount(k <= 3 ? 10000 : 0));
      hdr.FieldByName(QStringLiteral("Credit%1").arg(k)).SetAsCurrency(Currency());
    }
  });
  write.Commit();
}

// The same lookups as plain key queries, prepared once: the first found
// in the dispatch's order.
class TRawLookups {
 public:
  // The four queries are built once and reopened with new parameters for each lookup.
  explicit TRawLookups(Database& db)
      : archived_(db, QStringLiteral("SELECT 1 AS x FROM fahdra WHERE fahdra_doc = :t AND fahdra_invoice = :i")),
        current_(db, QStringLiteral("SELECT 1 AS x FROM fahdr WHERE fahdr_doc = :t AND fahdr_invoice = :i")),
        entry_(db, QStringLiteral("SELECT seq FROM arori WHERE reference = :i AND client = :c AND date = :d AND "
                                  "dr_cr_reference = :r")),
        cash_(db, QStringLiteral("SELECT seq FROM crorihdr WHERE reference = :r AND client = :c AND date = :d")) {}

  // A row not of type 2 is looked up first as an archived invoice, then as a current one, with the
  // row's type as the doc, then as a sales entry. Type 2 rows and rows found nowhere fall through
  // to a receipt lookup. Both invoice kinds return "invoice". An empty string means nothing was
  // found, as for the type 3 rows here, whose empty ref matches no generated receipt.
  QString Find(const TReprintRow& row) {
    if (row.type != QLatin1String("2")) {
      for (Query* q : {&archived_, &current_}) {
        q->SetParam(QStringLiteral("t"), row.type);
        q->SetParam(QStringLiteral("i"), row.invoice);
        q->Open();
        if (!q->Eof()) return QStringLiteral("invoice");
      }
      entry_.SetParam(QStringLiteral("i"), row.invoice);
      entry_.SetParam(QStringLiteral("c"), row.party);
      entry_.SetParam(QStringLiteral("d"), row.date);
      entry_.SetParam(QStringLiteral("r"), row.ref);
      entry_.Open();
      if (!entry_.Eof()) return kReprintEntry;
    }
    cash_.SetParam(QStringLiteral("r"), row.ref);
    cash_.SetParam(QStringLiteral("c"), row.party);
    cash_.SetParam(QStringLiteral("d"), row.date);
    cash_.Open();
    return cash_.Eof() ? QString() : kReprintCash;
  }

 private:
  Query archived_, current_, entry_, cash_;
};


}  // namespace

void RunClientReprintBench(const TDbConfig& config, const QString& folder, const char* backend, int repeat) {
  // Client 2 keeps these documents apart from client 1's inquiry data.
  const QString client = GeneratedClientCode(2);
  Database db(config, folder);
  db.UpgradeTables({FahdrTableDef(), FadetTableDef(), FahdraTableDef(), FadetaTableDef()});
  AddDocuments(db, client);
  const TReprintProfile& profile = ClientReprintProfile();

  // The statement rows, spread over the kinds: invoices (current and
  // archived), sales entries, receipts, rows with nothing behind them.
  QList<TReprintRow> rows;
  for (int i = 0; i < kDispatches; ++i) {
    TReprintRow r;
    r.party = client;
    r.date = kDate;
    // The rows cycle through five kinds by i % 5. For i = 3 the row is a receipt with invoice
    // F0000003 and ref P11003, which matches crorihdr row 3. For i = 7 the row is an entry with
    // ref D10007. Cases 0 and 1 step by 7 through their half of the invoices.
    switch (i % 5) {
      case 0: r.invoice = InvoiceNumber(i * 7 % (kInvoices / 2)); r.type = QStringLiteral("1"); break;
      case 1: r.invoice = InvoiceNumber(kInvoices / 2 + i * 7 % (kInvoices / 2)); r.type = QStringLiteral("1"); break;
      case 2: {
        const int e = i % kEntries;
        r.invoice = InvoiceNumber(e);
        r.ref = QStringLiteral("D%1").arg(kInvoices + e);
        r.type = QStringLiteral("4");
        break;
      }
      case 3: {
        const int p = i % kReceipts;
        r.invoice = InvoiceNumber(p);
        r.ref = QStringLiteral("P%1").arg(kInvoices + kEntries + p);
        r.type = QStringLiteral("2");
        break;
      }
      default: r.invoice = QStringLiteral("N%1").arg(i); r.type = QStringLiteral("3"); break;
    }
    rows << r;
  }

  // 1. Dispatches, steady state: the links of one reprint each, as the
  // window makes them.
  int found = 0, rawFound = 0;
  {  // the first reads apart
    // Twenty untimed dispatches come first, so the timing below reflects the steady state.
    TReprintLinks links(db, profile);
    for (int i = 0; i < 20; ++i) links.Dispatch(rows[i]);
  }
  const double dispatch = BenchBest(repeat, [&] {
    found = 0;
    for (const TReprintRow& r : rows) {
      // A fresh TReprintLinks per row puts each reprint's setup cost inside the timing.
      TReprintLinks links(db, profile);
      if (links.Dispatch(r).Found()) ++found;
    }
  });
  TRawLookups raw(db);
  const double lookups = BenchBest(repeat, [&] {
    rawFound = 0;
    for (const TReprintRow& r : rows)
      if (!raw.Find(r).isEmpty()) ++rawFound;
  });
  BenchReport(backend, "1,000 reprint dispatches", dispatch, lookups, "key queries by hand");
  // The target is a dispatch time within twice the hand lookups. The two found counts should
  // agree.
  std::printf("%-7s   reprint ratio %.2f (within 2: %s); documents found %d, by hand %d\n", backend, dispatch / lookups,
              dispatch / lookups <= 2 ? "yes" : "NO", found, rawFound);

  // 2. One reprint: the lookups and the preview's first page.
  for (const auto& [row, name] : {std::pair{rows[1], "archived invoice"}, std::pair{rows[2], "sales entry"},
                                  std::pair{rows[3], "receipt"}}) {
    int pages = 0;
    // A structured binding cannot be captured by a lambda before C++20, hence the init-capture
    // copy of `row`.
    const double one = BenchBest(repeat, [&, row = row] {
      TReprintLinks links(db, profile);
      const TReprintChoice choice = links.Dispatch(row);
      TReport report;
      const TReprintTexts texts{{QStringLiteral("Sale"), QStringLiteral("Debit"), QStringLiteral("Credit"),
                                 QStringLiteral("Adjustment"), QStringLiteral("Payment")},
                                QStringLiteral("Yes"),
                                QStringLiteral("No")};
      // Entry and receipt choices get their own builders. Anything else is built as an invoice,
      // archived when the dispatch chose the archived kind.
      std::unique_ptr<TReprintReport> content =
          choice.document == kReprintEntry  ? BuildEntryReport(report, links, row, texts)
          : choice.document == kReprintCash ? BuildCashReport(report, links, row, texts)
                                            : BuildInvoiceReport(report, links, row,
                                                                 choice.document == kReprintArchivedInvoice,
                                                                 {client, QStringLiteral("Client")});
      pages = 0;
      // ++pages < 1 is false from the first page on, so the callback asks for nothing past page
      // one.
      LayoutReport(report, [&](TReportPage&) { return ++pages < 1; });
    });
    std::printf("%-7s one reprint (%s), lookups and first page: %.2f ms (under 100: %s)\n", backend, name, one,
                one < 100 ? "yes" : "NO");
  }

  // 3. An invoice of 1,000 lines to PDF, against one of 100: time and
  // peak memory.
  QTemporaryDir pdfs;
  // The 100-line peak is kept to compare with the 1000-line run.
  double peak100 = 0;
  for (const int lines : {100, 1000}) {
    // The numbers L100 and L1000 cannot collide with the generated F and N invoices.
    const QString number = QStringLiteral("L%1").arg(lines);
    {
      // The big invoice: one header, `lines` lines.
      TAtomicWrite write(db);
      Table hdr(db, QStringLiteral("fahdr"));
      hdr.Open();
      hdr.Append();
      Set(hdr, QStringLiteral("Fahdr_doc"), QStringLiteral("1"));
      Set(hdr, QStringLiteral("Fahdr_invoice"), number);
      Set(hdr, QStringLiteral("Fahdr_client"), client);
      hdr.Post();
      Table det(db, QStringLiteral("fadet"));
      det.Open();
      det.AppendRecords(lines, [&](int i) {
        Set(det, QStringLiteral("Fadet_doc"), QStringLiteral("1"));
        Set(det, QStringLiteral("Fadet_invoice"), number);
        Set(det, QStringLiteral("Fadet_line_code"), QStringLiteral("GAS"));
        Set(det, QStringLiteral("Fadet_desc"), QStringLiteral("Line %1").arg(i));
        det.FieldByName(QStringLiteral("Fadet_qty_order")).SetAsFloat(1);
        det.FieldByName(QStringLiteral("Fadet_total")).SetAsCurrency(Currency::FromCount(100000));
        det.FieldByName(QStringLiteral("Fadet_cost")).SetAsCurrency(Currency::FromCount(60000));
      });
      write.Commit();
    }
    TReprintRow row;
    row.party = client;
    row.invoice = number;
    row.type = QStringLiteral("1");
    row.date = kDate;
    // The timer covers the dispatch, the report build and the export, and the end of the block's
    // scope, but not the inserts above.
    QElapsedTimer t;
    t.start();
    QString error;
    TLayoutResult result;
    {
      TReprintLinks links(db, profile);
      links.Dispatch(row);
      TReport report;
      // `content` is held until the block ends, after the export has run.
      auto content = BuildInvoiceReport(report, links, row, false, {client, QStringLiteral("Client")});
      ExportReportPdf(report, pdfs.filePath(number + QStringLiteral(".pdf")), &error, &result);
    }
    const double ms = BenchMs(t);
    // VmHWM never decreases, so the 1000-line peak includes everything before it. Its excess over
    // the 100-line peak is the growth shown, with a target of 20 MB.
    const double peak = PeakMb();
    if (lines == 100) peak100 = peak;
    std::printf("%-7s invoice of %d lines to PDF: %.2f ms, %d pages, peak memory %.1f MB%s\n", backend, lines, ms,
                result.pages, peak, lines == 1000 ? qPrintable(QStringLiteral(" (%1 MB above the 100-line invoice; within 20: %2)")
                                                                   .arg(peak - peak100, 0, 'f', 1)
                                                                   .arg(peak - peak100 <= 20 ? QStringLiteral("yes") : QStringLiteral("NO")))
                                                  : "");
    // An export error is printed, not thrown, so the run goes on.
    if (!error.isEmpty()) std::printf("%-7s   not written: %s\n", backend, qPrintable(error));
  }
}
