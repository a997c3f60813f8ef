/*
 * Fills a company's purchasing tables with rows computed only from row indexes and the sizes in
 * TGeneratedPurchasing, so the same sizes and year give the same data. Every table is written
 * through TInsert, a prepared INSERT reused row after row, while a TBatches counts the rows and
 * commits a transaction every kBatch of them. GeneratePurchasing writes stores, the control record
 * and products, then orders with their lines, pending rows and receipts, summing quantities on
 * order that the stock rows read afterwards. It then writes the current year's statistics,
 * recreates and fills the previous year's archives, copies that year's supplier statistics into
 * psastats and records the year in the folder's years file.
 */
#include "bench/posting/purchasing_gen.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <memory>
#include <vector>

#include "bench/posting/company_gen.h"
#include "purchasing/common/purchasing_tables.h"
#include "runtime/books/archive_years.h"
#include "runtime/db/dialect.h"
#include "runtime/db/query.h"

namespace {

// Rows per transaction: TBatches commits whenever its running row count reaches a multiple of
// this.
constexpr int kBatch = 10000;

// One prepared INSERT of the named columns, bound by column name.
class TInsert {
 public:
  // Each column passes through NameKey both for the quoted column and for the parameter name, so
  // Set must be given the same column text to reach the same parameter.
  TInsert(Database& db, const QString& table, const QStringList& columns) : q_(db), table_(table) {
    QStringList names, params;
    for (const QString& c : columns) {
      names << TSqlDialect::QuoteName(NameKey(c));
      params << QLatin1Char(':') + NameKey(c);
    }
    q_.SetSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(TSqlDialect::QuoteName(TableKey(table)), names.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
  }
  // Returns *this so several columns chain on one line; only a null QString is replaced, so an
  // empty non-null string, a null QDate or any non-string value is bound as given.
  TInsert& Set(const QString& column, const QVariant& value) {
    // Text columns hold "" where blank, never NULL.
    const bool blankText = value.typeId() == QMetaType::QString && value.toString().isNull();
    q_.SetParam(NameKey(column), blankText ? QVariant(QStringLiteral("")) : value);
    return *this;
  }
  void Exec() {
    try {
      q_.ExecSql();
    } catch (const std::exception& e) {
      // Puts the table name in front of the database's message so a failure during a long
      // generation points to its table; the original exception type is not kept.
      throw std::runtime_error(QStringLiteral("%1: %2").arg(table_, QString::fromUtf8(e.what())).toStdString());
    }
  }

 private:
  // Prepared once in the constructor and reused for every row; each caller sets every column
  // before each Exec.
  Query q_;
  // Used only to name the table in error messages.
  QString table_;
};

// Rows written in transactions of kBatch rows.
class TBatches {
 public:
  explicit TBatches(Database& db) : db_(db) {}
  ~TBatches() = default;
  // Counts one row and opens a transaction scope when none is open, committing it when the running
  // count reaches a multiple of kBatch, at 10000, 20000 and so on. The count is never reset, so
  // batch edges follow the total over all tables written through this object.
  void Row() {
    if (!scope_) scope_ = std::make_unique<TAtomicWrite>(db_);
    if (++rows_ % kBatch == 0) Commit();
  }
  // Commits and drops the open scope, if any; callers must call this after their last row, since
  // Row alone commits only full batches.
  void Commit() {
    if (!scope_) return;
    scope_->Commit();
    scope_.reset();
  }

