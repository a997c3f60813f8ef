/*
 * Posts a packing-slip receipt as one locked write. Post first refuses a blank slip or one already
 * on file. TLockedWrite::Run then calls a prepare step, which reads the supplier, the costing
 * method and each line's product, locks every existing row the posting will edit, and keeps the
 * lock handles in a TLineWork per line. The second step writes the header and lines, then stock
 * and cost layers, statistics, history, pending quantities, standard cost and the order's totals,
 * each edited through those handles. TTables opens the tables once per poster and serves every
 * Post; Restarts copies the write's restart count.
 */
#include "purchasing/rcventry/receipt_posting.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "purchasing/common/cost_layers.h"
#include "purchasing/common/document_lines.h"
#include "purchasing/common/job_cost.h"
#include "purchasing/common/purchase_stats.h"
#include "purchasing/common/purchasing_tables.h"
#include "runtime/db/db_error.h"

namespace {

// Field names are passed as Latin-1 literals; this turns one into the QString the table calls
// take.
QString S(const char* s) { return QString::fromLatin1(s); }

// The document type that, with the receipt's order number, forms the key of the order header
// looked up in `cfhdr`.
const QString kDoc = QString::fromLatin1(kPurchaseOrderDoc);

// Adds `amount` to a float field of the table's current record in place; the caller must have the
// record in an edit or insert state and post it afterwards.
void Add(Table& t, const char* field, double amount) {
  TField& f = t.FieldByName(S(field));
  f.SetAsFloat(f.AsFloat() + amount);
}

// A row's key values as one text, for the sets of rows already locked.
using TKey = QString;
// Joins the texts with U+001F, so {"AB","C"} and {"A","BC"} give different keys unless a value
// itself holds that character; a number such as the store becomes its decimal text.
QString K(const QVariantList& values) {
  QStringList parts;
  for (const QVariant& v : values) parts << v.toString();
  return parts.join(QChar(0x1f));
}

}  // namespace

// The field's position in the `cfrhd` definition indexes Header; the definition is built once. An
// unknown name or a short Header gives an invalid QVariant, which the accessors below turn into an
// empty text, a null date or 0.
QVariant TReceiptDocument::Field(const char* name) const {
  static const TTableDef def = CfrhdTableDef();
  const int i = def.FieldIndex(S(name));
  return i >= 0 && i < Header.size() ? Header[i] : QVariant();
}
QString TReceiptDocument::Slip() const { return Field("Cfrhd_packing_slip").toString(); }
QString TReceiptDocument::OrderNumber() const { return Field("Cfrhd_order_number").toString(); }
QString TReceiptDocument::Supplier() const { return Field("Cfrhd_supplier").toString(); }
QDate TReceiptDocument::Date() const { return Field("Cfrhd_date").toDate(); }
int TReceiptDocument::Store() const { return Field("Cfrhd_store").toInt(); }
QString TReceiptDocument::Project() const { return Field("Cfrhd_Project").toString(); }
Currency TReceiptDocument::Total() const {
  // A money field's value is its count of 1/10000.
  return Currency::FromCount(Field("Cfrhd_total").toLongLong());
}

// A pricing unit of 0 counts as 1, and the product is taken in long double before Currency rounds
// it: qty 3, price 2.5 and unit 0 give 7.5; with unit 12 they give 90.
Currency ReceiptLineTotal(double qty, double price, double priceUnit) {
  const long double factor = priceUnit != 0 ? priceUnit : 1.0L;
  return Currency::FromDouble(static_cast<double>(static_cast<long double>(price) * qty * factor));
}

// Check keeps the message line, so a caller can tell a slip already on file (0) from a blank slip
// (3).
EReceiptRefused::EReceiptRefused(int line)
    : Exception(QStringLiteral("The receipt was refused (message line %1).").arg(line)), Check(line) {}
EReceiptRefused::~EReceiptRefused() = default;

TReceiptSerialHook::~TReceiptSerialHook() = default;
// By default nothing is locked, so a hook only has to override this when its Save edits existing
// rows.
void TReceiptSerialHook::Lock(TLockedWrite&, const TReceiptDocument&) {}

