// The payment engine on a generated company (bench/posting: 10,000
// suppliers, 1,000,000 payables rows by default, two bank accounts):
//  - disbursements paying two invoices each, posted through the engine
//    (TPaymentPosting under the payables payment profile; the work tables
//    filled beforehand, as the screen does), against the same rows written
//    by prepared SQL, one transaction per disbursement;
//  - the open documents of a supplier with 10,000 payables rows (5,000
//    invoices, each a purchase and a part payment), filled by the engine,
//    against one GROUP BY query that gives the same rows;
//  - a supplier of 10,000 open invoices chosen on the payment screen
//    (TPaymentScreen: the open documents and the default distribution)
//    until the open-documents grid holds its first rows, against one
//    GROUP BY query that gives the same rows.
// Prints the times, the ratios and the statements each sends.
//
//   payment_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--docs N] [--repeat N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/posting/company_gen.h"
#include "ledger/cash_documents.h"
#include "ledger/payment_posting.h"
#include "ledger/payment_screen.h"
#include "payables/common/payables_profile.h"
#include "runtime/db/query.h"
#include "runtime/forms/db_grid.h"
#include "runtime/link/linku.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  TGeneratedCompany size;
  int docs = 1000;
  int repeat = 5;
  QString folder = QDir::tempPath();
};

const QDate kDate(2024, 3, 20);
const QString kBig = QStringLiteral("BIG");
constexpr int kBigInvoices = 5000;
const QString kHuge = QStringLiteral("HUGE");
constexpr int kHugeInvoices = 10000;

// An invoice a disbursement pays.
struct TPaid {
  QString invoice;
  QDate date, due;
  Currency amount, payment;
};

struct TDisbursement {
  QString supplier, reference;
  int bank = 0;
  std::vector<TPaid> paid;
  Currency Total() const {
    Currency sum;
    for (const TPaid& p : paid) sum += p.payment;
    return sum;
  }
};

// The rows the engine writes for a disbursement, by prepared statements.
class TRawWriter {
 public:
  explicit TRawWriter(Database& db) : db_(db) {
    header_.SetSql(QStringLiteral("INSERT INTO tjlh (tjlh_period, tjlh_journal, tjlh_reference, tjlh_date, tjlh_type, "
                                  "tjlh_tot_debit, tjlh_tot_credit, tjlh_memo, tjlh_user, tjlh_stamp) VALUES "
                                  "(4, 4, :r, :d, '', :a, :a, :m, 'BENCH', :t)"));
    line_.SetSql(QStringLiteral("INSERT INTO tjld (tjld_period, tjld_journal, tjld_reference, tjld_date, tjld_account, "
                                "tjld_debit, tjld_credit, tjld_description) VALUES (4, 4, :r, :d, :acc, :dr, :cr, :desc)"));
    concil_.SetSql(QStringLiteral("INSERT INTO concil (concil_type, concil_reference, concil_fou_cli_emp, concil_nom, "
                                  "concil_date, concil_montant, concil_tag, concil_account) VALUES (2, :r, :s, :n, :d, :a, 0, :acc)"));
    QString columns = QStringLiteral("reference, supplier, date, not_to_sup, comments, stamp, \"user\"");
    QString values = QStringLiteral(":r, :s, :d, 0, '', :t, 'BENCH'");
    for (const char* stem : {"account", "debit", "credit"})
      for (int k = 1; k <= kCashDocumentSlots; ++k) {
        columns += QStringLiteral(", %1%2").arg(QLatin1String(stem)).arg(k);
        values += QStringLiteral(", :%1%2").arg(QLatin1String(stem)).arg(k);
      }
    document_.SetSql(QStringLiteral("INSERT INTO cdorihdr (%1) VALUES (%2) RETURNING seq").arg(columns, values));
    cap_.SetSql(QStringLiteral("INSERT INTO cap (cap_supplier, cap_invoice, cap_ref, cap_date, cap_type, cap_du_date, "
                               "cap_amount, cap_memo, cap_user, cap_stamp) VALUES (:s, :i, :r, :d, '2', :due, :a, '', "
                               "'BENCH', :t)"));
    paid_.SetSql(QStringLiteral("INSERT INTO cdoridet (reference, supplier, date, header_seq, invoice, invoice_date, "
                                "invoice_due_date, invoice_amount, invoice_payment) VALUES (:r, :s, :d, :h, :i, :id, :due, :a, :p)"));
    supplier_.SetSql(QStringLiteral("UPDATE sup SET sup_current_bal = sup_current_bal - :a, sup_date_last_pmt = :d "
                                    "WHERE sup_code = :s"));
  }

