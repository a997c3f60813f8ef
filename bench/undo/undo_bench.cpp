// The undo of payables transactions on the generated company (100
// suppliers of 1,000 rows by default) with posted payments added: each of
// --payments payments (100) of --invoices invoices (10) undone through
// TUndoService (its checks, then one locked write), against the same reads,
// deletions, updates and archive inserts by prepared SQL, one transaction
// per undo. Steady state: the first tenth of each run warms up and is not
// counted. Prints both times per undo, their ratio and the statements per
// undo; then the time the data module takes to show the statement of a
// supplier with 1,000 rows (its first window, as the grid reads it).
//
//   undo_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--payments N] [--invoices N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB.

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "bench/posting/company_gen.h"
#include "bench/posting/undo_gen.h"
#include "payables/payundo/payundo_dm.h"
#include "payables/payundo/undo_service.h"
#include "runtime/books/company_tables.h"
#include "runtime/db/company_schema.h"
#include "runtime/db/db_stats.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/forms/db_grid.h"
#include "runtime/link/linku.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

// Settings from the command line; each default holds when its flag is absent.
struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  // Suppliers and CapRows are read below; 100 suppliers with 100,000 rows gives the header's 1,000
  // rows per supplier.
  TGeneratedCompany company{100, 100000, {0, 0}};
  int payments = 100;
  int invoices = 10;
  QString folder = QDir::tempPath();
};

// Rows of the grid read to stand for its first window.
constexpr int kGridRows = 30;

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// The undo of one payment by hand: the payment's rows, the history check,
// its reconciliation row, journal header and lines with their accounts'
// descriptions, its documents; then each row archived and deleted, and the
// supplier's balance lowered, in one transaction.
class TSqlUndo {
 public:
  // Every statement is built once here and reused by each Undo, so a repeated undo only binds
  // parameters and runs them.
  explicit TSqlUndo(Database& db) : db_(db) {
    const auto q = [&](const QString& sql) { return std::make_unique<Query>(db, sql); };
    // The history check compares cap_ref without case, by the dialect's own form; the other reads
    // compare it exactly.
    const QString ci = db.Dialect().CaseInsensitiveEquals(QStringLiteral("cap_ref"), QStringLiteral(":r"));
    rows_ = q(QStringLiteral("SELECT cap_supplier, cap_invoice, cap_ref, cap_date, cap_type, cap_du_date, cap_amount, cap_memo "
                             "FROM cap WHERE cap_supplier = :s AND cap_ref = :r AND cap_date = :d"));
    history_ = q(QStringLiteral("SELECT 1 AS x FROM caph WHERE cap_supplier = :s AND %1 AND cap_date = :d").arg(ci));
    concil_ = q(QStringLiteral("SELECT concil_seq, concil_tag FROM concil WHERE concil_type = 2 AND concil_reference = :r AND "
                               "concil_fou_cli_emp = :s AND concil_date = :d ORDER BY concil_seq"));
    header_ = q(QStringLiteral("SELECT tjlh_period, tjlh_journal FROM tjlh WHERE tjlh_reference = :r AND tjlh_date = :d AND "
                               "tjlh_journal IN (4, 41, 42, 43, 44, 45) ORDER BY tjlh_period, tjlh_journal"));
    lines_ = q(QStringLiteral("SELECT l.tjld_autoinc, l.tjld_journal, l.tjld_account, l.tjld_debit, l.tjld_credit, "
                              "COALESCE(m.glm_description, '') AS description FROM tjld l LEFT JOIN glm m ON "
                              "m.glm_account = l.tjld_account WHERE l.tjld_period = :p AND l.tjld_journal = :j AND "
                              "l.tjld_reference = :r AND l.tjld_date = :d"));
    shared_ = q(QStringLiteral("SELECT 1 AS x FROM cdorihdr WHERE reference = :r AND date = :d AND "
                               "(supplier IS NULL OR supplier <> :s)"));
    hdr_ = q(QStringLiteral("SELECT seq, comments FROM cdorihdr WHERE reference = :r AND supplier = :s AND date = :d"));
    det_ = q(QStringLiteral("SELECT seq, header_seq, invoice, invoice_date, invoice_amount, invoice_payment FROM cdoridet "
                            "WHERE reference = :r AND supplier = :s AND date = :d"));
    lockSup_ = q(QStringLiteral("SELECT sup_current_bal FROM sup WHERE sup_code = :s"));
    delConcil_ = q(QStringLiteral("DELETE FROM concil WHERE concil_seq = :k"));
    delLine_ = q(QStringLiteral("DELETE FROM tjld WHERE tjld_autoinc = :k"));
    delHeader_ = q(QStringLiteral("DELETE FROM tjlh WHERE tjlh_period = :p AND tjlh_journal = :j AND tjlh_reference = :r AND "
                                  "tjlh_date = :d"));
    archiveLine_ = q(QStringLiteral("INSERT INTO glundoap (gla_reference, gla_date, gla_journal, gla_account, gla_description, "
                                    "gla_debit, gla_credit) VALUES (:r, :d, :j, :a, :t, :dr, :cr)"));
    archiveHdr_ = q(QStringLiteral("INSERT INTO cdorihdrdel (reference, supplier, date, comments) VALUES (:r, :s, :d, :c)"));
    delHdr_ = q(QStringLiteral("DELETE FROM cdorihdr WHERE seq = :k"));
    archiveDet_ = q(QStringLiteral("INSERT INTO cdoridetdel (reference, supplier, date, header_seq, invoice, invoice_date, "
                                   "invoice_amount, invoice_payment) VALUES (:r, :s, :d, :h, :i, :id, :a, :p)"));
    delDet_ = q(QStringLiteral("DELETE FROM cdoridet WHERE seq = :k"));
    archiveCap_ = q(QStringLiteral("INSERT INTO cpayundo (cap_supplier, cap_invoice, cap_ref, cap_date, cap_type, cap_du_date, "
                                   "cap_amount, cap_memo, cap_user, cap_stamp) VALUES (:s, :i, :r, :d, :t, :due, :a, :m, :u, :st)"));
    delCap_ = q(QStringLiteral("DELETE FROM cap WHERE cap_supplier = :s AND cap_invoice = :i AND cap_ref = :r AND "
                               "cap_date = :d AND cap_type = :t"));
    sup_ = q(QStringLiteral("UPDATE sup SET sup_current_bal = sup_current_bal - :a WHERE sup_code = :s"));
  }

