// Long lists on a generated company (bench/posting's generator): the data
// grid's model over `sup` (the columns of the desktop's Suppliers panel) and
// the supplier picker's model, without a window. Each step is timed against
// the single SQL query that returns the same rows (the window of the
// equivalent ORDER BY ... LIMIT); the ratio is printed, for each size of
// company given, so that a step that grows with the table shows. Then the
// list of clients: its selection (a representative range and a territory
// pattern, in representative order) against the one query that returns the
// same rows, and the time to PDF of the whole detailed list. Then, at the
// last size, the list of deposits on generated deposits (five bank
// accounts, two years): one account's month read through the report's
// source against one hand-written query (first connection apart, then
// steady state), the preview's first page, and the whole account to PDF
// with the peak memory at a tenth of it and whole.
//
//   lists_bench [--backend sqlite|pg|both] [--sizes 1000,10000] [--rows-per-supplier N]
//               [--repeat N] [--deposits N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh).

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>

#include "bench/posting/client_gen.h"
#include "bench/posting/company_gen.h"
#include "bench/report/first_paint.h"
#include "outside/pickers/picker_defs.h"
#include "outside/pickers/picker_model.h"
#include "receivables/custlist/custlist_qrfrm.h"
#include "receivables/depolist/depolist_qrfrm.h"
#include "runtime/report/report_preview.h"
#include "runtime/report/report_render.h"
#include "runtime/db/query.h"
#include "runtime/forms/db_grid.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  QList<int> sizes{1000, 10000};
  int rowsPerSupplier = 100;
  int repeat = 50;
  int deposits = 300000;
  QString folder = QDir::tempPath();
};

const QStringList kPanelFields = {"Sup_code", "Sup_name", "Sup_tel",     "Sup_adr1",        "Sup_adr2", "Sup_city",
                                  "Sup_prov", "Sup_country", "Sup_postal_code", "Sup_fax", "Sup_contact", "Sup_email"};
constexpr int kWindow = TKeysetModel::kWindow;

struct TTiming {
  double ms = 0;           // per run
  double statements = 0;   // sent to the backend per run
};

// Time and statements per run of `step`, `prepare` run untimed before each.
TTiming Time(Database& db, int repeat, const std::function<void()>& prepare, const std::function<void()>& step) {
  qint64 total = 0, statements = 0;
  QElapsedTimer t;
  for (int i = 0; i < repeat; ++i) {
    prepare();
    const qint64 before = db.StatementCount();
    t.start();
    step();
    total += t.nsecsElapsed();
    statements += db.StatementCount() - before;
  }
  return {static_cast<double>(total) / 1e6 / repeat, static_cast<double>(statements) / repeat};
}

// The single query: opened with its parameters, every row read.
void RunQuery(Query& q, const QVariant& from = QVariant()) {
  if (from.isValid()) q.SetParam(QStringLiteral("from"), from);
  q.SetParam(QStringLiteral("n"), kWindow);
  q.Open();
  for (; !q.Eof(); q.Next()) q.Value(0);
  q.Close();
}

void Report(const char* backend, int suppliers, const char* step, const TTiming& layer, const TTiming& raw) {
  std::printf("%-6s %6d  %-28s %8.3f ms %4.1f  %8.3f ms %4.1f  %5.2f\n", backend, suppliers, step, layer.ms,
              layer.statements, raw.ms, raw.statements, layer.ms / raw.ms);
  std::fflush(stdout);
}

// The grid model, as the Suppliers panel uses it.
void RunGrid(Database& db, const char* name, int suppliers, const TOptions& o) {
  const QString middle = GeneratedSupplierCode(suppliers / 2);
  const auto noPrep = [] {};
  Table sup(db, QStringLiteral("sup"));
  sup.Open();
  TDataSource source;
  source.SetDataSet(&sup);
  TDBGridModel grid;
  grid.SetColumns(kPanelFields);
  Query first(db, QStringLiteral("SELECT * FROM sup ORDER BY sup_code LIMIT :n"));
  Query last(db, QStringLiteral("SELECT * FROM sup ORDER BY sup_code DESC LIMIT :n"));
  Query atKey(db, QStringLiteral("SELECT * FROM sup WHERE sup_code >= :from ORDER BY sup_code LIMIT :n"));

  Report(name, suppliers, "grid: open",
         Time(db, o.repeat, [&] { grid.SetDataSource(nullptr), source.First(); }, [&] { grid.SetDataSource(&source); }),
         Time(db, o.repeat, noPrep, [&] { RunQuery(first); }));
  Report(name, suppliers, "grid: last (Ctrl+End)", Time(db, o.repeat, [&] { source.First(); }, [&] { source.Last(); }),
         Time(db, o.repeat, noPrep, [&] { RunQuery(last); }));
  if (grid.CurrentRow() != grid.rowCount() - 1) std::fprintf(stderr, "grid: Last did not reach the last row\n");
  Report(name, suppliers, "grid: key in the middle",
         Time(db, o.repeat, [&] { source.First(); }, [&] { grid.MoveToNearest(middle); }),
         Time(db, o.repeat, noPrep, [&] { RunQuery(atKey, middle); }));
  if (sup.FieldByName(QStringLiteral("Sup_code")).AsString() != middle) std::fprintf(stderr, "grid: key not reached\n");
  Report(name, suppliers, "grid: refresh at the last row",
         Time(db, o.repeat, [&] { source.Last(); }, [&] { source.Refresh(); }),
         Time(db, o.repeat, noPrep, [&] { RunQuery(last); }));
  grid.SetDataSource(nullptr);
}

