// Cheque printing and update on a generated company (bench/posting, with
// its two bank accounts and the discount account):
// - the update of 500 pending cheques of three lines (TChequeUpdate: a
//   locked write per cheque), against the same rows (journal header and
//   lines, bank row, document and its lines, payment rows, supplier) written
//   and the list rows deleted by prepared SQL in one transaction per cheque;
// - the numbering of 5,000 cheques into the print tables
//   (TChequePrinter::Prepare_cheque_pages), against the same inserts and
//   list updates by prepared SQL in one transaction;
// - the peak memory of 500 and 5,000 sheets written to PDF: it must not grow
//   with the sheets.
// Prints the times (best of --repeat), the ratios and the statements per
// cheque; the first connection's time apart.
//
//   chqpost_bench [--backend sqlite|pg|both] [--cheques N] [--sheets N] [--repeat N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh).

#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <tuple>

#include "bench/posting/bench_folder.h"
#include "bench/posting/company_gen.h"
#include "payables/chqprint/chqprint_dm.h"
#include "payables/common/cheque_tables.h"
#include "runtime/books/scratch.h"
#include "runtime/db/company_schema.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/db/work_table.h"
#include "runtime/report/report_render.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

// The one print session used throughout: the printer's requests and the hand-written numbering
// both prepare and fill this session's print tables, so the two sides write to the same place.
constexpr int kSession = 1;
// The bank account of every run. WriteList puts it in apchqh_accnt2, NumberBySql selects the
// cheques on it, and PostBySql credits it with the cheque's amount.
constexpr int kBank = 1000;
// The lines per pending cheque that WriteList writes. The printed report divides statements by
// cheques, not by lines.
constexpr int kLines = 3;

// The defaults of the command line. main raises any value below 1, a non-numeric one included
// since toInt gives 0, to 1.
struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  int cheques = 500;
  int sheets = 5000;
  int repeat = 3;
  QString folder = QDir::tempPath();
};

// Answers the period question without a user, so the update never stops to wait during a timed
// run.
class TNoQuestion : public TChequePeriodQuestion {
 public:
  // Always picks "1" and accepts, whatever the date asked about.
  bool Ask(const QDate&, QString& answer) override {
    answer = QStringLiteral("1");
    return true;
  }
};

// The cheque in part 1 over two stubs of 3.75 inches, one heading line.
void WriteLayout(Database& db) {
  WriteChequeLayout(db, {11, 8.5, 3.5, 3.75, 3.75}, {0, 1, 1, 1, 1},
                    {{"15", "1", 0.4, 6.5}, {"02", "1", 1.4, 0.9}, {"17", "1", 1.4, 6.5}, {"18", "1", 1.1, 0.5},
                     {"15", "2", 0, 6.5}, {"09", "2", 0, 0.3}, {"12", "2", 0, 4.5}, {"09", "3", 0, 0.3},
                     {"12", "3", 0, 4.5}});
}

