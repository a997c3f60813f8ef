// "Select products needed" on the generated company, on each backend: the
// first generated supplier's products in store 1 (about 200), 100 of them
// set below their minimum, proposed through the selection and the order
// entry's line events, against the same join run raw with the same lines
// appended to the session's line table by AppendRecords (no line events).
// The first run, with the connections' first statements, is reported apart;
// then the median of the steady runs. Prints both times, their ratio and
// the statements sent.
//
//   proposal_bench [--backend sqlite|pg|both] [--runs N] [--folder DIR]
//
// PostgreSQL comes from HOLLENBY_TEST_PG_HOST, _PORT, _USER and _DB.

#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "bench/posting/company_gen.h"
#include "bench/posting/purchasing_gen.h"
#include "purchasing/common/purchasing_tables.h"
#include "purchasing/poentry/order_proposal.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "shell/core/root_tables.h"
#include "shell/core/user_table.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

struct TOptions {
  QStringList backends{QStringLiteral("sqlite"), QStringLiteral("pg")};
  TGeneratedCompany company{10000, 0};
  // The orders only add to the quantities on order: fewer than the
  // generator's default keep the set-up short.
  TGeneratedPurchasing purchasing{.Orders = 10000};
  int runs = 20;
  int shortOf = 100;
  QString folder = QDir::tempPath();
};

QString S(const char* s) { return QString::fromLatin1(s); }

double Median(QList<double> v) {
  std::sort(v.begin(), v.end());
  return v.isEmpty() ? 0 : v[v.size() / 2];
}

// The supplier's products in store 1 at their minimum (nothing proposed),
// then `shortOf` of them, the first in key order that are not kits, far
// below it.
void SetShortages(Database& db, const QString& supplier, int shortOf) {
  Query all(db, S("UPDATE ivinv SET ivinv_min = 0, ivinv_min_order = 0 WHERE ivinv_store = 1 AND EXISTS "
                  "(SELECT 1 FROM ivprod p WHERE p.ivprod_line_code = ivinv.ivinv_line_code AND "
                  "p.ivprod_item_code = ivinv.ivinv_item_code AND p.ivprod_sup1 = :s)"));
  all.SetParam(S("s"), supplier);
  all.ExecSql();
  Query keys(db, S("SELECT ivprod_line_code AS l, ivprod_item_code AS i FROM ivprod WHERE ivprod_sup1 = :s AND "
                   "(ivprod_kit IS NULL OR ivprod_kit = :no) ORDER BY ivprod_line_code, ivprod_item_code LIMIT :n"));
  keys.SetParam(S("s"), supplier);
  keys.SetParam(S("no"), false);
  keys.SetParam(S("n"), shortOf);
  keys.Open();
  Query one(db, S("UPDATE ivinv SET ivinv_min = 1000000 WHERE ivinv_line_code = :l AND ivinv_item_code = :i "
                  "AND ivinv_store = 1"));
  for (; !keys.Eof(); keys.Next()) {
    one.SetParam(S("l"), keys.AsString(S("l")));
    one.SetParam(S("i"), keys.AsString(S("i")));
    one.ExecSql();
  }
}

// The baseline: the join read raw, the shortfall test, the lines appended
// to the line table in one call.
class TRawProposal {
 public:
  TRawProposal(QSqlDatabase& raw, Table& lines) : lines_(lines), q_(raw) {
    if (!q_.prepare(S("SELECT p.ivprod_line_code, p.ivprod_item_code, p.ivprod_desc_1, p.ivprod_std_cost, "
                      "i.ivinv_qty1, i.ivinv_qty2, i.ivinv_qty3, i.ivinv_qty4, i.ivinv_qty5, i.ivinv_on_order, "
                      "i.ivinv_cli_order, i.ivinv_min, i.ivinv_min_order, i.ivinv_bin, s.sup_purch_discount "
                      "FROM ivprod p JOIN ivinv i ON i.ivinv_line_code = p.ivprod_line_code "
                      "AND i.ivinv_item_code = p.ivprod_item_code AND i.ivinv_store = 1 "
                      "LEFT JOIN sup s ON s.sup_code = p.ivprod_sup1 "
                      "WHERE p.ivprod_sup1 = ? AND (p.ivprod_kit IS NULL OR p.ivprod_kit = ?) "
                      "ORDER BY p.ivprod_line_code, p.ivprod_item_code")))
      throw std::runtime_error(q_.lastError().text().toStdString());
  }