// The supplier picker's opening (the first window), then the exact count
// it takes once the window is shown.
void RunPickerOpen(Database& db, const char* name, int suppliers, const TOptions& o, const char* step,
                   const char* countStep) {
  const TPickerDef& def = *FindPickerDef(QStringLiteral("vendpick"));
  Query pickFirst(db, QStringLiteral("SELECT sup_code, sup_name, sup_city, sup_tel FROM sup ORDER BY sup_code LIMIT :n"));
  Report(name, suppliers, step, Time(db, o.repeat, [] {}, [&] { TPickerModel m(db, def, QString(), 1); }),
         Time(db, o.repeat, [] {}, [&] { RunQuery(pickFirst); }));
  std::unique_ptr<TPickerModel> m;
  Query count(db, QStringLiteral("SELECT count(*) FROM sup"));
  Report(name, suppliers, countStep,
         Time(db, o.repeat, [&] { m.reset(), m = std::make_unique<TPickerModel>(db, def, QString(), 1); },
              [&] { m->TakeCount(); }),
         Time(db, o.repeat, [] {}, [&] { RunQuery(count); }));
  if (m->rowCount() != suppliers) std::fprintf(stderr, "picker: %d rows counted\n", m->rowCount());
}

void RunSize(Database& db, const char* name, int suppliers, const TOptions& o) {
  const auto noPrep = [] {};

  RunGrid(db, name, suppliers, o);

  // The supplier picker.
  const TPickerDef& def = *FindPickerDef(QStringLiteral("vendpick"));
  Query byName(db, QStringLiteral("SELECT sup_code, sup_name, sup_city, sup_tel FROM sup ORDER BY sup_name, sup_code LIMIT :n"));
  Query byNameLast(db, QStringLiteral("SELECT sup_code, sup_name, sup_city, sup_tel FROM sup ORDER BY sup_name DESC, "
                                      "sup_code DESC LIMIT :n"));
  RunPickerOpen(db, name, suppliers, o, "picker: open", "picker: count, after opening");
  TPickerModel picker(db, def, QString(), 1);
  picker.TakeCount();  // as on the turn after the window shows
  Report(name, suppliers, "picker: sort by name",
         Time(db, o.repeat, [&] { picker.sort(0); }, [&] { picker.sort(1); }),
         Time(db, o.repeat, noPrep, [&] { RunQuery(byName); }));
  Report(name, suppliers, "picker: last by name (End)",
         Time(db, o.repeat, [&] { picker.sort(0), picker.sort(1); },
              [&] { picker.data(picker.index(picker.rowCount() - 1, 0)); }),
         Time(db, o.repeat, noPrep, [&] { RunQuery(byNameLast); }));
}

// The generated clients all have representative R01 and no territory: here
// they get twenty representatives (R01 to R20) and territories of three
// letters whose first and third letters are the same (AxA, BxB, CxC).
void SpreadClients(Database& db, int clients) {
  Query q(db, QStringLiteral("UPDATE cli SET cli_salesrep = :rep, cli_terr = :terr WHERE cli_code = :code"));
  TAtomicWrite scope(db);
  for (int n = 0; n < clients; ++n) {
    const QChar first(QLatin1Char(static_cast<char>('A' + n % 3)));
    q.SetParam(QStringLiteral("rep"), QStringLiteral("R%1").arg(n % 20 + 1, 2, 10, QLatin1Char('0')));
    q.SetParam(QStringLiteral("terr"), QString(first) + QLatin1Char(static_cast<char>('A' + n % 4)) + first);
    q.SetParam(QStringLiteral("code"), GeneratedClientCode(n));
    q.ExecSql();
  }
  scope.Commit();
}

