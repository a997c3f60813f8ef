// Long lists on a generated company (bench/posting's generator): the data
// grid's model over `sup` (the columns of the desktop's Suppliers panel) and
// the supplier picker's model, without a window. Each step is timed against
// the single SQL query that returns the same rows (the window of the
// equivalent ORDER BY ... LIMIT); the ratio is printed, for each size of
// company given, so that a step that grows with the table shows. Then the
// list of clients: its selection (a representative range and a territory
// pattern, in representative order) against the one query that returns the
// same rows, and the time to PDF of the whole detailed list.
//
//   lists_bench [--backend sqlite|pg|both] [--sizes 1000,10000] [--rows-per-supplier N]
//               [--repeat N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB (for
// example the cluster of scripts/pg-test-cluster.sh).

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>

#include "bench/posting/client_gen.h"
#include "bench/posting/company_gen.h"
#include "outside/pickers/picker_defs.h"
#include "outside/pickers/picker_model.h"
#include "receivables/custlist/custlist_qrfrm.h"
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
        if (k != QLatin1String("--rows-per-supplier")) return false;
        o.rowsPerSupplier = std::max(0, v.toInt());
        return true;
      },
      "usage: lists_bench [--backend sqlite|pg|both] [--sizes 1000,10000] [--rows-per-supplier N] [--repeat N] "
      "[--folder DIR]",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
