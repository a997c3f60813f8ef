// The purchase order inquiry on the generated company (10,000 suppliers,
// 100,000 orders of 1 to 8 lines), on each backend, through Tpoinquiry_dm
// and the grid's model, against the same statements run raw (prepared
// queries):
//  - the list opened newest first and its first 200 rows read (number,
//    store, destination, supplier's name, date, total);
//  - a "CONTAINING" search on "Ship to name" and its first 200 rows;
//  - the lines of the first 1,000 orders of the list, each line's shown
//    values read (the data module follows the current order).
// Each case runs --repeat times (5), each way in turn: prints the best time
// of each, their ratio, the statements one run sends, and the process's
// resident memory after each case and at its peak.
//
//   poinquiry_bench [--backend sqlite|pg|both] [--suppliers N] [--orders N] [--products N] [--repeat N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB.


#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "bench/posting/company_gen.h"
#include "bench/posting/purchasing_gen.h"
#include "purchasing/poinquiry/poinquiry_dm.h"
#include "runtime/books/number_text.h"
#include "runtime/db/db_stats.h"
#include "runtime/db/query.h"
#include "runtime/forms/db_grid.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  int repeat = 5;
  TGeneratedCompany company{10000, 0};
  TGeneratedPurchasing purchasing;
  QString folder = QDir::tempPath();
};

constexpr int kRows = 200;
constexpr int kOrdersWithLines = 1000;
const QString kShipToName = QStringLiteral("Store 2");

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// Resident memory now and at its peak, in MB.
double ResidentMb() { return static_cast<double>(MemoryKb("VmRSS:")) / 1024; }
double PeakMb() { return static_cast<double>(MemoryKb("VmHWM:")) / 1024; }


void Report(const char* backend, const char* step, double layer, qint64 layerStatements, double raw, qint64 rawStatements) {
  std::printf("%-7s %-38s Tpoinquiry_dm %8.2f ms (%4lld statements), raw SQL %8.2f ms (%4lld), ratio %.2f; resident %.0f MB\n",
              backend, step, layer, static_cast<long long>(layerStatements), raw, static_cast<long long>(rawStatements),
              layer / raw, ResidentMb());
  std::fflush(stdout);
}

// Reads the first `rows` rows of a grid model, every column.
void ReadRows(TDBGridModel& model, int rows) {
  for (int r = 0; r < std::min(rows, model.rowCount()); ++r)
    for (int c = 0; c < model.columnCount(); ++c) model.data(model.index(r, c));
}

// The list's statements run raw: the count and the first rows of the
// orders (newest first, optionally narrowed), and the name of each
// supplier met, read once.
class TRawList {
 public:
  explicit TRawList(Database& db) : db_(db), supplier_(db, QStringLiteral("SELECT sup_name FROM sup WHERE sup_code = :c")) {}

  void Read(const QString& where, const QVariant& param) {
    const QString filter = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    Query count(db_, QStringLiteral("SELECT COUNT(*) AS n FROM cfhdr") + filter);
    Query rows(db_, QStringLiteral("SELECT cfhdr_doc, cfhdr_order_number, cfhdr_store, cfhdr_shp_nom, cfhdr_supplier, "
                                   "cfhdr_date, cfhdr_total FROM cfhdr%1 ORDER BY %2 LIMIT %3")
                        .arg(filter, Descending(NumberTextOrderSql(QStringLiteral("cfhdr_order_number"))) +
                                         QStringLiteral(", cfhdr_doc DESC"))
                        .arg(kRows));
    if (!where.isEmpty()) {
      count.SetParam(QStringLiteral("p"), param);
      rows.SetParam(QStringLiteral("p"), param);
    }
    count.Open();
    rows.Open();
    QHash<QString, QString> names;
    for (; !rows.Eof(); rows.Next()) {
      const QString code = rows.AsString(QStringLiteral("cfhdr_supplier"));
      if (names.contains(code)) continue;
      supplier_.SetParam(QStringLiteral("c"), code);
      supplier_.Open();
      names.insert(code, supplier_.Eof() ? QString() : supplier_.AsString(QStringLiteral("sup_name")));
    }
  }