  void Write(const TDisbursement& d) {
    const QDateTime now = QDateTime::currentDateTime();
    const Currency total = d.Total();
    const QVariant zero = MoneyParam(db_, Currency()), amount = MoneyParam(db_, total);
    TAtomicWrite scope(db_);
    header_.SetParam(QStringLiteral("r"), d.reference);
    header_.SetParam(QStringLiteral("d"), kDate);
    header_.SetParam(QStringLiteral("a"), amount);
    header_.SetParam(QStringLiteral("m"), QStringLiteral("Supplier"));
    header_.SetParam(QStringLiteral("t"), now);
    header_.ExecSql();
    const int accounts[2] = {2100, d.bank};
    for (int k = 0; k < 2; ++k) {
      line_.SetParam(QStringLiteral("r"), d.reference);
      line_.SetParam(QStringLiteral("d"), kDate);
      line_.SetParam(QStringLiteral("acc"), accounts[k]);
      line_.SetParam(QStringLiteral("dr"), k == 0 ? amount : zero);
      line_.SetParam(QStringLiteral("cr"), k == 0 ? zero : amount);
      line_.SetParam(QStringLiteral("desc"), QStringLiteral("Line"));
      line_.ExecSql();
    }
    concil_.SetParam(QStringLiteral("r"), d.reference);
    concil_.SetParam(QStringLiteral("s"), d.supplier);
    concil_.SetParam(QStringLiteral("n"), QStringLiteral("Supplier"));
    concil_.SetParam(QStringLiteral("d"), kDate);
    concil_.SetParam(QStringLiteral("a"), MoneyParam(db_, -total));
    concil_.SetParam(QStringLiteral("acc"), d.bank);
    concil_.ExecSql();
    document_.SetParam(QStringLiteral("r"), d.reference);
    document_.SetParam(QStringLiteral("s"), d.supplier);
    document_.SetParam(QStringLiteral("d"), kDate);
    document_.SetParam(QStringLiteral("t"), now);
    for (int k = 1; k <= kCashDocumentSlots; ++k) {
      document_.SetParam(QStringLiteral("account%1").arg(k), k == 1 ? 2100 : k == 2 ? d.bank : 0);
      document_.SetParam(QStringLiteral("debit%1").arg(k), k == 1 ? amount : zero);
      document_.SetParam(QStringLiteral("credit%1").arg(k), k == 2 ? amount : zero);
    }
    document_.Open();
    const qint64 seq = document_.AsInteger(QStringLiteral("seq"));
    document_.Close();
    for (const TPaid& p : d.paid) {
      cap_.SetParam(QStringLiteral("s"), d.supplier);
      cap_.SetParam(QStringLiteral("i"), p.invoice);
      cap_.SetParam(QStringLiteral("r"), d.reference);
      cap_.SetParam(QStringLiteral("d"), kDate);
      cap_.SetParam(QStringLiteral("due"), p.due);
      cap_.SetParam(QStringLiteral("a"), MoneyParam(db_, -p.payment));
      cap_.SetParam(QStringLiteral("t"), now);
      cap_.ExecSql();
      paid_.SetParam(QStringLiteral("r"), d.reference);
      paid_.SetParam(QStringLiteral("s"), d.supplier);
      paid_.SetParam(QStringLiteral("d"), kDate);
      paid_.SetParam(QStringLiteral("h"), seq);
      paid_.SetParam(QStringLiteral("i"), p.invoice);
      paid_.SetParam(QStringLiteral("id"), p.date);
      paid_.SetParam(QStringLiteral("due"), p.due);
      paid_.SetParam(QStringLiteral("a"), MoneyParam(db_, p.amount));
      paid_.SetParam(QStringLiteral("p"), MoneyParam(db_, p.payment));
      paid_.ExecSql();
    }
    supplier_.SetParam(QStringLiteral("a"), amount);
    supplier_.SetParam(QStringLiteral("d"), kDate);
    supplier_.SetParam(QStringLiteral("s"), d.supplier);
    supplier_.ExecSql();
    scope.Commit();
  }

