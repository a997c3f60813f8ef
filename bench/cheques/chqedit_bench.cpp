// The cheque editor (payables/common/cheque_edit.h) on a generated company
// (bench/posting) with a pending list built as chqlist_bench builds it:
//  - the invoice picker of a supplier with --rows / --suppliers payables
//    rows (10,000 by default), against one GROUP BY ... HAVING query giving
//    the same rows, read to the end;
//  - the store of a cheque of 200 lines, against the same deletion, inserts
//    and header update by prepared SQL in one transaction;
//  - the move to a cheque of 20 lines;
//  - the store of a recurring cheque of 200 lines (the recurring policy),
//    against the same deletion, inserts and header update by prepared SQL
//    in one transaction (within 1.5x).
// Steady state: the first run of each is not counted (best of --repeat
// after it). Prints the times and ratios.
//
//   chqedit_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--repeat N] [--folder DIR]

#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "bench/posting/bench_folder.h"
#include "bench/posting/company_gen.h"
#include "payables/chqduelist/chqduelist_dm.h"
#include "payables/common/cheque_edit.h"
#include "runtime/db/query.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  TGeneratedCompany size;
  int repeat = 5;
  QString folder = QDir::tempPath();
};

// Runs `step` repeat + 1 times, each after `prepare` (not timed); the best
// time in ms after the first.
double Best(int repeat, const std::function<void()>& step, const std::function<void()>& prepare = {}) {
  double best = 1e12;
  for (int r = 0; r <= repeat; ++r) {
    if (prepare) prepare();
    const double ms = TimeMs(step);
    if (r > 0) best = std::min(best, ms);
  }
  return best;
}

// The supplier's invoices with an open balance, by one grouped query.
int Baseline(Database& db, const QString& supplier) {
  const TSqlDialect& d = db.Dialect();
  Query q(db, QStringLiteral("SELECT cap_invoice AS i, MIN(cap_date) AS dt, MIN(cap_du_date) AS du, %1 AS a FROM cap "
                             "WHERE cap_supplier = :s GROUP BY cap_invoice HAVING SUM(cap_amount) > 0 ORDER BY %2")
                  .arg(d.MoneyCount(QStringLiteral("SUM(cap_amount)")), d.ByteOrder(QStringLiteral("cap_invoice"))));
  q.SetParam(QStringLiteral("s"), supplier);
  q.Open();
  int n = 0;
  qint64 sum = 0;
  for (; !q.Eof(); q.Next()) {
    sum += q.AsMoneyCount(QStringLiteral("a"));
    (void)q.AsDate(QStringLiteral("dt"));
    ++n;
  }
  return n;
}

// The store's writes by hand: the lines of `seq` removed and written again
// from `rows`, the header's amount set, in one transaction; on the pending
// cheques or on `policy`'s tables.
void RawStore(Database& db, int seq, const QList<QVariantList>& rows,
              const TChequeEditPolicy& policy = PendingChequePolicy()) {
  TAtomicWrite write(db);
  Query del(db, QStringLiteral("DELETE FROM %1 WHERE apchqd_seq = :s").arg(policy.LineTable));
  del.SetParam(QStringLiteral("s"), seq);
  del.ExecSql();
  Query ins(db, QStringLiteral("INSERT INTO %1 (apchqd_seq, apchqd_fou, apchqd_invoice, apchqd_date, apchqd_du_date, "
                               "apchqd_montant, apchqd_esc, apchqd_payment) VALUES (:s, :f, :i, :d, :u, :m, :e, :p)")
                     .arg(policy.LineTable));
  for (const QVariantList& r : rows) {
    ins.SetParam(QStringLiteral("s"), seq);
    ins.SetParam(QStringLiteral("f"), r[0]);
    ins.SetParam(QStringLiteral("i"), r[1]);
    ins.SetParam(QStringLiteral("d"), r[2]);
    ins.SetParam(QStringLiteral("u"), r[3]);
    ins.SetParam(QStringLiteral("m"), r[4]);
    ins.SetParam(QStringLiteral("e"), r[5]);
    ins.SetParam(QStringLiteral("p"), r[6]);
    ins.ExecSql();
  }
  Query head(db, QStringLiteral("UPDATE %1 SET apchqh_nom = :n WHERE apchqh_seq = :s").arg(policy.HeaderTable));
  head.SetParam(QStringLiteral("n"), QStringLiteral("Raw"));
  head.SetParam(QStringLiteral("s"), seq);
  head.ExecSql();
  write.Commit();
}