// The poster's tables, opened once: `ivctrl` and `sup` are only read, and `ivtrxhh` uses its
// ByReference index so that FindKey({slip}) looks up the history header by slip.
struct TReceiptPoster::TTables {
  explicit TTables(Database& db)
      : db(db),
        cfrhd(db, S("cfrhd")),
        cfrdet(db, S("cfrdet")),
        ivinv(db, S("ivinv")),
        ivprod(db, S("ivprod")),
        ivctrl(db, S("ivctrl")),
        sup(db, S("sup")),
        cfhdr(db, S("cfhdr")),
        cfdet(db, S("cfdet")),
        cfpkey(db, S("cfpkey")),
        ivtrxhh(db, S("ivtrxhh")),
        ivtrxdh(db, S("ivtrxdh")),
        stats(db),
        jobCost(db) {
    // Read-only is set before Open, so these two tables are opened that way.
    for (Table* t : {&ivctrl, &sup}) t->SetReadOnly(true);
    for (Table* t : {&cfrhd, &cfrdet, &ivinv, &ivprod, &ivctrl, &sup, &cfhdr, &cfdet, &cfpkey, &ivtrxhh, &ivtrxdh})
      t->Open();
    ivtrxhh.SetIndexName(S("ByReference"));
  }
  // Cancels any table left in insert or edit state; the two read-only tables are never edited, so
  // they are left out. It runs at the start of the write, to drop a record left from an earlier
  // try, and on failure, so no half-filled record stays pending.
  void CancelInserts() {
    for (Table* t : {&cfrhd, &cfrdet, &ivinv, &ivprod, &cfhdr, &cfdet, &cfpkey, &ivtrxhh, &ivtrxdh})
      if (t->Active() && t->State() != dsBrowse) t->Cancel();
  }
  Database& db;
  Table cfrhd, cfrdet, ivinv, ivprod, ivctrl, sup, cfhdr, cfdet, cfpkey, ivtrxhh, ivtrxdh;
  TPurchaseStats stats;
  TJobCostWriter jobCost;
};

TReceiptPoster::TReceiptPoster(Database& db) : t_(std::make_unique<TTables>(db)) {}
TReceiptPoster::~TReceiptPoster() = default;