// `count` pending cheques of three invoices of 100.00 with a discount of
// 2.00 on the first, each to supplier n (cycling), on bank 1000; the list
// emptied first. Prepared SQL in one transaction.
void WriteList(Database& db, int count, int suppliers, const QString& invoicePrefix) {
  // Both list tables are emptied before the transaction begins. The new cheques can then take seq
  // 1 to count without meeting rows of an earlier run.
  db.EmptyTable(QStringLiteral("apchqh"));
  db.EmptyTable(QStringLiteral("apchqd"));
  // Every header and line insert below is committed together at the Commit at the end.
  TAtomicWrite write(db);
  // Each header is bound by the figures below: dist1 300 is the three invoices, dist2 -298 goes to
  // the bank, dist3 -2 is the discount, and the amount is 300 - 2 = 298. apchqh_cheque stays empty
  // until a numbering sets it.
  Query h(db, QStringLiteral("INSERT INTO apchqh (apchqh_seq, apchqh_fou, apchqh_date_imp, apchqh_nom, apchqh_cheque,"
                             " apchqh_montant, apchqh_accnt1, apchqh_accnt2, apchqh_accnt3, apchqh_dist1, apchqh_dist2,"
                             " apchqh_dist3, apchqh_desc) VALUES (:s, :f, :d, :n, '', :m, 2100, :b, 4200, :d1, :d2, :d3, 'Words')"));
  // The :d parameter fills both the invoice date and the due date, so each line is due on its
  // date.
  Query l(db, QStringLiteral("INSERT INTO apchqd (apchqd_seq, apchqd_fou, apchqd_invoice, apchqd_date, apchqd_du_date,"
                             " apchqd_montant, apchqd_esc, apchqd_payment) VALUES (:s, :f, :i, :d, :d, :m, :e, :p)"));
  const QDate date(2024, 1, 15);
  for (int c = 1; c <= count; ++c) {
    // Suppliers cycle through 1..suppliers. With 500 suppliers, cheque 500 goes to supplier 500
    // and cheque 501 gives (500 % 500) + 1 = 1.
    const QString supplier = GeneratedSupplierCode((c - 1) % suppliers + 1);
    h.SetParam(QStringLiteral("s"), c);
    h.SetParam(QStringLiteral("f"), supplier);
    h.SetParam(QStringLiteral("d"), date);
    h.SetParam(QStringLiteral("n"), QStringLiteral("Supplier ") + supplier);
    // The amount is 3 × 100.00 less the 2.00 discount of the first line.
    h.SetParam(QStringLiteral("m"), MoneyParam(db, Currency::Parse(QStringLiteral("298"))));
    h.SetParam(QStringLiteral("b"), kBank);
    h.SetParam(QStringLiteral("d1"), MoneyParam(db, Currency::Parse(QStringLiteral("300"))));
    h.SetParam(QStringLiteral("d2"), MoneyParam(db, Currency::Parse(QStringLiteral("-298"))));
    h.SetParam(QStringLiteral("d3"), MoneyParam(db, Currency::Parse(QStringLiteral("-2"))));
    h.ExecSql();
    for (int i = 1; i <= kLines; ++i) {
      const Currency discount = Currency::Parse(i == 1 ? QStringLiteral("2") : QStringLiteral("0"));
      l.SetParam(QStringLiteral("s"), c);
      l.SetParam(QStringLiteral("f"), supplier);
      l.SetParam(QStringLiteral("i"), QStringLiteral("%1%2-%3").arg(invoicePrefix).arg(c).arg(i));
      l.SetParam(QStringLiteral("d"), date);
      l.SetParam(QStringLiteral("m"), MoneyParam(db, Currency::Parse(QStringLiteral("100"))));
      l.SetParam(QStringLiteral("e"), MoneyParam(db, discount));
      l.SetParam(QStringLiteral("p"), MoneyParam(db, Currency::Parse(QStringLiteral("100")) - discount));
      l.ExecSql();
    }
  }
  write.Commit();
}

// Builds a request on bank kBank, slot 1, starting its numbering at `first`. The callers that need
// only Bank pass 0.
TChequePrintRequest Request(int first) {
  TChequePrintRequest r;
  r.Bank = TBankAccount{QStringLiteral("Bank"), kBank, 1};
  r.FirstNumber = QString::number(first);
  r.SessionNo = kSession;
  r.CompanyName = QStringLiteral("Bench");
  return r;
}