// A new cheque of `supplier` with its first `count` open invoices picked;
// its number.
int NewCheque(TChequeEditor& e, const QString& supplier, int count) {
  e.Insert();
  e.Header().FieldByName(QStringLiteral("Apchqh_fou")).SetAsString(supplier);
  e.SupplierExit(QString());
  e.FillPicker();
  for (int i = 0; i < count && !e.Picker().Eof(); ++i) {
    e.Pick();
    e.Picker().Next();
  }
  e.DistributionPageShown();
  const TChequeOutcome o = e.Store();
  if (o.Refused) throw Exception(QStringLiteral("the cheque was refused (line %1)").arg(o.Line));
  return e.Header().FieldByName(QStringLiteral("Apchqh_seq")).AsInteger();
}

class TNoWait : public TRetryWait {
 public:
  bool Pause() override { return true; }
};

// The current lines of `e`, as RawStore writes them.
QList<QVariantList> LineRows(Database& db, TChequeEditor& e) {
  QList<QVariantList> rows;
  for (e.Lines().First(); !e.Lines().Eof(); e.Lines().Next()) {
    QVariantList r;
    for (const char* f : {"Apchqd_fou", "Apchqd_invoice", "Apchqd_date", "Apchqd_du_date"})
      r << e.Lines().FieldByName(QString::fromLatin1(f)).Value();
    for (const char* f : {"Apchqd_montant", "Apchqd_esc", "Apchqd_payment"})
      r << MoneyParam(db, e.Lines().FieldByName(QString::fromLatin1(f)).AsCurrency());
    rows << r;
  }
  return rows;
}

// The current cheque of `e` opened and its name changed, its lines as they
// are; then its store.
void OpenToStore(TChequeEditor& e) {
  e.Edit();
  e.Header().FieldByName(QStringLiteral("Apchqh_nom")).SetAsString(QStringLiteral("Stored"));
}
void Store(TChequeEditor& e) {
  const TChequeOutcome out = e.Store();
  if (out.Refused) throw Exception(QStringLiteral("the store was refused (line %1)").arg(out.Line));
}
void StoreAgain(TChequeEditor& e) {
  OpenToStore(e);
  Store(e);
}