 private:
  Database& db_;
  Query header_{db_}, line_{db_}, concil_{db_}, document_{db_}, cap_{db_}, paid_{db_}, supplier_{db_};
};

// The supplier with 10,000 payables rows: each invoice a purchase and a
// part payment dated after it (so that the first row's values are the
// least of each column but the memo, the greatest: one GROUP BY gives them).
void AddBigSupplier(Database& db, const QString& code, int invoices) {
  TAtomicWrite scope(db);
  Query sup(db, QStringLiteral("INSERT INTO sup (sup_code, sup_name, sup_du_days, sup_currency, sup_bank_account, "
                               "sup_current_bal) VALUES (:c, 'Big supplier', 30, 0, 1000, 0)"));
  sup.SetParam(QStringLiteral("c"), code);
  sup.ExecSql();
  Query cap(db, QStringLiteral("INSERT INTO cap (cap_supplier, cap_invoice, cap_ref, cap_date, cap_type, cap_du_date, "
                               "cap_amount, cap_memo, cap_user, cap_stamp) VALUES (:c, :i, :r, :d, :t, :due, :a, :m, 'GEN', :d)"));
  cap.SetParam(QStringLiteral("c"), code);
  for (int n = 0; n < invoices; ++n) {
    const QDate date = QDate(2023, 1, 1).addDays(n % 365);
    for (int row = 0; row < 2; ++row) {
      cap.SetParam(QStringLiteral("i"), QStringLiteral("B%1").arg(n, 6, 10, QLatin1Char('0')));
      cap.SetParam(QStringLiteral("r"), row == 0 ? QStringLiteral("") : QStringLiteral("PAY%1").arg(n));
      cap.SetParam(QStringLiteral("d"), date.addDays(row * 10));
      cap.SetParam(QStringLiteral("t"), row == 0 ? QStringLiteral("1") : QStringLiteral("2"));
      cap.SetParam(QStringLiteral("due"), date.addDays(30));
      cap.SetParam(QStringLiteral("a"), MoneyParam(db, Currency::FromCount(row == 0 ? 1000000 : -250000)));
      cap.SetParam(QStringLiteral("m"), row == 0 ? QStringLiteral("Purchase") : QStringLiteral("Part payment"));
      cap.ExecSql();
    }
  }
  scope.Commit();
}