 private:
  static QString Descending(const QString& terms) {
    QStringList parts = terms.split(QStringLiteral(", "));
    for (QString& p : parts) p += QStringLiteral(" DESC");
    return parts.join(QStringLiteral(", "));
  }
  Database& db_;
  Query supplier_;
};

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const char* name = config.Backend == TDbBackend::SQLite ? "sqlite" : "pg";
  QTemporaryDir dir(QDir(o.folder).filePath(QStringLiteral("poinquiry-bench-XXXXXX")));
  if (!dir.isValid()) throw std::runtime_error("cannot create the temporary folder");
  {
    Database db(config, dir.path());
    QElapsedTimer t;
    t.start();
    GenerateCompany(db, o.company);
    GeneratePurchasing(db, o.purchasing);
    std::printf("%-7s generated %d suppliers, %d orders in %.1f s; resident %.0f MB\n", name, o.company.Suppliers,
                o.purchasing.Orders, Ms(t) / 1000, ResidentMb());
    std::fflush(stdout);
  }

  Tpoinquiry_dm dm(nullptr);
  dm.Connect(config, dir.path(), true);
  TDBGridModel list, lines;
  list.SetColumns({QStringLiteral("Cfhdr_order_number"), QStringLiteral("Cfhdr_store"), QStringLiteral("Cfhdr_shp_nom"),
                   QStringLiteral("name"), QStringLiteral("Cfhdr_date"), QStringLiteral("Cfhdr_total")});
  lines.SetColumns({QStringLiteral("Cfdet_line_code"), QStringLiteral("Cfdet_item_code"), QStringLiteral("Cfdet_desc"),
                    QStringLiteral("date"), QStringLiteral("qty"), QStringLiteral("qty_rec"), QStringLiteral("cost"),
                    QStringLiteral("tot_cost")});
  TRawList raw(*dm.Db());
  for (Table* table : dm.Tables()) table->Open();
  dm.TablesChanged();

  // Each case runs --repeat times, the data module's way then the raw
  // one; the best time of each counts (the first round also brings the
  // rows into the caches for both).
  auto measure = [&](const char* step, const std::function<void()>& layerRun, const std::function<void()>& rawRun) {
    double layer = 1e18, rawBest = 1e18;
    qint64 layerStatements = 0, rawStatements = 0;
    for (int r = 0; r < o.repeat; ++r) {
      QElapsedTimer t;
      qint64 s = DbStatementsSent();
      t.start();
      layerRun();
      layer = std::min(layer, Ms(t));
      layerStatements = DbStatementsSent() - s;
      s = DbStatementsSent();
      t.start();
      rawRun();
      rawBest = std::min(rawBest, Ms(t));
      rawStatements = DbStatementsSent() - s;
    }
    Report(name, step, layer, layerStatements, rawBest, rawStatements);
  };

  // 1. Opening the list newest first (the tables open, as after the
  // module's connection) and reading its first rows.
  measure(
      "open, newest first, first 200 rows",
      [&] {
        list.SetDataSource(nullptr);
        lines.SetDataSource(nullptr);
        dm.Setup();
        list.SetDataSource(dm.Orders);
        lines.SetDataSource(dm.Lines);
        ReadRows(list, kRows);
      },
      [&] { raw.Read(QString(), QVariant()); });

  // 2. "Ship to name" CONTAINING.
  measure(
      "CONTAINING on Ship to name, 200 rows",
      [&] {
        dm.Search(7, 4, kShipToName);
        ReadRows(list, kRows);
      },
      [&] {
        raw.Read(dm.Db()->Dialect().Like(QStringLiteral("cfhdr_shp_nom"), QStringLiteral(":p")),
                 QLatin1Char('%') + TSqlDialect::EscapeLike(kShipToName) + QLatin1Char('%'));
      });

  // 3. The lines of the first 1,000 orders, their shown values.
  list.SetDataSource(nullptr);
  lines.SetDataSource(nullptr);
  dm.Search(1, 0, QString());
  QList<TFieldBinding*> shown;
  for (const QString& c : lines.Columns()) shown << dm.Lines->Binding(c);
  QStringList numbers;
  Query rawLines(*dm.Db(), QStringLiteral("SELECT cfdet_line_code, cfdet_item_code, cfdet_desc, cfdet_qty_order, "
                                          "cfdet_qty_received, cfdet_price, cfdet_total, cfdet_ant_del_date FROM cfdet "
                                          "WHERE cfdet_doc = :d AND cfdet_order_number = :n ORDER BY cfdet_line"));
  measure(
      "lines of 1,000 orders",
      [&] {
        numbers.clear();
        Table* cfhdr = dm.Cfhdr;
        cfhdr->First();
        for (int i = 0; i < kOrdersWithLines && !cfhdr->Eof(); ++i, cfhdr->Next()) {
          numbers << cfhdr->FieldByName(QStringLiteral("Cfhdr_order_number")).AsString();
          dm.Orders->DataChanged(TDataChange::Scroll);
          for (; !dm.Cfdet->Eof(); dm.Cfdet->Next())  // the data module stands on the first line
            for (TFieldBinding* b : shown) b->DisplayText();
        }
      },
      [&] {
        for (const QString& n : numbers) {
          rawLines.SetParam(QStringLiteral("d"), QStringLiteral("2"));
          rawLines.SetParam(QStringLiteral("n"), n);
          rawLines.Open();
        }
      });
  std::printf("%-7s peak resident memory %.0f MB\n", name, PeakMb());
  std::fflush(stdout);

  dm.Disconnect();
  if (config.Backend == TDbBackend::PostgreSQL) DropTestSchema(config, dir.path());
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        if (k == QLatin1String("--suppliers")) o.company.Suppliers = std::max(1, v.toInt());
        else if (k == QLatin1String("--orders")) o.purchasing.Orders = std::max(1, v.toInt());
        else if (k == QLatin1String("--products")) o.purchasing.Products = std::max(1, v.toInt());
        else if (k == QLatin1String("--repeat")) o.repeat = std::max(1, v.toInt());
        else return false;
        return true;
      },
      "usage: poinquiry_bench [--backend sqlite|pg|both] [--suppliers N] [--orders N] [--products N] [--repeat N] [--folder DIR]\n",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