 private:
  Database& db_;
  std::unique_ptr<TAtomicWrite> scope_;
  qint64 rows_ = 0;
};

// Names stem1 .. stemn in order, e.g. Cost1 .. Cost12; empty when n is below 1.
QStringList Numbered(const QString& stem, int n) {
  QStringList names;
  for (int k = 1; k <= n; ++k) names << stem + QString::number(k);
  return names;
}

// Repeats every 500 products: 10000 for product 0, 13700 for product 1, rising by 3700 to 1856300
// for product 499, in Currency counts.
Currency StdCost(int p) { return Currency::FromCount((10000 + (p % 500) * 3700) / 100 * 100); }

// Product 0 and every 97th after it are kits.
bool Kit(int p) { return p % 97 == 0; }

// The product of line k of order n: one of its supplier's products, never a kit.
int OrderProduct(int n, int k, int supplier, const TGeneratedPurchasing& s) {
  // Products per supplier: with 10000 products and 50 suppliers, 200.
  const int pool = std::max(1, s.Products / s.UsualSuppliers);
  int p = (supplier + s.UsualSuppliers * ((n / s.UsualSuppliers * 7 + k * 13) % pool)) % s.Products;
  // While p is a kit, steps to the same supplier's next product, at most pool times; a step past
  // the end wraps modulo Products.
  for (int tries = 0; Kit(p) && tries < pool; ++tries) p = (p + s.UsualSuppliers) % s.Products;
  return p;
}

// The month columns of one statistics row: value and quantity of month m.
void StatsMonths(TInsert& row, Database& db, int seed) {
  // qty runs 1..9, shifting by one each month; the value is qty times a price fixed by seed % 40,
  // so seed 0, month 1 gives qty 2 and 50000.
  for (int m = 1; m <= 12; ++m) {
    const int qty = 1 + (seed + m) % 9;
    row.Set(QStringLiteral("Cost%1").arg(m), MoneyParam(db, Currency::FromCount(qty * (25000 + (seed % 40) * 1000))));
    row.Set(QStringLiteral("Qty%1").arg(m), static_cast<double>(qty));
  }
}

// A year of statistics into the four tables named with `suffix` ("" for
// the current year, else the year).
void WriteStatistics(Database& db, const TGeneratedPurchasing& s, int year, const QString& suffix) {
  const QStringList months = Numbered(QStringLiteral("Cost"), 12) + Numbered(QStringLiteral("Qty"), 12);
  // Every statistics row is dated 15 December of the year.
  const QDate last(year, 12, 15);
  // Separate from the caller's batches; the caller commits its own before calling.
  TBatches batches(db);
  TInsert bySupplier(db, QStringLiteral("sastats") + suffix,
                     QStringList{QStringLiteral("Supplier")} + months +
                         QStringList{QStringLiteral("Date"), QStringLiteral("PO"), QStringLiteral("Total")});
  // One sastats row per usual supplier, with PO 1 + supplier and a total of ten times StdCost of
  // the supplier index.
  for (int sup = 0; sup < s.UsualSuppliers; ++sup) {
    StatsMonths(bySupplier, db, sup);
    bySupplier.Set(QStringLiteral("Supplier"), GeneratedSupplierCode(sup)).Set(QStringLiteral("Date"), last);
    bySupplier.Set(QStringLiteral("PO"), 1 + sup).Set(QStringLiteral("Total"), MoneyParam(db, StdCost(sup) * 10)).Exec();
    batches.Row();
  }
  // The three product tables share these tail columns; the supplier-product and store-product
  // tables add one leading key column.
  const QStringList tail{QStringLiteral("Date"), QStringLiteral("PO"), QStringLiteral("Cost"), QStringLiteral("Total")};
  const QStringList product{QStringLiteral("Line_code"), QStringLiteral("Item_code")};
  TInsert byProduct(db, QStringLiteral("sastatp") + suffix, product + months + tail);
  TInsert bySupplierProduct(db, QStringLiteral("sastatsp") + suffix, QStringList{QStringLiteral("Supplier")} + product + months + tail);
  TInsert byStoreProduct(db, QStringLiteral("sastatmp") + suffix, QStringList{QStringLiteral("Store")} + product + months + tail);
  for (int p = 0; p < s.Products; ++p) {
    // Sets every column the three product tables share; the caller adds the extra key, if any, and
    // runs Exec. PO cycles 1..Orders, or is 1 when there are no orders.
    auto common = [&](TInsert& row, int seed) {
      StatsMonths(row, db, seed);
      row.Set(QStringLiteral("Line_code"), GeneratedLineCode(p)).Set(QStringLiteral("Item_code"), GeneratedItemCode(p));
      row.Set(QStringLiteral("Date"), last).Set(QStringLiteral("PO"), 1 + p % std::max(1, s.Orders));
      row.Set(QStringLiteral("Cost"), MoneyParam(db, StdCost(p))).Set(QStringLiteral("Total"), MoneyParam(db, StdCost(p) * 12));
    };
    common(byProduct, p);
    byProduct.Exec();
    batches.Row();
    common(bySupplierProduct, p);
    // The supplier is the product's usual supplier, as in ivprod.
    bySupplierProduct.Set(QStringLiteral("Supplier"), GeneratedSupplierCode(p % s.UsualSuppliers)).Exec();
    batches.Row();
    // Stores rows per product, seeded p + store so the stores' figures differ.
    for (int store = 1; store <= s.Stores; ++store) {
      common(byStoreProduct, p + store);
      byStoreProduct.Set(QStringLiteral("Store"), store).Exec();
      batches.Row();
    }
  }
  // Commits the remaining rows, fewer than kBatch.
  batches.Commit();
}

// Appends the year to the folder's years file unless a line already equals it; does nothing when
// the folder does not exist on this machine. When the file cannot be read, as when it is absent,
// the append still runs, and opening in Append mode creates the file.
void AddYearLine(const QString& folder, int year) {
  if (!QDir(folder).exists()) return;
  QFile file(QDir(folder).filePath(QLatin1String(kPurchaseStatsYearsFile)));
  const QString line = QString::number(year);
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray text = file.readAll();
    file.close();
    // Compares whole lines as bytes; the empty element after a trailing newline matches no year.
    if (text.split('\n').contains(line.toLatin1())) return;
  }
  if (file.open(QIODevice::Append)) file.write(line.toLatin1() + '\n');
}

}  // namespace