  // Runs every check before any write; a throw from a check leaves the scope without Commit. The
  // order matters: rows_ is opened before cap rows are deleted, and the supplier row is read
  // before any write.
  void Undo(const QString& supplier, const QString& ref, const QDate& date) {
    const auto bind = [&](Query& q) {
      q.SetParam(QStringLiteral("s"), supplier);
      q.SetParam(QStringLiteral("r"), ref);
      q.SetParam(QStringLiteral("d"), date);
    };
    // The scope spans the checks and the writes, so everything up to Commit is one transaction per
    // undo.
    TAtomicWrite scope(db_);
    bind(*history_);
    history_->Open();
    // Any matching history row refuses the undo.
    if (!history_->Eof()) throw std::runtime_error("in the history");
    bind(*rows_);
    // Opened here but read only at the end, after the journal and documents are handled.
    rows_->Open();
    bind(*concil_);
    concil_->Open();
    // No reconciliation row, or a tagged first one, refuses the undo; only the first row by
    // concil_seq is ever deleted.
    if (concil_->Eof() || concil_->AsBoolean(QStringLiteral("concil_tag"))) throw std::runtime_error("not undoable");
    const qint64 concilSeq = concil_->AsInteger(QStringLiteral("concil_seq"));
    bind(*shared_);
    shared_->Open();
    // A document with the same reference and date for another supplier, or for none, refuses the
    // undo.
    if (!shared_->Eof()) throw std::runtime_error("shared");
    // The header is matched without the supplier; it is opened now so its lines can be read before
    // the header is deleted.
    header_->SetParam(QStringLiteral("r"), ref);
    header_->SetParam(QStringLiteral("d"), date);
    header_->Open();
    // Reads the supplier's row before the writes; its balance is not used.
    lockSup_->SetParam(QStringLiteral("s"), supplier);
    lockSup_->Open();
    delConcil_->SetParam(QStringLiteral("k"), concilSeq);
    delConcil_->ExecSql();
    // Only the first header by period and journal is handled; with none, no journal lines are
    // touched.
    if (!header_->Eof()) {
      const int period = static_cast<int>(header_->AsInteger(QStringLiteral("tjlh_period")));
      const int journal = static_cast<int>(header_->AsInteger(QStringLiteral("tjlh_journal")));
      lines_->SetParam(QStringLiteral("p"), period);
      lines_->SetParam(QStringLiteral("j"), journal);
      lines_->SetParam(QStringLiteral("r"), ref);
      lines_->SetParam(QStringLiteral("d"), date);
      lines_->Open();
      // Each line is archived with its account's description, empty when no glm row exists, then
      // deleted by its autoinc key.
      for (; !lines_->Eof(); lines_->Next()) {
        archiveLine_->SetParam(QStringLiteral("r"), ref);
        archiveLine_->SetParam(QStringLiteral("d"), date);
        archiveLine_->SetParam(QStringLiteral("j"), journal);
        archiveLine_->SetParam(QStringLiteral("a"), lines_->AsInteger(QStringLiteral("tjld_account")));
        archiveLine_->SetParam(QStringLiteral("t"), lines_->AsString(QStringLiteral("description")));
        archiveLine_->SetParam(QStringLiteral("dr"), lines_->Value(QStringLiteral("tjld_debit")));
        archiveLine_->SetParam(QStringLiteral("cr"), lines_->Value(QStringLiteral("tjld_credit")));
        archiveLine_->ExecSql();
        delLine_->SetParam(QStringLiteral("k"), lines_->AsInteger(QStringLiteral("tjld_autoinc")));
        delLine_->ExecSql();
      }
      delHeader_->SetParam(QStringLiteral("p"), period);
      delHeader_->SetParam(QStringLiteral("j"), journal);
      delHeader_->SetParam(QStringLiteral("r"), ref);
      delHeader_->SetParam(QStringLiteral("d"), date);
      delHeader_->ExecSql();
    }
    // Document headers are archived and deleted first, then their details, each by its seq.
    bind(*hdr_);
    for (hdr_->Open(); !hdr_->Eof(); hdr_->Next()) {
      bind(*archiveHdr_);
      archiveHdr_->SetParam(QStringLiteral("c"), hdr_->AsString(QStringLiteral("comments")));
      archiveHdr_->ExecSql();
      delHdr_->SetParam(QStringLiteral("k"), hdr_->AsInteger(QStringLiteral("seq")));
      delHdr_->ExecSql();
    }
    bind(*det_);
    for (det_->Open(); !det_->Eof(); det_->Next()) {
      bind(*archiveDet_);
      archiveDet_->SetParam(QStringLiteral("h"), det_->AsInteger(QStringLiteral("header_seq")));
      archiveDet_->SetParam(QStringLiteral("i"), det_->AsString(QStringLiteral("invoice")));
      archiveDet_->SetParam(QStringLiteral("id"), det_->AsDate(QStringLiteral("invoice_date")));
      archiveDet_->SetParam(QStringLiteral("a"), det_->Value(QStringLiteral("invoice_amount")));
      archiveDet_->SetParam(QStringLiteral("p"), det_->Value(QStringLiteral("invoice_payment")));
      archiveDet_->ExecSql();
      delDet_->SetParam(QStringLiteral("k"), det_->AsInteger(QStringLiteral("seq")));
      delDet_->ExecSql();
    }
    // total sums the counts of cap_amount over every deleted row; for rows of 100.00 and 50.00 the
    // balance falls by 150.00. With no rows, total stays 0 and the update still runs.
    qint64 total = 0;
    // Every archived row of this undo gets the same stamp.
    const QDateTime now = QDateTime::currentDateTime();
    for (; !rows_->Eof(); rows_->Next()) {
      const auto text = [&](const char* f) { return rows_->AsString(QLatin1String(f)); };
      total += rows_->AsMoneyCount(QStringLiteral("cap_amount"));
      archiveCap_->SetParam(QStringLiteral("s"), supplier);
      archiveCap_->SetParam(QStringLiteral("i"), text("cap_invoice"));
      archiveCap_->SetParam(QStringLiteral("r"), ref);
      archiveCap_->SetParam(QStringLiteral("d"), date);
      archiveCap_->SetParam(QStringLiteral("t"), text("cap_type"));
      archiveCap_->SetParam(QStringLiteral("due"), rows_->AsDate(QStringLiteral("cap_du_date")));
      archiveCap_->SetParam(QStringLiteral("a"), rows_->Value(QStringLiteral("cap_amount")));
      archiveCap_->SetParam(QStringLiteral("m"), text("cap_memo"));
      archiveCap_->SetParam(QStringLiteral("u"), QStringLiteral("BENCH"));
      archiveCap_->SetParam(QStringLiteral("st"), now);
      archiveCap_->ExecSql();
      bind(*delCap_);
      delCap_->SetParam(QStringLiteral("i"), text("cap_invoice"));
      delCap_->SetParam(QStringLiteral("t"), text("cap_type"));
      delCap_->ExecSql();
    }
    // The count is turned back into money and bound in the backend's form.
    sup_->SetParam(QStringLiteral("a"), MoneyParam(db_, Currency::FromCount(total)));
    sup_->SetParam(QStringLiteral("s"), supplier);
    sup_->ExecSql();
    // Commit comes only after every archive, deletion and the balance update.
    scope.Commit();
  }