// The fields the detailed list prints.
const QStringList kListFields = {"Cli_code", "Cli_name", "Cli_adr1", "Cli_adr2", "Cli_city", "Cli_prov",
                                 "Cli_country", "Cli_postal_code", "Cli_tel", "Cli_charge_to", "Cli_ship_via",
                                 "Cli_tax_pro", "Cli_tax_fed", "Cli_date_last_sale", "Cli_date_last_pmt", "Cli_terr",
                                 "Cli_credit_limit", "Cli_salesrep", "Cli_discount", "Cli_date_created"};

// The list of clients: representatives R05 to R14 and the territories
// "A?A" (a third of them), in representative order: the rows the detailed
// list prints, read through its report source, against the one query that
// returns them; then the whole detailed list written as PDF.
void RunClientList(Database& db, const char* name, int clients, const TOptions& o) {
  SpreadClients(db, clients);
  Tcustlist_qrfrm list;
  const TClientListSelection selection{QString(), QString(), QStringLiteral("R05"), QStringLiteral("R14"),
                                       QStringLiteral("A?A")};
  int layerRows = 0, rawRows = 0;
  const TTiming layer = Time(db, o.repeat, [] {}, [&] {
    list.Run(db, selection, TClientListOrder::Salesrep, [&](TReport& r) {
      TReportDataSource& rows = *r.DataSource();
      layerRows = 0;
      for (rows.First(); !rows.Eof(); rows.Next(), ++layerRows)
        for (const QString& f : kListFields) rows.Value(f);
    });
  });
  Query q(db, QStringLiteral("SELECT ") + kListFields.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM cli WHERE cli_salesrep >= :from AND cli_salesrep <= :to "
                                 "AND substr(cli_terr, 1, 1) = 'A' AND substr(cli_terr, 3, 1) = 'A' "
                                 "AND length(cli_terr) >= 3 ORDER BY cli_salesrep, cli_code"));
  const TTiming raw = Time(db, o.repeat, [] {}, [&] {
    q.SetParam(QStringLiteral("from"), QStringLiteral("R05"));
    q.SetParam(QStringLiteral("to"), QStringLiteral("R14"));
    q.Open();
    rawRows = 0;
    for (; !q.Eof(); q.Next(), ++rawRows)
      for (int i = 0; i < kListFields.size(); ++i) q.Value(i);
    q.Close();
  });
  if (layerRows != rawRows) std::fprintf(stderr, "client list: %d rows, the query %d\n", layerRows, rawRows);
  Report(name, clients, "client list: selection", layer, raw);

  QTemporaryDir dir;
  QElapsedTimer t;
  t.start();
  QString error;
  TLayoutResult pages;
  bool written = false;
  list.Run(db, {}, TClientListOrder::Clients, [&](TReport& r) {
    written = ExportReportPdf(r, dir.filePath(QStringLiteral("clients.pdf")), &error, &pages);
  });
  if (!written) std::fprintf(stderr, "client list: no PDF: %s\n", qPrintable(error));
  std::printf("%-6s %6d  %-28s %8.1f s, %d pages, %d rows selected\n", name, clients, "client list: whole as PDF",
              static_cast<double>(t.elapsed()) / 1000, pages.pages, layerRows);
  std::fflush(stdout);
}

// ---- The list of deposits

constexpr int kBanks = 5;
int BankAccountOf(int n) { return 1000 + 10 * (n % kBanks); }