// A new recurring cheque of `count` lines typed through the editor on its
// first bank, its distribution's free slot on `account`, stored; its number.
int NewRecurringCheque(TChequeEditor& e, int count, int account) {
  e.Insert();
  e.Header().FieldByName(QStringLiteral("Apchqh_nom")).SetAsString(QStringLiteral("Landlord"));
  for (int i = 0; i < count; ++i) {
    e.NewLine();
    e.SetLineInvoice(QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0')));
    e.SetLineAmount(Currency::FromCount((100 + i) * Currency::kScale));
    e.PostLine();
  }
  if (!e.Store().CheckDistribution) throw Exception(QStringLiteral("the distribution was not shown first"));
  e.Header().FieldByName(QStringLiteral("Apchqh_accnt4")).SetAsInteger(account);
  const TChequeOutcome o = e.Store();
  if (o.Refused) throw Exception(QStringLiteral("the recurring cheque was refused (line %1)").arg(o.Line));
  return e.Header().FieldByName(QStringLiteral("Apchqh_seq")).AsInteger();
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const TBenchFolder dir(config, o.folder, "chqedit-bench");
  const char* name = dir.BackendName();
  Database db(config, dir.Path());
  GenerateCompany(db, o.size);
  AddGeneratedBankAccounts(db);
  AddGeneratedPaymentDiscounts(db);
  {
    TChequeListRequest request;
    request.PrintingDate = QDate(2023, 7, 1);
    request.DueBefore = QDate(2024, 1, 31);
    request.Bank.Account = 1000;
    request.Bank.Slot = 1;
    TTestWait wait(2);
    TChequeListBuilder list(db);
    list.Create_cheque_list(request, wait);
  }
  VacuumAnalyze(config, dir.Path(), db.SchemaName());
  const int perSupplier = o.size.CapRows / std::max(1, o.size.Suppliers);
  // Suppliers with no cheque on the list: all their invoices are open.
  QStringList free;
  {
    Query q(db, QStringLiteral("SELECT sup_code AS c FROM sup WHERE NOT EXISTS (SELECT 1 FROM apchqh WHERE apchqh_fou = "
                               "sup_code) ORDER BY %1").arg(db.Dialect().ByteOrder(QStringLiteral("sup_code"))));
    q.Open();
    for (; !q.Eof() && free.size() < 4; q.Next()) free << q.AsString(QStringLiteral("c"));
  }
  if (free.size() < 4) throw Exception(QStringLiteral("fewer than 4 suppliers without a pending cheque"));
  const QString supplier = free[0];

  TDataSource header, lines;
  TChequeEditor e(db, PendingChequePolicy(), 1, {header, lines}, 1, [] { return std::make_unique<TNoWait>(); });

  // The picker (the list's first cheque is left at once: it may hold
  // thousands of lines).
  e.Last();
  e.Insert();
  e.Header().FieldByName(QStringLiteral("Apchqh_fou")).SetAsString(supplier);
  e.SupplierExit(QString());
  int picked = 0, grouped = 0;
  const double picker = Best(o.repeat, [&] {
    e.FillPicker();
    picked = e.Picker().RecordCount();
  });
  const double query = Best(o.repeat, [&] { grouped = Baseline(db, supplier); });
  e.Cancel();
  std::printf("%-7s picker of %s (%d cap rows): %d invoices in %.1f ms; one GROUP BY query %d rows in %.1f ms; ratio %.2f\n",
              name, qPrintable(supplier), perSupplier, picked, picker, grouped, query, picker / query);

  // The store of 200 lines.
  const int big = NewCheque(e, supplier, 200);
  int stored = e.Lines().RecordCount();
  const QList<QVariantList> rows = LineRows(db, e);
  const double store = Best(o.repeat, [&] { StoreAgain(e); });
  const double raw = Best(o.repeat, [&] { RawStore(db, big, rows); });
  std::printf("%-7s store of a cheque of %d lines: %.1f ms; the same writes by prepared SQL %.1f ms; ratio %.2f\n", name,
              stored, store, raw, store / raw);

  // The move to a cheque of 20 lines: two such cheques, each move going
  // from one to the other.
  NewCheque(e, free[1], 20);
  NewCheque(e, free[2], 20);
  bool back = true;
  const double move = Best(o.repeat, [&] {
    (back ? e.Prior() : e.Next());
    back = !back;
  });
  std::printf("%-7s move to a cheque of %d lines: %.1f ms (%s 100 ms)\n", name, e.Lines().RecordCount(), move,
              move < 100 ? "under" : "OVER");

  // The store of a recurring cheque of 200 lines (a run of its own).
  {
    Query q(db, QStringLiteral("SELECT MAX(glm_account) AS a FROM glm"));
    q.Open();
    const int account = static_cast<int>(q.AsInteger(QStringLiteral("a")));
    q.Close();
    const TChequeEditPolicy policy = RecurringChequePolicy();
    TDataSource rh, rl;
    TChequeEditor r(db, policy, 2, {rh, rl}, 1, [] { return std::make_unique<TNoWait>(); });
    const int seq = NewRecurringCheque(r, 200, account);
    const QList<QVariantList> recurring = LineRows(db, r);
    // The store alone: the cheque's opening (its lock, its re-read) is the
    // user's, before.
    const double kept = Best(o.repeat, [&] { Store(r); }, [&] { OpenToStore(r); });
    const double sql = Best(o.repeat, [&] { RawStore(db, seq, recurring, policy); });
    std::printf("%-7s store of a recurring cheque of %d lines: %.1f ms; the same writes by prepared SQL %.1f ms; "
                "ratio %.2f (%s 1.5)\n",
                name, static_cast<int>(recurring.size()), kept, sql, kept / sql, kept / sql <= 1.5 ? "within" : "OVER");
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  o.size.Suppliers = 20;
  o.size.CapRows = 200000;
  o.size.Receivables.Clients = 1;
  o.size.Receivables.CarRows = 0;
  int docs = 0;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        if (ReadGeneratedCompanyOption(k, v, o.size, docs)) return true;
        if (k == QLatin1String("--repeat")) o.repeat = std::max(1, v.toInt());
        else return false;
        return true;
      },
      "usage: chqedit_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--repeat N] [--folder DIR]",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