// Zero-based n shown one-based and padded to at least six digits, so 999999 gives P1000000.
QString GeneratedItemCode(int n) { return QStringLiteral("P%1").arg(n + 1, 6, 10, QLatin1Char('0')); }
QString GeneratedPackingSlip(int n) { return QStringLiteral("PS%1").arg(n); }
// Line codes cycle every 20 products.
QString GeneratedLineCode(int n) { return QStringLiteral("L%1").arg(n % 20 + 1, 2, 10, QLatin1Char('0')); }

void GeneratePurchasing(Database& db, const TGeneratedPurchasing& size) {
  // Clamps the sizes so every divisor and modulus below is at least 1 and no supplier count
  // exceeds the products; Orders is left as is, so zero or fewer writes no orders and that count
  // to ivctrl.
  TGeneratedPurchasing s = size;
  s.Stores = std::max(1, s.Stores);
  s.Products = std::max(1, s.Products);
  s.UsualSuppliers = std::max(1, std::min(s.UsualSuppliers, s.Products));
  // A Year of 0 or less means the current calendar year.
  const int year = s.Year > 0 ? s.Year : QDate::currentDate().year();
  // One counter for all base tables; since its count spans tables, a transaction may hold the end
  // of one table and the start of the next.
  TBatches batches(db);

  TInsert store(db, QStringLiteral("ivmag"), {QStringLiteral("Ivmag_store_number"), QStringLiteral("Ivmag_store_name")});
  for (int k = 1; k <= s.Stores; ++k) {
    store.Set(QStringLiteral("Ivmag_store_number"), k).Set(QStringLiteral("Ivmag_store_name"), QStringLiteral("Store %1").arg(k)).Exec();
    batches.Row();
  }
  TInsert ctrl(db, QStringLiteral("ivctrl"), {QStringLiteral("Ivctrl_fifo"), QStringLiteral("Ivctrl_po_number")});
  // Ivctrl_po_number holds the last order number, Orders.
  ctrl.Set(QStringLiteral("Ivctrl_fifo"), 1).Set(QStringLiteral("Ivctrl_po_number"), s.Orders).Exec();
  batches.Row();

  const QStringList prices = Numbered(QStringLiteral("Ivprod_price"), 9);
  TInsert product(db, QStringLiteral("ivprod"),
                  QStringList{QStringLiteral("Ivprod_line_code"), QStringLiteral("Ivprod_item_code"),
                              QStringLiteral("Ivprod_desc_1"), QStringLiteral("Ivprod_desc_2"), QStringLiteral("Ivprod_um"),
                              QStringLiteral("Ivprod_sup1"), QStringLiteral("Ivprod_alt_key1"),
                              QStringLiteral("Ivprod_alt_key2"), QStringLiteral("Ivprod_price_unit"),
                              QStringLiteral("Ivprod_std_cost"), QStringLiteral("Ivprod_serial_no"),
                              QStringLiteral("Ivprod_kit"), QStringLiteral("Ivprod_upc"),
                              QStringLiteral("Ivprod_VolumeProduct")} +
                      prices);
  for (int p = 0; p < s.Products; ++p) {
    // Bar code text of 12 characters: 0600 and the index padded to eight digits, used both as
    // alternate key 2 and as the UPC.
    const QString upc = QStringLiteral("0600%1").arg(p, 8, 10, QLatin1Char('0'));
    product.Set(QStringLiteral("Ivprod_line_code"), GeneratedLineCode(p)).Set(QStringLiteral("Ivprod_item_code"), GeneratedItemCode(p));
    product.Set(QStringLiteral("Ivprod_desc_1"), QStringLiteral("Product %1").arg(p + 1)).Set(QStringLiteral("Ivprod_desc_2"), QString());
    product.Set(QStringLiteral("Ivprod_um"), QStringLiteral("EA")).Set(QStringLiteral("Ivprod_sup1"), GeneratedSupplierCode(p % s.UsualSuppliers));
    product.Set(QStringLiteral("Ivprod_alt_key1"), QStringLiteral("ALT") + GeneratedItemCode(p)).Set(QStringLiteral("Ivprod_alt_key2"), upc);
    product.Set(QStringLiteral("Ivprod_price_unit"), 0.0).Set(QStringLiteral("Ivprod_std_cost"), StdCost(p).ToDouble());
    // Every 50th product, from 0, is serialised.
    product.Set(QStringLiteral("Ivprod_serial_no"), p % 50 == 0).Set(QStringLiteral("Ivprod_kit"), Kit(p));
    product.Set(QStringLiteral("Ivprod_upc"), upc).Set(QStringLiteral("Ivprod_VolumeProduct"), false);
    // Nine price levels from 1.6 times the standard cost down in steps of 0.05 to 1.2 times, each
    // rounded by RoundCents.
    for (int k = 0; k < 9; ++k)
      product.Set(prices[k], RoundCents(StdCost(p) * (1.6 - 0.05 * k)).ToDouble());
    product.Exec();
    batches.Row();
  }

  // Orders first: they give the stock rows their quantities on order.
  std::vector<double> onOrder(static_cast<size_t>(s.Products) * s.Stores, 0.0);
  // These statements stay prepared for the whole order loop; onOrder, filled from the pending
  // rows, has one slot per product and store at product * Stores + store - 1.
  TInsert header(db, QStringLiteral("cfhdr"),
                 {QStringLiteral("Cfhdr_doc"), QStringLiteral("Cfhdr_order_number"), QStringLiteral("Cfhdr_supplier"),
                  QStringLiteral("Cfhdr_date"), QStringLiteral("Cfhdr_date_req"), QStringLiteral("Cfhdr_shp_to"),
                  QStringLiteral("Cfhdr_shp_nom"), QStringLiteral("Cfhdr_date_received"), QStringLiteral("Cfhdr_total"),
                  QStringLiteral("Cfhdr_total_received"), QStringLiteral("Cfhdr_memo"), QStringLiteral("Cfhdr_store"),
                  QStringLiteral("Cfhdr_UpdatedJC")});
  TInsert line(db, QStringLiteral("cfdet"),
               {QStringLiteral("Cfdet_doc"), QStringLiteral("Cfdet_order_number"), QStringLiteral("Cfdet_line_code"),
                QStringLiteral("Cfdet_item_code"), QStringLiteral("Cfdet_desc"), QStringLiteral("Cfdet_qty_order"),
                QStringLiteral("Cfdet_qty_received"), QStringLiteral("Cfdet_price"), QStringLiteral("Cfdet_discount"),
                QStringLiteral("Cfdet_total"), QStringLiteral("Cfdet_bin_loc"), QStringLiteral("Cfdet_ant_del_date")});
  TInsert pending(db, QStringLiteral("cfpkey"),
                  {QStringLiteral("Cfpkey_line_code"), QStringLiteral("Cfpkey_item_code"), QStringLiteral("Cfpkey_store"),
                   QStringLiteral("Cfpkey_order"), QStringLiteral("Cfpkey_line"), QStringLiteral("Cfpkey_supplier"),
                   QStringLiteral("Cfpkey_qty"), QStringLiteral("Cfpkey_cost"), QStringLiteral("Cfpkey_date")});
  // The receipt of an order received in full: one packing slip, its lines
  // as received.
  TInsert receipt(db, QStringLiteral("cfrhd"),
                  {QStringLiteral("Cfrhd_packing_slip"), QStringLiteral("Cfrhd_order_number"), QStringLiteral("Cfrhd_supplier"),
                   QStringLiteral("Cfrhd_date"), QStringLiteral("Cfrhd_date_req"), QStringLiteral("Cfrhd_shp_to"),
                   QStringLiteral("Cfrhd_shp_nom"), QStringLiteral("Cfhrd_date_received"), QStringLiteral("Cfrhd_total"),
                   QStringLiteral("Cfrhd_total_received"), QStringLiteral("Cfrhd_memo"), QStringLiteral("Cfrhd_store"),
                   QStringLiteral("Cfrhd_Project")});
  TInsert receiptLine(db, QStringLiteral("cfrdet"),
                      {QStringLiteral("Cfrdet_paking_slip"), QStringLiteral("Cfrdet_order_number"),
                       QStringLiteral("Cfrdet_line_code"), QStringLiteral("Cfrdet_item_code"), QStringLiteral("Cfrdet_desc"),
                       QStringLiteral("Cfrdet_qty_order"), QStringLiteral("Cfrdet_qty_received"), QStringLiteral("Cfrdet_price"),
                       QStringLiteral("Cfrdet_discount"), QStringLiteral("Cfrdet_total"), QStringLiteral("Cfrdet_bin_loc"),
                       QStringLiteral("Cfrdet_from_po"), QStringLiteral("Cfrdet_CylindersReceived")});
  const QDate first(year, 1, 1);
  for (int n = 1; n <= s.Orders; ++n) {
    // The supplier cycles with n, so every line takes its product from that supplier's pool in
    // OrderProduct.
    const int supplier = n % s.UsualSuppliers;
    // With 3 stores, order 1 goes to store 2, order 2 to store 3, order 3 to store 1.
    const int storeNo = 1 + n % s.Stores;
    // Dates wrap within the year: order 1 is 2 January.
    const QDate date = first.addDays(n % first.daysInYear());
    // Orders 3, 6, 9 and so on are received in full.
    const bool received = n % 3 == 0;
    const QString number = QString::number(n);
    // What one product of this order still awaits, so cfpkey gets one row per distinct product
    // after the lines.
    struct TPending {
      int product;
      double qty;
      Currency cost;
    };
    std::vector<TPending> rows;
    // Sum of the line totals, written to the header once all lines are done.
    Currency total;
    // 1 to 8 lines: order 1 has 8, order 2 has 7, order 8 has 1.
    const int lines = 1 + (n * 7) % 8;
    for (int k = 0; k < lines; ++k) {
      const int p = OrderProduct(n, k, supplier, s);
      // Quantity 1..12, from n + k.
      const double qty = 1 + (n + k) % 12;
      const Currency price = StdCost(p);
      // The line total is the price times the whole quantity.
      const Currency lineTotal = price * static_cast<int>(qty);
      total += lineTotal;
      line.Set(QStringLiteral("Cfdet_doc"), QLatin1String(kPurchaseOrderDoc)).Set(QStringLiteral("Cfdet_order_number"), number);
      line.Set(QStringLiteral("Cfdet_line_code"), GeneratedLineCode(p)).Set(QStringLiteral("Cfdet_item_code"), GeneratedItemCode(p));
      line.Set(QStringLiteral("Cfdet_desc"), QStringLiteral("Product %1").arg(p + 1)).Set(QStringLiteral("Cfdet_qty_order"), qty);
      line.Set(QStringLiteral("Cfdet_qty_received"), received ? qty : 0.0).Set(QStringLiteral("Cfdet_price"), price.ToDouble());
      line.Set(QStringLiteral("Cfdet_discount"), 0.0).Set(QStringLiteral("Cfdet_total"), MoneyParam(db, lineTotal));
      line.Set(QStringLiteral("Cfdet_bin_loc"), QStringLiteral("B%1").arg(p % 100, 2, 10, QLatin1Char('0')));
      // Expected delivery a week after the order date.
      line.Set(QStringLiteral("Cfdet_ant_del_date"), date.addDays(7)).Exec();
      batches.Row();
      // A received order also gets a receipt line copying the order line, under its order's
      // packing slip and with Cfrdet_from_po true.
      if (received) {
        receiptLine.Set(QStringLiteral("Cfrdet_paking_slip"), GeneratedPackingSlip(n)).Set(QStringLiteral("Cfrdet_order_number"), number);
        receiptLine.Set(QStringLiteral("Cfrdet_line_code"), GeneratedLineCode(p)).Set(QStringLiteral("Cfrdet_item_code"), GeneratedItemCode(p));
        receiptLine.Set(QStringLiteral("Cfrdet_desc"), QStringLiteral("Product %1").arg(p + 1));
        receiptLine.Set(QStringLiteral("Cfrdet_qty_order"), qty).Set(QStringLiteral("Cfrdet_qty_received"), qty);
        receiptLine.Set(QStringLiteral("Cfrdet_price"), price.ToDouble()).Set(QStringLiteral("Cfrdet_discount"), 0.0);
        receiptLine.Set(QStringLiteral("Cfrdet_total"), MoneyParam(db, lineTotal));
        receiptLine.Set(QStringLiteral("Cfrdet_bin_loc"), QStringLiteral("B%1").arg(p % 100, 2, 10, QLatin1Char('0')));
        receiptLine.Set(QStringLiteral("Cfrdet_from_po"), true).Set(QStringLiteral("Cfrdet_CylindersReceived"), 0).Exec();
        batches.Row();
      }
      // One row per product of the order, holding what is still expected.
      auto it = std::find_if(rows.begin(), rows.end(), [p](const TPending& r) { return r.product == p; });
      // A repeated product adds its quantity to the first row while the order is open; a received
      // order keeps 0 and the first line's price.
      if (it == rows.end()) rows.push_back({p, received ? 0.0 : qty, price});
      else if (!received) it->qty += qty;
    }
    // Cfpkey_line is always 0; each row's quantity is also added to its product's slot for the
    // order's store, which ivinv reads later.
    for (const TPending& r : rows) {
      pending.Set(QStringLiteral("Cfpkey_line_code"), GeneratedLineCode(r.product)).Set(QStringLiteral("Cfpkey_item_code"), GeneratedItemCode(r.product));
      pending.Set(QStringLiteral("Cfpkey_store"), storeNo).Set(QStringLiteral("Cfpkey_order"), number).Set(QStringLiteral("Cfpkey_line"), 0);
      pending.Set(QStringLiteral("Cfpkey_supplier"), GeneratedSupplierCode(supplier)).Set(QStringLiteral("Cfpkey_qty"), r.qty);
      pending.Set(QStringLiteral("Cfpkey_cost"), r.cost.ToDouble()).Set(QStringLiteral("Cfpkey_date"), date).Exec();
      batches.Row();
      onOrder[static_cast<size_t>(r.product) * s.Stores + (storeNo - 1)] += r.qty;
    }
    // The header follows its lines because only then is total known.
    header.Set(QStringLiteral("Cfhdr_doc"), QLatin1String(kPurchaseOrderDoc)).Set(QStringLiteral("Cfhdr_order_number"), number);
    header.Set(QStringLiteral("Cfhdr_supplier"), GeneratedSupplierCode(supplier)).Set(QStringLiteral("Cfhdr_date"), date);
    header.Set(QStringLiteral("Cfhdr_date_req"), date.addDays(10)).Set(QStringLiteral("Cfhdr_shp_to"), QStringLiteral("1"));
    header.Set(QStringLiteral("Cfhdr_shp_nom"), QStringLiteral("Store %1").arg(storeNo));
    // An open order gets a null QDate, which Set binds unchanged since only strings are blanked.
    header.Set(QStringLiteral("Cfhdr_date_received"), received ? date.addDays(5) : QDate());
    header.Set(QStringLiteral("Cfhdr_total"), MoneyParam(db, total));
    header.Set(QStringLiteral("Cfhdr_total_received"), MoneyParam(db, received ? total : Currency()));
    header.Set(QStringLiteral("Cfhdr_memo"), QString()).Set(QStringLiteral("Cfhdr_store"), storeNo);
    header.Set(QStringLiteral("Cfhdr_UpdatedJC"), false).Exec();
    batches.Row();
    // The receipt is dated five days after the order, with the date required ten days after.
    if (received) {
      receipt.Set(QStringLiteral("Cfrhd_packing_slip"), GeneratedPackingSlip(n)).Set(QStringLiteral("Cfrhd_order_number"), number);
      receipt.Set(QStringLiteral("Cfrhd_supplier"), GeneratedSupplierCode(supplier)).Set(QStringLiteral("Cfrhd_date"), date.addDays(5));
      receipt.Set(QStringLiteral("Cfrhd_date_req"), date.addDays(10)).Set(QStringLiteral("Cfrhd_shp_to"), QStringLiteral("1"));
      receipt.Set(QStringLiteral("Cfrhd_shp_nom"), QStringLiteral("Store %1").arg(storeNo));
      receipt.Set(QStringLiteral("Cfhrd_date_received"), date.addDays(5)).Set(QStringLiteral("Cfrhd_total"), MoneyParam(db, total));
      receipt.Set(QStringLiteral("Cfrhd_total_received"), MoneyParam(db, Currency())).Set(QStringLiteral("Cfrhd_memo"), QString());
      receipt.Set(QStringLiteral("Cfrhd_store"), storeNo).Set(QStringLiteral("Cfrhd_Project"), QString()).Exec();
      batches.Row();
    }
  }

  // Five quantity and cost layers, of which only the first two get non-zero values.
  const QStringList layerFields = Numbered(QStringLiteral("Ivinv_qty"), 5) + Numbered(QStringLiteral("Ivinv_cost"), 5) +
                                  QStringList{QStringLiteral("Ivinv_date_cost1"), QStringLiteral("Ivinv_date_cost2")};
  TInsert stock(db, QStringLiteral("ivinv"),
                QStringList{QStringLiteral("Ivinv_Line_Code"), QStringLiteral("Ivinv_item_code"), QStringLiteral("Ivinv_store"),
                            QStringLiteral("Ivinv_bin"), QStringLiteral("Ivinv_on_order"), QStringLiteral("Ivinv_cli_order"),
                            QStringLiteral("Ivinv_min"), QStringLiteral("Ivinv_max"), QStringLiteral("Ivinv_min_order"),
                            QStringLiteral("Ivinv_lead_days"), QStringLiteral("Ivinv_mth_purch"), QStringLiteral("Ivinv_ytd_purch"),
                            QStringLiteral("Ivinv_mth_rec"), QStringLiteral("Ivinv_ytd_rec"), QStringLiteral("Ivinv_date_lst_rc"),
                            QStringLiteral("Ivinv_CylindersOnHand")} +
                    layerFields);
  // Runs after every order, so onOrder is complete; one row per product and store.
  for (int p = 0; p < s.Products; ++p)
    for (int k = 1; k <= s.Stores; ++k) {
      const Currency cost = StdCost(p);
      stock.Set(QStringLiteral("Ivinv_Line_Code"), GeneratedLineCode(p)).Set(QStringLiteral("Ivinv_item_code"), GeneratedItemCode(p));
      stock.Set(QStringLiteral("Ivinv_store"), k).Set(QStringLiteral("Ivinv_bin"), QStringLiteral("B%1-%2").arg(p % 100).arg(k));
      stock.Set(QStringLiteral("Ivinv_on_order"), onOrder[static_cast<size_t>(p) * s.Stores + (k - 1)]);
      stock.Set(QStringLiteral("Ivinv_cli_order"), static_cast<double>(p % 3)).Set(QStringLiteral("Ivinv_min"), 5);
      stock.Set(QStringLiteral("Ivinv_max"), 60).Set(QStringLiteral("Ivinv_min_order"), 10).Set(QStringLiteral("Ivinv_lead_days"), 7);
      stock.Set(QStringLiteral("Ivinv_mth_purch"), 0.0).Set(QStringLiteral("Ivinv_ytd_purch"), 0.0);
      stock.Set(QStringLiteral("Ivinv_mth_rec"), 0.0).Set(QStringLiteral("Ivinv_ytd_rec"), 0.0);
      stock.Set(QStringLiteral("Ivinv_date_lst_rc"), first.addDays(p % 300)).Set(QStringLiteral("Ivinv_CylindersOnHand"), 0);
      // Layer 1 holds 5..34 units at standard cost and layer 2 three units at 95 percent of it;
      // product 0 in store 1 holds 6 and 3.
      const double qty[5] = {static_cast<double>(5 + (p + k) % 30), 3, 0, 0, 0};
      const double costs[5] = {cost.ToDouble(), RoundCents(cost * 0.95).ToDouble(), 0, 0, 0};
      for (int l = 0; l < 5; ++l) {
        stock.Set(QStringLiteral("Ivinv_qty%1").arg(l + 1), qty[l]);
        stock.Set(QStringLiteral("Ivinv_cost%1").arg(l + 1), costs[l]);
      }
      stock.Set(QStringLiteral("Ivinv_date_cost1"), first.addDays(p % 300)).Set(QStringLiteral("Ivinv_date_cost2"), first.addDays(p % 200));
      stock.Exec();
      batches.Row();
    }
  // Commits the base tables before the statistics, which use their own batches.
  batches.Commit();

  // The empty suffix writes sastats, sastatp, sastatsp and sastatmp, which are not created here
  // and so must already exist.
  WriteStatistics(db, s, year, QString());
  const QString previous = QString::number(year - 1);
  // Drops and recreates the previous year's four archives from StatsArchiveTableDef, so a second
  // run starts from empty tables instead of adding to old rows.
  for (const char* table : {"sastats", "sastatp", "sastatsp", "sastatmp"}) {
    const QString name = QLatin1String(table) + previous;
    if (db.TableExists(name)) db.DropTable(name);
    db.CreateTable(StatsArchiveTableDef(name));
  }
  // The previous year gets the same figures as the current one, dated 15 December of that year.
  WriteStatistics(db, s, year - 1, previous);
  QStringList columns;
  // One column list serves both the insert and the select, so the previous year's sastats must
  // have every psastats column under the same name.
  for (const TFieldDef& f : PsastatsTableDef().Fields) columns << TSqlDialect::QuoteName(NameKey(f.Name));
  Query copy(db, QStringLiteral("INSERT INTO psastats (%1) SELECT %1 FROM sastats%2").arg(columns.join(QLatin1Char(',')), previous));
  copy.ExecSql();
  // Records the archived year last, after its tables are filled.
  AddYearLine(db.Folder(), year - 1);
}