// The two invoices of the supplier's first open documents that a
// disbursement pays (40% and 30% of them).
TDisbursement Choose(TPaymentWork& work, Table& sup, const QString& supplier, const QString& reference) {
  TDisbursement d{supplier, reference, 0, {}};
  sup.FindKey({supplier});
  d.bank = sup.FieldByName(QStringLiteral("Sup_bank_account")).AsInteger();
  work.FillOpenDocuments(supplier);
  Table& docs = work.OpenDocuments();
  int percent = 40;
  for (docs.First(); !docs.Eof() && d.paid.size() < 2; docs.Next(), percent -= 10) {
    const Currency amount = docs.FieldByName(QStringLiteral("Car_amount")).AsCurrency();
    d.paid.push_back({docs.FieldByName(QStringLiteral("Car_invoice")).AsString(), docs.FieldByName(QStringLiteral("Car_date")).AsDate(),
                      docs.FieldByName(QStringLiteral("Car_du_date")).AsDate(), amount, amount * percent / 100});
  }
  return d;
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const char* name = config.Backend == TDbBackend::SQLite ? "sqlite" : "pg";
  QTemporaryDir dir(QDir(o.folder).filePath(QStringLiteral("payment-bench-XXXXXX")));
  if (!dir.isValid()) throw std::runtime_error("cannot create the temporary folder");
  Database db(config, dir.path());
  LinkSection.UserName = QStringLiteral("BENCH");
  QElapsedTimer gen;
  gen.start();
  GenerateCompany(db, o.size);
  AddGeneratedBankAccounts(db);
  AddBigSupplier(db, kBig, kBigInvoices);
  AddBigSupplier(db, kHuge, kHugeInvoices);
  std::printf("%-7s generated %d suppliers, %d cap rows, two bank accounts, suppliers of %d and %d cap rows in %.1f s\n",
              name, o.size.Suppliers, o.size.CapRows, 2 * kBigInvoices, 2 * kHugeInvoices, Seconds(gen));
  std::fflush(stdout);

  const TPaymentProfile& profile = PayablesPaymentProfile();
  TPaymentWork work(db, profile, 1);
  TPaymentPosting posting(db, profile);
  Table sup(db, QStringLiteral("sup")), ctrl(db, QStringLiteral("ctrl")), glm(db, QStringLiteral("glm"));
  sup.Open();
  ctrl.Open();
  glm.Open();
  TTestWait wait(2);
  double posted = 0;
  qint64 statements = 0;
  for (int n = 0; n < o.docs; ++n) {
    const QString supplier = GeneratedSupplierCode((n * 7) % o.size.Suppliers);
    const TDisbursement d = Choose(work, sup, supplier, QStringLiteral("E%1").arg(n, 7, 10, QLatin1Char('0')));
    Table& docs = work.OpenDocuments();
    for (const TPaid& p : d.paid) {
      docs.FindKey({p.invoice});
      docs.Edit();
      docs.FieldByName(QStringLiteral("Car_Payment")).SetAsCurrency(p.payment);
      docs.Post();
    }
    work.RebuildDistribution(ctrl, glm, 0, d.bank);  // the payables account, then the supplier's bank
    Table& lines = work.Distribution();
    lines.First();
    lines.Edit();
    lines.FieldByName(QStringLiteral("Tmp_debit")).SetAsCurrency(d.Total());
    work.PostLine();
    lines.Next();
    lines.Edit();
    lines.FieldByName(QStringLiteral("Tmp_credit")).SetAsCurrency(d.Total());
    work.PostLine();
    TPaymentDocument doc;
    doc.PartyCode = supplier;
    doc.Reference = d.reference;
    doc.Date = kDate;
    doc.Comment = QStringLiteral("Bench");
    doc.Period = 4;
    const qint64 before = db.StatementCount();
    QElapsedTimer t;
    t.start();
    posting.Post(doc, work, wait);
    posted += Seconds(t);
    statements += db.StatementCount() - before;
  }
  // The same disbursements' rows, for other suppliers, by prepared SQL.
  std::vector<TDisbursement> raw;
  for (int n = 0; n < o.docs; ++n)
    raw.push_back(Choose(work, sup, GeneratedSupplierCode((n * 7 + 3) % o.size.Suppliers), QStringLiteral("R%1").arg(n, 7, 10, QLatin1Char('0'))));
  work.Empty();
  TRawWriter writer(db);
  const qint64 before = db.StatementCount();
  QElapsedTimer t;
  t.start();
  for (const TDisbursement& d : raw) writer.Write(d);
  const double written = Seconds(t);
  const double rawStatements = static_cast<double>(db.StatementCount() - before) / o.docs;
  std::printf("%-7s %d disbursements of two invoices: engine %.3f s (%.2f ms each), prepared SQL %.3f s (%.2f ms each), "
              "ratio %.2f (goal 3)\n",
              name, o.docs, posted, posted * 1000 / o.docs, written, written * 1000 / o.docs, posted / written);
  std::printf("%-7s statements per disbursement: engine %.1f, prepared SQL %.1f\n", name,
              static_cast<double>(statements) / o.docs, rawStatements);
  std::fflush(stdout);

  // Open documents of the big supplier: the engine's fill against one
  // GROUP BY query of the same rows, best of `repeat` runs each.
  double fill = 1e9, query = 1e9;
  int filled = 0, grouped = 0;
  const TSqlDialect& dialect = db.Dialect();
  // The rows of a supplier's open documents by one query.
  const auto groupBy = [&](const QString& supplier, int* rows) {
    QElapsedTimer g;
    g.start();
    Query q(db, QStringLiteral("SELECT cap_invoice, MIN(cap_ref) AS r, MIN(cap_date) AS d, MIN(cap_du_date) AS u, %1 AS a, "
                               "MAX(cap_memo) AS m FROM cap WHERE cap_supplier = :s GROUP BY cap_invoice ORDER BY cap_invoice")
                    .arg(dialect.MoneyCount(QStringLiteral("SUM(cap_amount)"))));
    q.SetParam(QStringLiteral("s"), supplier);
    q.Open();
    for (; !q.Eof(); q.Next()) ++*rows;
    return Seconds(g);
  };
  for (int r = 0; r < o.repeat; ++r) {
    t.start();
    work.FillOpenDocuments(kBig);
    fill = std::min(fill, Seconds(t));
    filled = work.OpenDocuments().RecordCount();
    grouped = 0;
    query = std::min(query, groupBy(kBig, &grouped));
  }
  std::printf("%-7s open documents of a supplier with %d cap rows (%d invoices, %d rows by the query): engine %.1f ms, "
              "GROUP BY %.1f ms, ratio %.2f (goal 2)\n",
              name, 2 * kBigInvoices, filled, grouped, fill * 1000, query * 1000, fill / query);
  std::fflush(stdout);

  // The payment screen: the supplier of 10,000 open invoices chosen, until
  // the open-documents grid holds its first rows (the screen's own work
  // tables, session 2).
  TDBGridModel grid;
  grid.SetColumns({QStringLiteral("Car_invoice"), QStringLiteral("Car_date"), QStringLiteral("Car_du_date"),
                   QStringLiteral("Car_amount"), QStringLiteral("Car_Payment")});
  Table periods(db, QStringLiteral("Periods"));
  periods.Open();
  double choose = 1e9;
  int shown = 0, told = 0;
  query = 1e9;
  for (int r = 0; r < o.repeat; ++r) {
    TPaymentScreen screen(profile, {&db, &sup, &glm, &ctrl, &periods}, 2, [&](TPaymentMessage, TPaymentFocus) { ++told; });
    grid.SetDataSource(&screen.OpenDocuments());
    t.start();
    screen.ChooseParty(kHuge);
    shown = 0;
    for (int row = 0; row < std::min(grid.rowCount(), 30); ++row)
      if (!grid.index(row, 0).data().toString().isEmpty()) ++shown;
    choose = std::min(choose, Seconds(t));
    grid.SetDataSource(nullptr);
    grouped = 0;
    query = std::min(query, groupBy(kHuge, &grouped));
  }
  std::printf("%-7s supplier of %d open invoices chosen on the payment screen, %d rows shown (%d by the query, %d messages): "
              "screen %.1f ms, GROUP BY %.1f ms, ratio %.2f (goal 2)\n",
              name, kHugeInvoices, shown, grouped, told, choose * 1000, query * 1000, choose / query);
  std::fflush(stdout);
  if (config.Backend == TDbBackend::PostgreSQL) DropTestSchema(config, dir.path());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TOptions o;
  const bool known = ReadBenchArguments(
      app.arguments(), o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        if (ReadGeneratedCompanyOption(k, v, o.size, o.docs)) return true;
        if (k == QLatin1String("--repeat")) o.repeat = std::max(1, v.toInt());
        else return false;
        return true;
      },
      "usage: payment_bench [--backend sqlite|pg|both] [--suppliers N] [--rows N] [--docs N] [--repeat N] [--folder DIR]");
  if (!known) return 2;
  return RunOnBackends(o.backends, [&](const TDbConfig& config) { RunBackend(config, o); });
}