// The baseline of the update: per cheque, in one transaction, the journal
// header and its three lines, the bank row, the document with its parts,
// the supplier's balance, three payment rows, three document lines, and the
// list rows deleted; every statement prepared once.
void PostBySql(Database& db, const TChequeNumbering& n) {
  // Every statement is prepared once, before the loop, and then only re-bound for each cheque.
  const TSqlDialect& d = db.Dialect();
  // Only the amount and dist1 are read. The discount is derived from them further down.
  Query read(db, QStringLiteral("SELECT apchqh_fou AS f, apchqh_nom AS n, apchqh_date_imp AS d, %1 AS m, %2 AS d1 FROM apchqh"
                                " WHERE apchqh_seq = :s")
                     .arg(d.MoneyCount(QStringLiteral("apchqh_montant")), d.MoneyCount(QStringLiteral("apchqh_dist1"))));
  // The lines come in apchqd_inc order, so the payment and document lines follow the list's entry
  // order.
  Query lines(db, QStringLiteral("SELECT apchqd_invoice AS i, apchqd_date AS d, apchqd_du_date AS u, %1 AS m, %2 AS p FROM apchqd"
                                 " WHERE apchqd_seq = :s ORDER BY apchqd_inc")
                      .arg(d.MoneyCount(QStringLiteral("apchqd_montant")), d.MoneyCount(QStringLiteral("apchqd_payment"))));
  // The journal header's debit and credit totals are both dist1, since the three parts below
  // balance to it.
  Query header(db, QStringLiteral("INSERT INTO tjlh (tjlh_period, tjlh_journal, tjlh_reference, tjlh_date, tjlh_tot_debit,"
                                  " tjlh_tot_credit, tjlh_memo, tjlh_user, tjlh_stamp) VALUES (1, 4, :r, :d, :t, :t, :n, 'B', :now)"));
  Query line(db, QStringLiteral("INSERT INTO tjld (tjld_period, tjld_journal, tjld_reference, tjld_date, tjld_account,"
                                " tjld_debit, tjld_credit) VALUES (1, 4, :r, :d, :a, :dr, :cr)"));
  // The bank row takes the cheque's amount negated, -298 for the generated list.
  Query concil(db, QStringLiteral("INSERT INTO concil (concil_type, concil_reference, concil_fou_cli_emp, concil_nom, concil_date,"
                                  " concil_montant, concil_tag, concil_account) VALUES (2, :r, :f, :n, :d, :m, :no, :b)"));
  // Builds 20 account/debit/credit column triples. Only the first three get parameters; the rest
  // take account 0 and the shared zero parameter :z for both amounts.
  QString slotNames, slotValues;
  for (int k = 1; k <= 20; ++k) {
    slotNames += QStringLiteral(", account%1, debit%1, credit%1").arg(k);
    slotValues += k <= 3 ? QStringLiteral(", :a%1, :dr%1, :cr%1").arg(k) : QStringLiteral(", 0, :z, :z");
  }
  Query doc(db, QStringLiteral("INSERT INTO cdorihdr (reference, supplier, date, not_to_sup%1, stamp, \"user\")"
                               " VALUES (:r, :f, :d, :no%2, :now, 'B')").arg(slotNames, slotValues));
  // Reads back the largest seq for the cheque's number, which the document lines then store as
  // header_seq.
  Query docSeq(db, QStringLiteral("SELECT MAX(seq) AS s FROM cdorihdr WHERE reference = :r"));
  // The supplier's balance drops by dist1, the full 300 of the invoices including the discount,
  // not by the 298 paid.
  Query sup(db, QStringLiteral("UPDATE sup SET sup_current_bal = sup_current_bal - :m, sup_date_last_pmt = :d WHERE sup_code = :f"));
  // Each payment row is type '2' with the line's amount negated.
  Query cap(db, QStringLiteral("INSERT INTO cap (cap_supplier, cap_invoice, cap_ref, cap_date, cap_type, cap_du_date, cap_amount,"
                               " cap_memo, cap_user, cap_stamp) VALUES (:f, :i, :r, :d, '2', :u, :m, '', 'B', :now)"));
  Query det(db, QStringLiteral("INSERT INTO cdoridet (reference, supplier, date, header_seq, invoice, invoice_date,"
                               " invoice_due_date, invoice_amount, invoice_payment) VALUES (:r, :f, :d, :h, :i, :id, :u, :m, :p)"));
  Query delLines(db, QStringLiteral("DELETE FROM apchqd WHERE apchqd_seq = :s"));
  Query delCheque(db, QStringLiteral("DELETE FROM apchqh WHERE apchqh_seq = :s"));
  // A single timestamp is stamped on every row of every cheque in the run.
  const QDateTime now = QDateTime::currentDateTime();
  // Opens one transaction per cheque, so each cheque's rows and its list deletion commit together.
  for (const TNumberedCheque& c : n.Cheques) {
    TAtomicWrite write(db);
    read.SetParam(QStringLiteral("s"), c.Seq);
    read.Open();
    const QString f = read.AsString(QStringLiteral("f")), name = read.AsString(QStringLiteral("n"));
    const QDate date = read.AsDate(QStringLiteral("d"));
    const Currency amount = Currency::FromCount(read.AsMoneyCount(QStringLiteral("m")));
    const Currency dist1 = Currency::FromCount(read.AsMoneyCount(QStringLiteral("d1")));
    read.Close();
    // For the generated list: 300 - 298 = 2.
    const Currency discount = dist1 - amount;
    header.SetParam(QStringLiteral("r"), c.Number);
    header.SetParam(QStringLiteral("d"), date);
    header.SetParam(QStringLiteral("t"), MoneyParam(db, dist1));
    header.SetParam(QStringLiteral("n"), name);
    header.SetParam(QStringLiteral("now"), now);
    header.ExecSql();
    // Holds three parts: a debit of dist1 on 2100, a credit of the amount on the bank and a credit
    // of the discount on 4200. Debits 300 equal credits 298 + 2, and both the journal lines and
    // the document's first three slots are written from these parts.
    const std::array<std::tuple<int, Currency, Currency>, 3> parts{
        {{2100, dist1, Currency()}, {kBank, Currency(), amount}, {4200, Currency(), discount}}};
    for (const auto& [account, dr, cr] : parts) {
      line.SetParam(QStringLiteral("r"), c.Number);
      line.SetParam(QStringLiteral("d"), date);
      line.SetParam(QStringLiteral("a"), account);
      line.SetParam(QStringLiteral("dr"), MoneyParam(db, dr));
      line.SetParam(QStringLiteral("cr"), MoneyParam(db, cr));
      line.ExecSql();
    }
    concil.SetParam(QStringLiteral("r"), c.Number);
    concil.SetParam(QStringLiteral("f"), f);
    concil.SetParam(QStringLiteral("n"), name);
    concil.SetParam(QStringLiteral("d"), date);
    concil.SetParam(QStringLiteral("m"), MoneyParam(db, -amount));
    concil.SetParam(QStringLiteral("no"), false);
    concil.SetParam(QStringLiteral("b"), kBank);
    concil.ExecSql();
    doc.SetParam(QStringLiteral("r"), c.Number);
    doc.SetParam(QStringLiteral("f"), f);
    doc.SetParam(QStringLiteral("d"), date);
    doc.SetParam(QStringLiteral("no"), false);
    doc.SetParam(QStringLiteral("now"), now);
    // Binds the zero money that fills every slot from 4 to 20.
    doc.SetParam(QStringLiteral("z"), MoneyParam(db, Currency()));
    // k counts the parts 1..3 to match the :a1..:a3, :dr and :cr parameters of the slots.
    int k = 0;
    for (const auto& [account, dr, cr] : parts) {
      ++k;
      doc.SetParam(QStringLiteral("a%1").arg(k), account);
      doc.SetParam(QStringLiteral("dr%1").arg(k), MoneyParam(db, dr));
      doc.SetParam(QStringLiteral("cr%1").arg(k), MoneyParam(db, cr));
    }
    doc.ExecSql();
    docSeq.SetParam(QStringLiteral("r"), c.Number);
    docSeq.Open();
    const qint64 seq = docSeq.AsInteger(QStringLiteral("s"));
    docSeq.Close();
    sup.SetParam(QStringLiteral("m"), MoneyParam(db, dist1));
    sup.SetParam(QStringLiteral("d"), date);
    sup.SetParam(QStringLiteral("f"), f);
    sup.ExecSql();
    lines.SetParam(QStringLiteral("s"), c.Seq);
    lines.Open();
    // Each line writes one payment row and one document line. The parameters both statements share
    // are bound by the inner loop.
    for (; !lines.Eof(); lines.Next()) {
      const Currency m = Currency::FromCount(lines.AsMoneyCount(QStringLiteral("m")));
      for (Query* q : {&cap, &det}) {
        q->SetParam(QStringLiteral("f"), f);
        q->SetParam(QStringLiteral("i"), lines.AsString(QStringLiteral("i")));
        q->SetParam(QStringLiteral("r"), c.Number);
        q->SetParam(QStringLiteral("d"), date);
        q->SetParam(QStringLiteral("u"), lines.AsDate(QStringLiteral("u")));
      }
      // The payment row holds the negated line amount, while the document line keeps it positive
      // with the payment beside it.
      cap.SetParam(QStringLiteral("m"), MoneyParam(db, -m));
      cap.SetParam(QStringLiteral("now"), now);
      cap.ExecSql();
      det.SetParam(QStringLiteral("h"), seq);
      det.SetParam(QStringLiteral("id"), lines.AsDate(QStringLiteral("d")));
      det.SetParam(QStringLiteral("m"), MoneyParam(db, m));
      det.SetParam(QStringLiteral("p"), MoneyParam(db, Currency::FromCount(lines.AsMoneyCount(QStringLiteral("p")))));
      det.ExecSql();
    }
    lines.Close();
    // The list's lines are deleted before its header, both inside the cheque's transaction.
    for (Query* q : {&delLines, &delCheque}) {
      q->SetParam(QStringLiteral("s"), c.Seq);
      q->ExecSql();
    }
    write.Commit();
  }
}