  int Run(const QString& supplier, const QVariant& no) {
    struct TLine {
      QString line, item, desc, bin;
      double qty, price, discount;
    };
    QList<TLine> lines;
    q_.addBindValue(supplier);
    q_.addBindValue(no);
    if (!q_.exec()) throw std::runtime_error(q_.lastError().text().toStdString());
    while (q_.next()) {
      TStockFigures f;
      for (int k = 0; k < kCostLayers; ++k) f.Layers.Qty[static_cast<size_t>(k)] = q_.value(4 + k).toDouble();
      f.OnOrder = q_.value(9).toDouble();
      f.ClientOrders = q_.value(10).toDouble();
      f.Minimum = q_.value(11).toDouble();
      f.MinOrder = q_.value(12).toDouble();
      f.StdCost = q_.value(3).toDouble();
      if (const auto l = ProposeLine(f, TProposalTarget::Minimum, TProposalCost::Standard))
        lines << TLine{q_.value(0).toString(), q_.value(1).toString(), q_.value(2).toString(),
                       q_.value(13).toString().left(6), l->Qty, l->Cost, q_.value(14).toDouble()};
    }
    q_.finish();
    lines_.AppendRecords(static_cast<int>(lines.size()), [&](int n) {
      const TLine& l = lines[n];
      lines_.FieldByName(S("Cfdet_doc")).SetAsString(S("2"));
      lines_.FieldByName(S("Cfdet_line_code")).SetAsString(l.line);
      lines_.FieldByName(S("Cfdet_item_code")).SetAsString(l.item);
      lines_.FieldByName(S("Cfdet_desc")).SetAsString(l.desc);
      lines_.FieldByName(S("Cfdet_qty_order")).SetAsFloat(l.qty);
      lines_.FieldByName(S("Cfdet_price")).SetAsFloat(l.price);
      lines_.FieldByName(S("Cfdet_discount")).SetAsFloat(l.discount);
      lines_.FieldByName(S("Cfdet_total")).SetAsCurrency(OrderLineTotal(l.qty, l.price, l.discount, 1));
      lines_.FieldByName(S("Cfdet_bin_loc")).SetAsString(l.bin);
    });
    return static_cast<int>(lines.size());
  }

 private:
  Table& lines_;
  QSqlQuery q_;
};

void CreateRoot(Database& root) {
  root.CreateTable(CompTableDef());
  root.CreateTable(UserTableDef());
  root.CreateTable(Cfdet01TableDef());
}

void RunBackend(const TDbConfig& config, const TOptions& o) {
  const char* name = config.Backend == TDbBackend::SQLite ? "sqlite" : "pg";
  QTemporaryDir dir(QDir(o.folder).filePath(S("proposal-bench-XXXXXX")));
  if (!dir.isValid()) throw std::runtime_error("cannot create the temporary folder");
  const QString rootFolder = dir.path() + S("/data");
  const QString companyFolder = rootFolder + S("/1");
  QDir().mkpath(companyFolder);
  const QString supplier = GeneratedSupplierCode(0);
  {
    Database root(config, rootFolder);
    CreateRoot(root);
    Database db(config, companyFolder);
    QElapsedTimer t;
    t.start();
    GenerateCompany(db, o.company);
    GeneratePurchasing(db, o.purchasing);
    SetShortages(db, supplier, o.shortOf);
    std::printf("%-7s generated %d suppliers, %d products in %.1f s\n", name, o.company.Suppliers,
                o.purchasing.Products, Seconds(t));
    std::fflush(stdout);
  }

  Database order(config, companyFolder), noLock(config, companyFolder), xfer(config, companyFolder),
      root(config, rootFolder);
  TOrderEntry entry({order, noLock, xfer, root}, {1, S("1"), QString()});
  entry.Open();
  entry.SelectStore(0);
  const QList<Database*> sessions{&order, &noLock, &xfer, &root};
  auto sent = [&] {
    qint64 n = 0;
    for (Database* d : sessions) n += d->StatementCount();
    return n;
  };
  auto start = [&] {
    entry.NewOrder();
    if (!entry.FindSupplier(supplier) || !entry.TakeSupplier()) throw std::runtime_error("the supplier was not taken");
  };

  // The first run, then the steady ones.
  int proposed = 0;
  start();
  qint64 s = sent();
  const double first = TimeMs([&] { proposed = ProposeOrderLines(entry, order, {}); });
  const qint64 firstStatements = sent() - s;
  QList<double> layer;
  qint64 statements = 0;
  for (int r = 0; r < o.runs; ++r) {
    start();
    s = sent();
    layer << TimeMs([&] { ProposeOrderLines(entry, order, {}); });
    statements = sent() - s;
  }
  entry.NewOrder();

  const QString rawName = S("proposal_bench_raw");
  QList<double> raw;
  int rawLines = 0;
  {
    QSqlDatabase db = OpenRawConnection(config, companyFolder, order.SchemaName(), rawName);
    {
      Table lines(noLock, entry.LineTable().TableName());
      lines.Open();
      TRawProposal baseline(db, lines);
      const QVariant no(0);  // a logical as both backends store it
      for (int r = 0; r <= o.runs; ++r) {
        noLock.EmptyTable(lines.TableName());
        const double ms = TimeMs([&] { rawLines = baseline.Run(supplier, no); });
        if (r > 0) raw << ms;  // the first warms the raw connection up
      }
      noLock.EmptyTable(lines.TableName());
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(rawName);
  if (rawLines != proposed) throw std::runtime_error("the baseline did not propose the same lines");
  std::printf("%-7s %d lines proposed: first run %.1f ms (%lld statements); steady %.1f ms (%lld statements), "
              "raw %.1f ms, ratio %.2f\n",
              name, proposed, first, static_cast<long long>(firstStatements), Median(layer),
              static_cast<long long>(statements), Median(raw), Median(layer) / Median(raw));
  std::fflush(stdout);
  if (config.Backend == TDbBackend::PostgreSQL) {
    DropTestSchema(config, companyFolder);
    DropTestSchema(config, rootFolder);
  }
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  return BenchMain(
      argc, argv, o.backends, o.folder,
      [&](const QString& k, const QString& v) {
        if (k == QLatin1String("--runs")) o.runs = std::max(1, v.toInt());
        else return false;
        return true;
      },
      "usage: proposal_bench [--backend sqlite|pg|both] [--runs N] [--folder DIR]\n",
      [&](const TDbConfig& config) { RunBackend(config, o); });
}