// `count` deposits (type 1), spread evenly over the five bank accounts 1000
// to 1040 and over 2023 and 2024 (about 2,500 a month per account at
// 300,000), numbered "100000" .. per account, each for one of the
// generated clients (one in fifty without a client); with a disbursement
// (type 2) per hundred deposits that the list leaves out. Written with one
// prepared insert, in batches.
void GenerateDeposits(Database& db, int count, int clients) {
  constexpr int kBatch = 10000;
  Query q(db, QStringLiteral("INSERT INTO concil (concil_type, concil_reference, concil_fou_cli_emp, concil_nom, "
                             "concil_date, concil_montant, concil_tag, concil_account) "
                             "VALUES (:t, :r, :c, :nom, :d, :m, :tag, :a)"));
  const int perAccount = std::max(1, count / kBanks);
  for (int from = 0; from < count; from += kBatch) {
    TAtomicWrite scope(db);
    for (int n = from; n < std::min(count, from + kBatch); ++n) {
      const int k = n / kBanks;  // the deposit's rank in its account
      const bool disbursement = n % 100 == 99;
      const bool noClient = n % 50 == 7;
      q.SetParam(QStringLiteral("t"), disbursement ? 2 : 1);
      q.SetParam(QStringLiteral("r"), QString::number(100000 + k));
      q.SetParam(QStringLiteral("c"), noClient ? QStringLiteral("") : GeneratedClientCode((n * 7) % std::max(1, clients)));
      q.SetParam(QStringLiteral("nom"), QStringLiteral("Deposit %1").arg(n));
      q.SetParam(QStringLiteral("d"), QDate(2023, 1, 1).addDays(static_cast<qint64>(k) * 730 / perAccount));
      q.SetParam(QStringLiteral("m"), MoneyParam(db, Currency::FromCount((disbursement ? -1 : 1) * (100000 + (n % 9973) * 100))));
      q.SetParam(QStringLiteral("tag"), false);
      q.SetParam(QStringLiteral("a"), BankAccountOf(n));
      q.ExecSql();
    }
    scope.Commit();
  }
}

// What the list reads of each row: the printed fields and the description.
const QStringList kDepositFields = {"Concil_reference", "Concil_fou_cli_emp", "name", "Concil_date", "Concil_montant"};

struct TDepositRead {
  int rows = 0;
  Currency total;
};

// Runs `action` with the peak memory it reaches over what the process held
// before, in kB.
long PeakGrowthKb(const std::function<void()>& action) {
  ResetPeakMemory();
  const long before = MemoryKb("VmRSS:");
  action();
  return MemoryKb("VmHWM:") - before;
}