// The baseline of the numbering: per cheque a sheet, its heading line and
// three lines copied, the list's number set; one transaction.
void NumberBySql(Database& db, int first) {
  // Returns the names of the session's print tables, which the statements below take as %1.
  const QString sheets = PrepareSessionTable(db, QStringLiteral("apchqh"), kSession, ChequePrintHeaderDesign());
  const QString rows = PrepareSessionTable(db, QStringLiteral("apchqd"), kSession, ChequePrintLineDesign());
  TAtomicWrite write(db);
  // Selects only the cheques on kBank, in seq order, so sheet n is the n-th cheque by seq.
  Query list(db, QStringLiteral("SELECT apchqh_seq AS s, apchqh_fou AS f, apchqh_nom AS n, apchqh_date_imp AS d FROM apchqh"
                                " WHERE apchqh_accnt2 = :b ORDER BY apchqh_seq"));
  list.SetParam(QStringLiteral("b"), kBank);
  list.Open();
  QString headerFields;
  // Apchqh_seq is left out, matched without regard to case, because the insert supplies the sheet
  // number in its place.
  for (const TFieldDef& f : ChequeHeaderFields())
    if (f.Name.compare(QLatin1String("Apchqh_seq"), Qt::CaseInsensitive) != 0) headerFields += QStringLiteral(", ") + f.Name;
  // Copies the header into the sheet table, with the sheet number as its seq.
  Query sheet(db, QStringLiteral("INSERT INTO %1 (apchqh_seq%2) SELECT :n%2 FROM apchqh WHERE apchqh_seq = :s").arg(sheets, headerFields));
  Query setNumber(db, QStringLiteral("UPDATE %1 SET apchqh_cheque = :c WHERE apchqh_seq = :n").arg(sheets));
  // Writes one heading row per sheet. The cheque amount is the fixed 298 that WriteList gives
  // every cheque.
  Query heading(db, QStringLiteral("INSERT INTO %1 (apchqd_seq, chequenum, suppcode, suppname, chequedate, compname, chequeamt)"
                                   " VALUES (:n, :c, :f, :nm, :d, 'Bench', 298)").arg(rows));
  // Copies the cheque's lines into the print lines under the sheet number, in entry order.
  Query copy(db, QStringLiteral("INSERT INTO %1 (apchqd_seq, apchqd_fou, apchqd_invoice, apchqd_date, apchqd_du_date,"
                                " apchqd_montant, apchqd_esc, apchqd_payment) SELECT :n, apchqd_fou, apchqd_invoice, apchqd_date,"
                                " apchqd_du_date, apchqd_montant, apchqd_esc, apchqd_payment FROM apchqd WHERE apchqd_seq = :s"
                                " ORDER BY apchqd_inc").arg(rows));
  // Writes the number back to the list's own header, where the update later reads it.
  Query number(db, QStringLiteral("UPDATE apchqh SET apchqh_cheque = :c WHERE apchqh_seq = :s"));
  struct TC {
    qint64 seq;
    QString f, n;
    QDate d;
  };
  // The whole list is read and its cursor closed before the first write of the loop.
  std::vector<TC> cheques;
  for (; !list.Eof(); list.Next())
    cheques.push_back({list.AsInteger(QStringLiteral("s")), list.AsString(QStringLiteral("f")), list.AsString(QStringLiteral("n")),
                       list.AsDate(QStringLiteral("d"))});
  list.Close();
  int n = 0;
  for (const TC& c : cheques) {
    ++n;
    // Sheet n gets number first + n - 1; with first 1, sheet 1 is "1" and sheet 5000 is "5000".
    const QString text = QString::number(first + n - 1);
    sheet.SetParam(QStringLiteral("n"), n);
    sheet.SetParam(QStringLiteral("s"), c.seq);
    sheet.ExecSql();
    setNumber.SetParam(QStringLiteral("c"), text);
    setNumber.SetParam(QStringLiteral("n"), n);
    setNumber.ExecSql();
    heading.SetParam(QStringLiteral("n"), n);
    heading.SetParam(QStringLiteral("c"), text);
    heading.SetParam(QStringLiteral("f"), c.f);
    heading.SetParam(QStringLiteral("nm"), c.n);
    heading.SetParam(QStringLiteral("d"), c.d);
    heading.ExecSql();
    copy.SetParam(QStringLiteral("n"), n);
    copy.SetParam(QStringLiteral("s"), c.seq);
    copy.ExecSql();
    number.SetParam(QStringLiteral("c"), text);
    number.SetParam(QStringLiteral("s"), c.seq);
    number.ExecSql();
  }
  write.Commit();
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const TBenchFolder dir(config, o.folder, "chqpost-bench");
  const char* name = dir.BackendName();
  // Times the opening of the connection on its own and prints it apart, so that cost stays out of
  // every run.
  QElapsedTimer opening;
  opening.start();
  Database db(config, dir.Path());
  const double firstConnection = Seconds(opening);
  // A small company: 500 suppliers and 5,000 payables rows, with receivables reduced to one client
  // and no rows.
  TGeneratedCompany size;
  size.Suppliers = 500;
  size.CapRows = 5000;
  size.Receivables.Clients = 1;
  size.Receivables.CarRows = 0;
  GenerateCompany(db, size);
  AddGeneratedBankAccounts(db);
  AddGeneratedPaymentDiscounts(db);
  // Creates only the company tables, and virmem, that the generator did not already make.
  for (const TTableDef& def : CompanyTableDefs())
    if (!db.TableExists(def.Name)) db.CreateTable(def);
  if (!db.TableExists(QStringLiteral("virmem"))) db.CreateTable(VirmemTableDef());
  WriteLayout(db);
  std::printf("%-6s first connection %.3f s (apart from the runs below)\n", name, firstConnection);

  // The update, against prepared SQL; each run on a fresh list.
  double best = 0, bestSql = 0;
  qint64 statements = 0;
  // The numbers keep rising across runs so none repeats. With 500 cheques, run 0 uses
  // 100000–100499 for the update and 100500–100999 for the SQL side, and run 1 starts at 101000.
  int first = 100000;
  for (int r = 0; r < o.repeat; ++r) {
    // Writes a fresh list for every run, with a run-specific prefix, since the update deletes the
    // rows it posts.
    WriteList(db, o.cheques, size.Suppliers, QStringLiteral("U%1-").arg(r));
    TTestWait wait;
    // The numbering runs untimed here; the update needs its result to know each cheque's number.
    TChequeNumbering n = TChequePrinter(db).Prepare_cheque_pages(Request(first), wait);
    first += o.cheques;
    TNoQuestion question;
    TChequePeriods periods(db, {}, {}, question);
    // Counts only the update's statements; the last run's count is the one printed.
    const qint64 before = db.StatementCount();
    TChequeUpdateResult result;
    const double ms = TimeMs([&] {
      result = TChequeUpdate(db).update_data_records({Request(0).Bank, n, true}, periods, wait);
    });
    statements = db.StatementCount() - before;
    // Reports any shortfall, but the run's time is still counted.
    if (result.Posted.size() != o.cheques) std::printf("%-6s only %d of %d cheques posted\n", name, int(result.Posted.size()), o.cheques);
    // The first run sets the best and later runs can only lower it.
    best = r == 0 ? ms : std::min(best, ms);
    WriteList(db, o.cheques, size.Suppliers, QStringLiteral("S%1-").arg(r));
    // The SQL side gets its own list, numbered by the printer, so both sides start from numbered
    // pending cheques.
    n = TChequePrinter(db).Prepare_cheque_pages(Request(first), wait);
    first += o.cheques;
    const double sql = TimeMs([&] { PostBySql(db, n); });
    bestSql = r == 0 ? sql : std::min(bestSql, sql);
  }
  std::printf("%-6s update of %d cheques of %d lines: %.1f ms, prepared SQL %.1f ms, ratio %.2f (limit 1.5); %.1f statements a cheque\n",
              name, o.cheques, kLines, best, bestSql, best / bestSql, double(statements) / o.cheques);

  // The numbering of many cheques, against prepared SQL.
  WriteList(db, o.sheets, size.Suppliers, QStringLiteral("N"));
  // Every run numbers the same list again from 1; neither side deletes the pending cheques.
  double bestNumbering = 0, bestNumberingSql = 0;
  qint64 numberingStatements = 0;
  for (int r = 0; r < o.repeat; ++r) {
    TTestWait wait;
    const qint64 before = db.StatementCount();
    // The printer's statements are counted alone, without NumberBySql's.
    const double ms = TimeMs([&] { TChequePrinter(db).Prepare_cheque_pages(Request(1), wait); });
    numberingStatements = db.StatementCount() - before;
    bestNumbering = r == 0 ? ms : std::min(bestNumbering, ms);
    const double sql = TimeMs([&] { NumberBySql(db, 1); });
    bestNumberingSql = r == 0 ? sql : std::min(bestNumberingSql, sql);
  }
  std::printf("%-6s numbering of %d cheques: %.1f ms, prepared SQL %.1f ms, ratio %.2f (limit 2); %.1f statements a cheque\n",
              name, o.sheets, bestNumbering, bestNumberingSql, bestNumbering / bestNumberingSql,
              double(numberingStatements) / o.sheets);

  // The sheets to PDF: the peak must not grow with them.
  for (int count : {o.cheques, o.sheets}) {
    // Numbers a list of `count` cheques first, so the sheet run has pages to lay out.
    WriteList(db, count, size.Suppliers, QStringLiteral("P"));
    TTestWait wait;
    TChequePrinter(db).Prepare_cheque_pages(Request(1), wait);
    // Resets the peak and reads the current resident size, using Linux's VmHWM and VmRSS status
    // fields, so the growth printed belongs to this count alone.
    ResetPeakMemory();
    const long rss = MemoryKb("VmRSS:");
    TChequeSheetRun run{kSession, Request(0).Bank, ChequeLayoutFieldNames(), ChequeLayoutSourceNames(), QString()};
    QString error;
    TLayoutResult laid;
    {
      // The report lives in its own scope and is freed before the next count is written.
      Tchqprint_qrfrm1 sheet(db, db, run);
      sheet.QuickRep1BeforePrint();
      if (!ExportReportPdf(sheet.Report(), dir.FilePath(QStringLiteral("sheets.pdf")), &error, &laid))
        std::printf("%-6s PDF failed: %s\n", name, qPrintable(error));
    }
    // The high-water mark since the reset; its difference from the earlier VmRSS is the growth
    // printed.
    const long peak = MemoryKb("VmHWM:");
    std::printf("%-6s %5d sheets to PDF: %d pages, peak %ld kB, growth over the run's start %ld kB\n", name, count, laid.pages,
                peak, peak - rss);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        // Returns false for a key that is not its own, so BenchMain handles it; true means the
        // option was taken.
        if (k == QLatin1String("--cheques")) o.cheques = std::max(1, v.toInt());
        else if (k == QLatin1String("--sheets")) o.sheets = std::max(1, v.toInt());
        else if (k == QLatin1String("--repeat")) o.repeat = std::max(1, v.toInt());
        else return false;
        return true;
      },
      "usage: chqpost_bench [--backend sqlite|pg|both] [--cheques N] [--sheets N] [--repeat N] [--folder DIR]",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