// Every value the write step uses is gathered by the prepare step into `work` and the locals
// below, so the write only edits rows whose locks it already holds, apart from stock rows missing
// at prepare time.
void TReceiptPoster::Post(const TReceiptDocument& receipt, TRetryWait& wait) {
  TTables& t = *t_;
  const QString slip = receipt.Slip();
  const QString number = receipt.OrderNumber();
  const QString supplier = receipt.Supplier();
  const QDate date = receipt.Date();
  const int store = receipt.Store();
  // A slip of only spaces counts as blank.
  if (slip.trimmed().isEmpty()) throw EReceiptRefused(3);
  // This check runs before any lock is taken; the header's post at the start of the write checks
  // again, because another station may file the same slip in between.
  if (t.cfrhd.FindKey({slip})) throw EReceiptRefused(0);

  // What the lines need to know of their products, read once.
  struct TProduct {
    bool found = false, serial = false;
  };
  // One receipt line's work: a lock handle of -1 means the row was not found or is not to be
  // edited, and the write step then skips that change.
  struct TLineWork {
    const TReceiptLine* line = nullptr;
    TProduct product;
    TReceiptStatsLine stats;
    int stockLock = -1, productLock = -1, pendingLock = -1, orderLineLock = -1;
  };
  std::vector<TLineWork> work;
  int supplierCurrency = 0;
  QString supplierName;
  // Filled by the prepare step and read by the write step; the prepare step resets them at its
  // start, so a second run of it does not keep anything from the first.
  int method = kWeightedAverage;
  int orderLock = -1;

  TLockedWrite write(t.db, wait);
  write.Run(
      [&] {
        // Starts from scratch on every run of the prepare step.
        work.clear();
        orderLock = -1;
        supplierCurrency = 0;
        supplierName.clear();
        // An unknown supplier leaves currency 0 and an empty name, which the job-cost row then
        // carries as its description.
        if (t.sup.FindKey({supplier})) {
          supplierCurrency = t.sup.FieldByName(S("Sup_currency")).AsInteger();
          supplierName = t.sup.FieldByName(S("Sup_name")).AsString();
        }
        t.ivctrl.First();
        // The costing method is read from the first `ivctrl` row; an empty table falls back to
        // weighted average.
        method = t.ivctrl.Eof() ? kWeightedAverage : t.ivctrl.FieldByName(S("Ivctrl_fifo")).AsInteger();

        // Row key to lock handle: a product, pending row or order line that appears on several
        // lines is locked once, and all those lines share the handle.
        QHash<TKey, int> productLocks, pendingLocks, orderLineLocks;
        QSet<TKey> statsKeys;
        QList<QVariantList> stockKeys;
        bool fromOrder = false;
        for (const TReceiptLine& l : receipt.Lines) {
          // Zero-quantity lines get no work entry, so they write no detail, stock, history or
          // statistics; negative quantities are kept.
          if (l.Qty == 0) continue;
          TLineWork w;
          w.line = &l;
          if (t.ivprod.FindKey({l.LineCode, l.ItemCode})) {
            w.product.found = true;
            w.product.serial = t.ivprod.FieldByName(S("Ivprod_serial_no")).AsBoolean();
            // The product is locked only when the price is positive, the only case in which its
            // standard cost is written.
            if (l.Price > 0) {
              const TKey key = K({l.LineCode, l.ItemCode});
              if (!productLocks.contains(key)) productLocks.insert(key, write.Lock(t.ivprod));
              w.productLock = productLocks.value(key);
            }
          }
          // A blank line code adds no stock key, and the write step then leaves stock alone and
          // records a balance of 0.
          if (!l.LineCode.trimmed().isEmpty()) stockKeys << QVariantList{l.LineCode, l.ItemCode, store};
          w.stats = TReceiptStatsLine{supplier, supplierCurrency, store, l.LineCode, l.ItemCode, date, l.Qty, l.Total,
                                      Currency::FromDouble(l.Price), receipt.Total(), number};
          const TKey statsKey = K({StatsLineCode(w.stats), StatsItemCode(w.stats)});
          // Statistics are locked once per statistics key but posted for every line.
          if (!statsKeys.contains(statsKey)) {
            statsKeys.insert(statsKey);
            t.stats.Lock(write, w.stats);
          }
          if (l.FromOrder && !l.OrderNumber.isEmpty()) {
            const QVariantList values{l.LineCode, l.ItemCode, store, l.OrderNumber};
            const TKey key = K(values);
            // A lookup that fails stores nothing, so a later line with the same key looks again
            // and also gets -1.
            if (!pendingLocks.contains(key) && t.cfpkey.FindKey(values)) pendingLocks.insert(key, write.Lock(t.cfpkey));
            w.pendingLock = pendingLocks.value(key, -1);
          }
          if (l.FromOrder && l.OrderLine > 0) {
            fromOrder = true;
            const TKey key = K({l.OrderLine});
            // The order line is locked only when it belongs to the receipt's own order number;
            // otherwise its received quantity is left unchanged.
            if (!orderLineLocks.contains(key) && t.cfdet.FindKey({l.OrderLine}) &&
                t.cfdet.FieldByName(S("Cfdet_order_number")).AsString() == number)
              orderLineLocks.insert(key, write.Lock(t.cfdet));
            w.orderLineLock = orderLineLocks.value(key, -1);
          } else if (l.FromOrder) {
            fromOrder = true;
          }
          work.push_back(w);
        }
        // The stock rows, found together.
        QHash<TKey, int> stockLocks;
        // Each stock row found for the collected keys is locked once; lines whose row was not
        // found keep -1 and have the row created in the write step.
        t.ivinv.VisitKeys(stockKeys, [&] {
          const TKey key = K({t.ivinv.FieldByName(S("Ivinv_Line_Code")).AsString(),
                              t.ivinv.FieldByName(S("Ivinv_item_code")).AsString(), store});
          if (!stockLocks.contains(key)) stockLocks.insert(key, write.Lock(t.ivinv));
        });
        for (TLineWork& w : work) w.stockLock = stockLocks.value(K({w.line->LineCode, w.line->ItemCode, store}), -1);
        // The order header is locked only if some line came from an order, the receipt has an
        // order number and the header exists.
        if (fromOrder && !number.isEmpty() && t.cfhdr.FindKey({kDoc, number})) orderLock = write.Lock(t.cfhdr);
        if (Serials) Serials->Lock(write, receipt);
      },
      [&] {
        try {
          // Drops any record left pending before the header is appended.
          t.CancelInserts();
          // The header: a slip another station took meanwhile is a refusal.
          t.cfrhd.Append();
          // Header values are copied by position up to the shorter of Header and the table's
          // fields; autoincrement fields are left for the table to number.
          for (int i = 0; i < receipt.Header.size() && i < t.cfrhd.FieldCount(); ++i)
            if (t.cfrhd.Fields(i).DataType() != TFieldType::Autoinc) t.cfrhd.Fields(i).SetValue(receipt.Header[i]);
          t.cfrhd.FieldByName(S("Cfhrd_date_received")).SetAsDate(date);
          if (!t.cfrhd.PostUnlessKeyExists()) {
            t.cfrhd.Cancel();
            throw EReceiptRefused(0);
          }
          // The job-cost row is written only for a receipt with a project; its volume and total
          // are both the receipt total.
          if (!receipt.Project().isEmpty()) {
            TJobCostRow row;
            row.Project = receipt.Project();
            row.Date = date;
            row.Type = kJobCostTypeReceipt;
            row.Volume = row.Total = receipt.Total();
            row.Period = receipt.JobCostPeriod;
            row.Reference = slip;
            row.Description = supplierName;
            row.TypeDescription = JobCostTypeText;
            t.jobCost.Insert(row);
          }
          // After the first line, this flag avoids looking up the history header again.
          bool historyHeader = false;
          QHash<TKey, int> createdStock;
          int index = 0;
          for (TLineWork& w : work) {
            const TReceiptLine& l = *w.line;
            const double q = l.Qty;
            // The line price converted from the supplier's currency with ConvertAmountNoRound; it
            // feeds the cost layers and the history line, while the standard cost below takes the
            // unconverted price.
            const Currency cost = ConvertAmountNoRound(1, supplierCurrency, Currency::FromDouble(l.Price));

            t.cfrdet.Append();
            t.cfrdet.FieldByName(S("Cfrdet_paking_slip")).SetAsString(slip);
            t.cfrdet.FieldByName(S("Cfrdet_order_number")).SetAsString(l.OrderNumber);
            t.cfrdet.FieldByName(S("Cfrdet_line_code")).SetAsString(l.LineCode);
            t.cfrdet.FieldByName(S("Cfrdet_item_code")).SetAsString(l.ItemCode);
            t.cfrdet.FieldByName(S("Cfrdet_desc")).SetAsString(l.Desc);
            t.cfrdet.FieldByName(S("Cfrdet_qty_order")).SetAsFloat(l.QtyOrder);
            t.cfrdet.FieldByName(S("Cfrdet_qty_received")).SetAsFloat(q);
            t.cfrdet.FieldByName(S("Cfrdet_price")).SetAsFloat(l.Price);
            t.cfrdet.FieldByName(S("Cfrdet_discount")).SetAsFloat(l.Discount);
            t.cfrdet.FieldByName(S("Cfrdet_total")).SetAsCurrency(l.Total);
            t.cfrdet.FieldByName(S("Cfrdet_bin_loc")).SetAsString(l.Bin);
            t.cfrdet.FieldByName(S("Cfrdet_from_po")).SetAsBoolean(l.FromOrder);
            t.cfrdet.FieldByName(S("Cfrdet_CylindersReceived")).SetAsInteger(l.Cylinders);
            t.cfrdet.Post();

            // The stock row, made with its key when the store never had it.
            double balance = 0;
            if (!l.LineCode.trimmed().isEmpty()) {
              const QVariantList values{l.LineCode, l.ItemCode, store};
              const TKey key = K(values);
              // The lock from the prepare step, otherwise one taken earlier in this write for a
              // line with the same stock key.
              int lock = w.stockLock >= 0 ? w.stockLock : createdStock.value(key, -1);
              // Reached when the row was missing at prepare time: it is created here if it is
              // still missing, then repositioned by FindKey and locked, and the handle is reused
              // by later lines with the same key.
              if (lock < 0) {
                if (!t.ivinv.FindKey(values)) {
                  t.ivinv.Append();
                  t.ivinv.FieldByName(S("Ivinv_Line_Code")).SetAsString(l.LineCode);
                  t.ivinv.FieldByName(S("Ivinv_item_code")).SetAsString(l.ItemCode);
                  t.ivinv.FieldByName(S("Ivinv_store")).SetAsInteger(store);
                  ZeroNumberFields(t.ivinv, 3);
                  t.ivinv.PostNew([] {});
                  t.ivinv.FindKey(values);
                }
                lock = write.Lock(t.ivinv);
                createdStock.insert(key, lock);
              }
              write.Edit(t.ivinv, lock);
              ReceiveIntoLayers(t.ivinv, q, cost, date, method);
              if (l.FromOrder) {
                TField& onOrder = t.ivinv.FieldByName(S("Ivinv_on_order"));
                // The quantity on order drops by the received quantity, never below 0: 10 on order
                // less 4 leaves 6, and 5 less 8 leaves 0.
                onOrder.SetAsFloat(q > onOrder.AsFloat() ? 0.0 : onOrder.AsFloat() - q);
              }
              Add(t.ivinv, "Ivinv_mth_rec", q);
              Add(t.ivinv, "Ivinv_ytd_rec", q);
              t.ivinv.FieldByName(S("Ivinv_date_lst_rc")).SetAsDate(date);
              TField& cylinders = t.ivinv.FieldByName(S("Ivinv_CylindersOnHand"));
              cylinders.SetAsInteger(cylinders.AsInteger() + l.Cylinders);
              // The stock on hand after this receipt, from the layers just updated; it becomes the
              // history line's balance.
              balance = StockInHand(ReadCostLayers(t.ivinv));
              t.ivinv.Post();
            }

            t.stats.Post(write, w.stats);

            // The history: one header per slip, a line per receipt line.
            if (!historyHeader && !t.ivtrxhh.FindKey({slip})) {
              t.ivtrxhh.Append();
              t.ivtrxhh.FieldByName(S("Ivtrxh_reference")).SetAsString(slip);
              t.ivtrxhh.FieldByName(S("Ivtrxh_date")).SetAsDate(date);
              t.ivtrxhh.FieldByName(S("Ivtrxh_store")).SetAsInteger(store);
              t.ivtrxhh.FieldByName(S("Ivtrxh_supplier")).SetAsString(supplier);
              t.ivtrxhh.FieldByName(S("Ivtrxh_type"))
                  .SetAsString(Language == 2 ? QStringLiteral("Réception") : QStringLiteral("Reception"));
              t.ivtrxhh.FieldByName(S("Ivtrxh_comment")).SetAsString(receipt.Field("Cfrhd_memo").toString());
              t.ivtrxhh.FieldByName(S("Ivtrxh_TypeCode")).SetAsInteger(1);
              t.ivtrxhh.Post();
            }
            // Set even when the header was found, so later lines skip the lookup.
            historyHeader = true;
            t.ivtrxdh.Append();
            t.ivtrxdh.FieldByName(S("Ivtrxd_reference")).SetAsString(slip);
            t.ivtrxdh.FieldByName(S("Ivtrxd_date")).SetAsDate(date);
            t.ivtrxdh.FieldByName(S("Ivtrxd_line_code")).SetAsString(l.LineCode);
            t.ivtrxdh.FieldByName(S("Ivtrxd_item_code")).SetAsString(l.ItemCode);
            t.ivtrxdh.FieldByName(S("Ivtrxd_qty")).SetAsFloat(q);
            t.ivtrxdh.FieldByName(S("Ivtrxd_cost")).SetAsFloat(cost.ToDouble());
            t.ivtrxdh.FieldByName(S("Ivtrxd_balance")).SetAsFloat(balance);
            t.ivtrxdh.FieldByName(S("Ivtrxd_store")).SetAsInteger(store);
            // The description is cut to its first 40 characters.
            t.ivtrxdh.FieldByName(S("Ivtrxd_desc")).SetAsString(l.Desc.left(40));
            t.ivtrxdh.Post();

            // What the order still expects, never below 0.
            if (w.pendingLock >= 0) {
              write.Edit(t.cfpkey, w.pendingLock);
              TField& pending = t.cfpkey.FieldByName(S("Cfpkey_qty"));
              // For example, 3 still expected less 5 received leaves 0.
              pending.SetAsFloat(std::max(0.0, pending.AsFloat() - q));
              t.cfpkey.Post();
            }
            // The standard cost, as entered in the supplier's currency.
            if (l.Price > 0 && w.productLock >= 0) {
              write.Edit(t.ivprod, w.productLock);
              t.ivprod.FieldByName(S("Ivprod_std_cost")).SetAsFloat(l.Price);
              t.ivprod.Post();
            }
            // The order's progress, and the order line the work line came from.
            if (l.FromOrder && orderLock >= 0) {
              write.Edit(t.cfhdr, orderLock);
              TField& received = t.cfhdr.FieldByName(S("Cfhdr_total_received"));
              received.SetAsCurrency(received.AsCurrency() + Currency::FromDouble(q * l.Price));
              t.cfhdr.FieldByName(S("Cfhdr_date_received")).SetAsDate(date);
              t.cfhdr.Post();
            }
            if (w.orderLineLock >= 0) {
              write.Edit(t.cfdet, w.orderLineLock);
              Add(t.cfdet, "Cfdet_qty_received", q);
              t.cfdet.Post();
            }
            // Serial numbers are saved only for products found and marked serialised, and only
            // when the received quantity is positive.
            if (Serials && w.product.found && w.product.serial && q > 0) Serials->Save(write, receipt, l);
            // The index counts work lines, so after skipped zero-quantity lines it differs from
            // the position in receipt.Lines.
            if (AfterLinePosted) AfterLinePosted(index);
            ++index;
          }
        } catch (...) {
          t.CancelInserts();
          throw;
        }
      });
  restarts_ = write.Restarts();
}