 private:
  Database& db_;
  // All statements belong to db_ and live as long as this object.
  std::unique_ptr<Query> rows_, history_, concil_, header_, lines_, shared_, hdr_, det_, lockSup_, delConcil_, delLine_,
      delHeader_, archiveLine_, archiveHdr_, delHdr_, archiveDet_, delDet_, archiveCap_, delCap_, sup_;
};

// Undoes every payment of `size` with `undo`, timing those after the first
// tenth; returns the milliseconds per undo and sets the statements per undo.
double TimeUndos(const TGeneratedPayments& size, const std::function<void(const QString&, const QString&)>& undo,
                 double* statements) {
  // The first tenth warms up: 100 payments give 10 warm and 90 counted, 5 give 1 and 4; main keeps
  // payments at least 2, so counted is never 0.
  const int warm = std::max(1, size.Payments / 10);
  QElapsedTimer t;
  qint64 sent = 0;
  for (int p = 0; p < size.Payments; ++p) {
    // The timer and the statement count start together at the first counted undo.
    if (p == warm) {
      t.start();
      sent = DbStatementsSent();
    }
    // Payment p is found by index in the generated set.
    undo(GeneratedPaymentSupplier(size, p), GeneratedPaymentReference(size, p));
  }
  const int counted = size.Payments - warm;
  *statements = static_cast<double>(DbStatementsSent() - sent) / counted;
  return Ms(t) / counted;
}