void RunDepositList(Database& db, const TDbConfig& config, const char* name, int clients, const TOptions& o) {
  QElapsedTimer gen;
  gen.start();
  GenerateDeposits(db, o.deposits, clients);
  std::printf("%-6s %6d  generated %d deposits over %d accounts in %.1f s\n", name, clients, o.deposits, kBanks,
              static_cast<double>(gen.elapsed()) / 1000);
  const TBankAccount bank{QStringLiteral("Bank 1000"), 1000, 1};
  const TDepositSelection month{bank, QString(), QString(), QDate(2024, 3, 1), QDate(2024, 3, 31)};
  Tdepolist_qrfrm list;
  TDepositRead layer, raw;
  auto readList = [&](Database& on) {
    list.Run(on, month, TDepositOrder::Reference, [&](TReport& r) {
      TReportDataSource& rows = *r.DataSource();
      layer = {};
      for (rows.First(); !rows.Eof(); rows.Next(), ++layer.rows) {
        for (const QString& f : kDepositFields) rows.Value(f);
        layer.total += rows.Value(QStringLiteral("Concil_montant")).value<Currency>();
      }
    });
  };
  const QString sql = QStringLiteral(
      "SELECT d.concil_reference, d.concil_fou_cli_emp, COALESCE(c.cli_name, d.concil_nom), d.concil_date, "
      "%1 FROM concil d LEFT JOIN cli c ON c.cli_code = d.concil_fou_cli_emp "
      "WHERE d.concil_type = 1 AND d.concil_account = :a AND d.concil_date >= :f AND d.concil_date <= :t "
      "ORDER BY length(ltrim(d.concil_reference, '0')), ltrim(d.concil_reference, '0'), d.concil_reference, "
      "d.concil_seq");
  auto readQuery = [&](Database& on) {
    Query q(on, sql.arg(on.Dialect().MoneyCount(QStringLiteral("d.concil_montant"))));
    q.SetParam(QStringLiteral("a"), bank.Account);
    q.SetParam(QStringLiteral("f"), month.FromDate);
    q.SetParam(QStringLiteral("t"), month.ToDate);
    q.Open();
    raw = {};
    for (; !q.Eof(); q.Next(), ++raw.rows) {
      for (int i = 0; i < 4; ++i) q.Value(i);
      raw.total += Currency::FromCount(q.Value(4).toLongLong());
    }
    q.Close();
  };
  // The first run of each on a connection of its own, then steady state.
  {
    Database first(config, db.Folder());
    const double l = TimeMs([&] { readList(first); });
    Database second(config, db.Folder());
    const double q = TimeMs([&] { readQuery(second); });
    std::printf("%-6s %6d  %-28s %8.3f ms       %8.3f ms       %5.2f\n", name, layer.rows,
                "deposits: month, first", l, q, l / q);
  }
  const TTiming layerTime = Time(db, o.repeat, [] {}, [&] { readList(db); });
  const TTiming rawTime = Time(db, o.repeat, [] {}, [&] { readQuery(db); });
  if (layer.rows != raw.rows || layer.total != raw.total)
    std::fprintf(stderr, "deposits: %d rows, total %s; the query %d, %s\n", layer.rows, qPrintable(layer.total.ToString()),
                 raw.rows, qPrintable(raw.total.ToString()));
  Report(name, layer.rows, "deposits: month", layerTime, rawTime);

  // The preview's first page of that month.
  double firstPage = -1;
  list.Run(db, month, TDepositOrder::Reference, [&](TReport& r) {
    QElapsedTimer t;
    t.start();
    TReportPreview preview(r, -1);
    TFirstPaint paint(preview.findChild<TReportPageView*>(QStringLiteral("PageView")), t);
    preview.show();
    while (paint.Seconds() < 0 && !preview.Counted()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    firstPage = paint.Seconds() * 1000;
    preview.reject();
  });
  std::printf("%-6s %6d  %-28s %8.1f ms (goal: under 100 ms)\n", name, layer.rows, "deposits: preview, 1st page",
              firstPage);

  // The whole account to PDF, and a tenth of it, with the peak memory.
  QTemporaryDir dir;
  for (const int days : {73, 0}) {
    TDepositSelection whole{bank};
    if (days) whole.FromDate = QDate(2023, 1, 1), whole.ToDate = QDate(2023, 1, 1).addDays(days - 1);
    QString error;
    TLayoutResult pages;
    bool written = false;
    QElapsedTimer t;
    t.start();
    const long growth = PeakGrowthKb([&] {
      list.Run(db, whole, TDepositOrder::Reference, [&](TReport& r) {
        written = ExportReportPdf(r, dir.filePath(QStringLiteral("deposits.pdf")), &error, &pages);
      });
    });
    if (!written) std::fprintf(stderr, "deposits: no PDF: %s\n", qPrintable(error));
    std::printf("%-6s %6s  %-28s %8.1f s, %d pages, peak memory +%.1f MB\n", name, "", days ? "deposits: 73 days to PDF"
                                                                                          : "deposits: account to PDF",
                static_cast<double>(t.elapsed()) / 1000, pages.pages, growth / 1024.0);
    std::fflush(stdout);
  }
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const char* name = config.Backend == TDbBackend::SQLite ? "sqlite" : "pg";
  std::printf("%-6s %6s  %-28s %16s  %16s  %5s\n", "", "supp.", "step", "layer, statements", "one query, st.",
              "ratio");
  for (int suppliers : o.sizes) {
    QTemporaryDir dir(QDir(o.folder).filePath(QStringLiteral("lists-bench-XXXXXX")));
    if (!dir.isValid()) throw std::runtime_error("cannot create the temporary folder");
    {
      Database db(config, dir.path());
      QElapsedTimer gen;
      gen.start();
      GenerateCompany(db, {suppliers, suppliers * o.rowsPerSupplier, {suppliers, 0}});  // as many clients, no rows
      std::printf("%-6s %6d  generated with %d cap rows in %.1f s\n", name, suppliers, suppliers * o.rowsPerSupplier,
                  static_cast<double>(gen.elapsed()) / 1000);
      RunSize(db, name, suppliers, o);
      if (config.Backend == TDbBackend::PostgreSQL) {
        // As the server's autovacuum leaves the table some time after its
        // rows were written: its visibility map set, so that the count
        // reads an index alone instead of every row of the table.
        VacuumAnalyze(config, dir.path(), db.SchemaName(), QStringLiteral("sup"));
        RunPickerOpen(db, name, suppliers, o, "picker: open, vacuumed", "picker: count, vacuumed");
      }
      RunClientList(db, name, suppliers, o);
      if (suppliers == o.sizes.last() && o.deposits > 0) RunDepositList(db, config, name, suppliers, o);
    }
    if (config.Backend == TDbBackend::PostgreSQL) DropTestSchema(config, dir.path());
  }
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        if (ReadSizesOption(k, v, o.sizes, o.repeat)) return true;
        if (k == QLatin1String("--deposits")) {
          o.deposits = std::max(0, v.toInt());
          return true;
        }
        if (k != QLatin1String("--rows-per-supplier")) return false;
        o.rowsPerSupplier = std::max(0, v.toInt());
        return true;
      },
      "usage: lists_bench [--backend sqlite|pg|both] [--sizes 1000,10000] [--rows-per-supplier N] [--repeat N] "
      "[--deposits N] [--folder DIR]",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