// A wait that answers every Pause with false, handed to the service's Undo.
class TBenchWait : public TRetryWait {
 public:
  bool Pause() override { return false; }
};

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const char* backend = config.Backend == TDbBackend::PostgreSQL ? "pg" : "sqlite";
  QTemporaryDir dir(QDir(o.folder).filePath(QStringLiteral("undo-bench-XXXXXX")));
  // Without a folder nothing can be generated, so the bench stops here.
  if (!dir.isValid()) throw std::runtime_error("cannot create the temporary folder");
  LinkSection.UserName = QStringLiteral("BENCH");
  // Two payment sets of the same size, prefixed "U" and "V", so each method undoes payments of its
  // own.
  TGeneratedPayments byService{QStringLiteral("U"), o.payments, o.invoices, o.company.Suppliers, QDate(2024, 5, 1)};
  TGeneratedPayments bySql = byService;
  bySql.Prefix = QStringLiteral("V");
  {
    Database db(config, dir.path());
    QElapsedTimer t;
    t.start();
    GenerateCompany(db, o.company);
    CreateCompanyTables(db);
    GeneratePayments(db, byService);
    GeneratePayments(db, bySql);
    std::printf("%-7s generated %d suppliers, %d rows and 2 x %d payments of %d invoices in %.1f s\n", backend,
                o.company.Suppliers, o.company.CapRows, o.payments, o.invoices, Ms(t) / 1000);
    std::fflush(stdout);
  }
  auto db = OpenCompany(config, dir.path());
  // The payments are undone under the day after the set's date.
  const QDate paid = byService.Date.addDays(1);
  TUndoService service(*db);
  TBenchWait wait;
  double serviceStatements = 0, sqlStatements = 0;
  // The payment row of its first invoice.
  int payment = 0;
  const double layer = TimeUndos(byService, [&](const QString& supplier, const QString& ref) {
    // The row names supplier, first invoice, reference, date and type "2".
    service.Undo({supplier, GeneratedPaymentInvoice(byService, payment++, 1), ref, paid, QStringLiteral("2")}, wait);
  }, &serviceStatements);
  // The SQL undo runs after the service's run, on the same connection and on payments the service
  // did not touch.
  TSqlUndo sql(*db);
  const double raw = TimeUndos(bySql, [&](const QString& supplier, const QString& ref) { sql.Undo(supplier, ref, paid); },
                               &sqlStatements);
  std::printf("%-7s undo of a payment of %d invoices: UndoService %8.2f ms (%.0f statements), prepared SQL %8.2f ms "
              "(%.0f statements), ratio %.2f\n",
              backend, o.invoices, layer, serviceStatements, raw, sqlStatements, layer / raw);
  std::fflush(stdout);

  // The statement page of a supplier of 1,000 rows (or as many as it has).
  LinkSection.SessionNo = 7;
  Tpayundo_dm dm(nullptr);
  // The company connection is closed before the data module connects on its own.
  db.reset();
  dm.Connect(config, dir.path(), true);
  // Tables are opened, then announced, then set up, in the order the data module is given them.
  for (Table* table : dm.Tables()) table->Open();
  dm.TablesChanged();
  dm.Setup();
  TDBGridModel model;
  model.SetColumns({QStringLiteral("Cap_supplier"), QStringLiteral("Cap_invoice"), QStringLiteral("Cap_ref"),
                   QStringLiteral("Cap_date"), QStringLiteral("strType"), QStringLiteral("Cap_du_date"),
                   QStringLiteral("Cap_amount")});
  model.SetDataSource(dm.Statement);
  // The middle supplier, so the chosen rows are neither first nor last in the table.
  const QString supplier = GeneratedSupplierCode(o.company.Suppliers / 2);
  QElapsedTimer t;
  t.start();
  // Timing covers finding the supplier, the scroll notice and the grid's reads.
  dm.Sup->FindKey({supplier});
  dm.Suppliers->DataChanged(TDataChange::Scroll);
  const int rows = model.rowCount();
  int cells = 0;
  // Reads at most kGridRows rows of every column, counting non-empty cells so each value is really
  // fetched.
  for (int r = 0; r < std::min(rows, kGridRows); ++r)
    for (int c = 0; c < model.columnCount(); ++c) cells += model.data(model.index(r, c)).toString().isEmpty() ? 0 : 1;
  std::printf("%-7s statement of supplier %s (%d rows): first %d rows shown in %.2f ms (%d cells)\n", backend,
              qPrintable(supplier), dm.Cap->RecordCount(), kGridRows, Ms(t), cells);
  std::fflush(stdout);
}

}  // namespace

// Each value is clamped: suppliers at least 1, rows at least 0, payments at least 2, invoices at
// least 1; an unknown flag returns false.
int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        if (k == QLatin1String("--suppliers")) o.company.Suppliers = std::max(1, v.toInt());
        else if (k == QLatin1String("--rows")) o.company.CapRows = std::max(0, v.toInt());
        else if (k == QLatin1String("--payments")) o.payments = std::max(2, v.toInt());
        else if (k == QLatin1String("--invoices")) o.invoices = std::max(1, v.toInt());
        else return false;
        return true;
      },
      "usage: undo_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--payments N] [--invoices N] [--folder DIR]\n",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
