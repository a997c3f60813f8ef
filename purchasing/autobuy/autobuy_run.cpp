/*
 * Builds and runs the automatic purchase orders against the company's session. TAutoOrderWork
 * holds the supplier list exclusively before it remakes the two order tables, so only the session
 * holding the list touches them. ChooseSupplier, Forget and RebuildChosen keep `chosen_` in step
 * with the list's rows. TAutoOrderRun::Run first reads the history, the suppliers and the ship-to,
 * so every refusal comes before any write. It then plans the lines under the batch lock of
 * `ivinv`, takes the numbers, and writes all the tables inside one atomic write.
 */
#include "purchasing/autobuy/autobuy_run.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>

#include "purchasing/common/order_numbers.h"
#include "purchasing/common/purchasing_tables.h"
#include "runtime/books/archive_years.h"
#include "runtime/db/db_error.h"
#include "runtime/db/locked_write.h"
#include "runtime/db/query.h"

namespace {

using T = TFieldType;

// Names are given as Latin-1 literals throughout this file.
QString S(const char* s) { return QString::fromLatin1(s); }

// A size of 0 is used for the types that take no length.
TFieldDef F(const char* name, TFieldType type, int size = 0) { return TFieldDef{S(name), type, size}; }

// The fields of a history row the run reads: the key's three and the
// column of each period it adds, by position (`Ctrl_fa_period` p: periods p
// and p + 1 of the year listed, or for 12, period 12 of the year listed and
// period 1 of the current year's table).
struct THistory {
  QString Table;
  // The key's field names, taken in the order store, line code, item code, which is how
  // HistoryJoin uses them.
  QStringList Key;
  QString Column;
  QString NextTable;  // empty: no second column (the current year's table is missing)
  QStringList NextKey;
  QString NextColumn;
};

// The column is the field at position kHistoryPeriodBase + period. For period 3 that is field 109
// of the table's definition. A table without a three-field key, or with too few fields, raises a
// plain Exception rather than a refusal.
QString PeriodColumn(const TTableDef& def, int period) {
  const int at = kHistoryPeriodBase + period;
  if (def.PrimaryKey.size() != 3 || at >= def.Fields.size())
    throw Exception(QStringLiteral("Table %1 is not a sales history table: it needs a key of three fields and a column "
                                   "at position %2.")
                        .arg(def.Name)
                        .arg(at));
  return def.Fields[at].Name;
}

// Only the first year listed is used. Period 5 reads periods 5 and 6 from that year's table.
// Period 12 reads period 12 there and period 1 from `svstatmp`. When `svstatmp` is missing,
// NextTable stays empty and only period 12 counts.
THistory ReadHistory(Database& db) {
  const QStringList years = ReadArchiveYears(db.Folder(), QString::fromLatin1(kSalesStatsYearsFile));
  if (years.isEmpty()) throw EAutoOrderRefused(EAutoOrderRefused::TReason::NoHistoryYear, QString());
  const QString year = years.first();
  THistory h;
  h.Table = HistoryTableName(year);
  if (!db.TableExists(h.Table)) throw EAutoOrderRefused(EAutoOrderRefused::TReason::NoHistoryTable, year);
  Query ctrl(db, QStringLiteral("SELECT ctrl_fa_period AS period FROM ctrl"));
  ctrl.Open();
  // An empty `ctrl` reads as period 0, which falls outside 1 to 12 and refuses the run.
  const qint64 period = ctrl.Eof() ? 0 : ctrl.AsInteger(S("period"));
  if (period < 1 || period > 12)
    throw EAutoOrderRefused(EAutoOrderRefused::TReason::PeriodOutOfRange, QString::number(period));
  const TTableDef def = db.TableDef(h.Table);
  h.Key = def.PrimaryKey;
  h.Column = PeriodColumn(def, static_cast<int>(period));
  if (period < 12) {
    h.NextTable = h.Table;
    h.NextKey = h.Key;
    h.NextColumn = PeriodColumn(def, static_cast<int>(period) + 1);
  } else if (db.TableExists(S(kHistoryTable))) {
    const TTableDef current = db.TableDef(S(kHistoryTable));
    h.NextTable = current.Name;
    h.NextKey = current.PrimaryKey;
    h.NextColumn = PeriodColumn(current, 1);
  }
  return h;
}

// A join of a history table on the stock row's key.
QString HistoryJoin(const QString& alias, const QString& table, const QStringList& key) {
  const auto q = &TSqlDialect::QuoteName;
  // A LEFT JOIN keeps the products that have no history row. Table and key names are quoted; the
  // alias is not.
  return QStringLiteral(" LEFT JOIN %1 %2 ON %2.%3 = i.ivinv_store AND %2.%4 = p.ivprod_line_code AND %2.%5 = "
                        "p.ivprod_item_code")
      .arg(q(table), alias, q(key[0]), q(key[1]), q(key[2]));
}

struct TSupplierRow {
  QString Code, Name;
  // Applied to every line total and written on each detail line.
  double Discount = 0;
  QDate Required, Promised;
};

struct TPlannedLine {
  QString Line, Item, Desc, Bin;
  double Qty = 0, Price = 0;
  int LeadDays = 0;
  Currency Total;
};

struct TPlannedOrder {
  TSupplierRow Supplier;
  QList<TPlannedLine> Lines;
  // Empty until the numbers are taken, after the whole plan is made.
  QString Number;
  Currency Total;
};

// The suppliers of the list in its order, each code once.
QList<TSupplierRow> ChosenSuppliers(Database& db) {
  // Blank codes are skipped. A code repeated on later rows keeps only its first row's name,
  // discount and dates.
  Query q(db, QStringLiteral("SELECT sup_code, sup_name, sup_purch_discount, daterequired, datepromised FROM autopodtemp "
                             "WHERE sup_code IS NOT NULL AND sup_code <> '' ORDER BY sup_line"));
  q.Open();
  QList<TSupplierRow> rows;
  QSet<QString> seen;
  for (; !q.Eof(); q.Next()) {
    TSupplierRow r{q.AsString(S("sup_code")), q.AsString(S("sup_name")), q.AsFloat(S("sup_purch_discount")),
                   q.AsDate(S("daterequired")), q.AsDate(S("datepromised"))};
    if (seen.contains(r.Code)) continue;
    seen.insert(r.Code);
    rows << r;
  }
  return rows;
}

// The products of one supplier to order, in the products' key order.
QList<TPlannedLine> PlanLines(Database& db, const TAutoOrderChoice& choice, const TSupplierRow& supplier,
                              const THistory* history) {
  // Only the products whose `ivprod_sup1` is this supplier are read. They must not be kits (a null
  // kit flag counts as not a kit) and must have a stock row in the chosen store. The history
  // columns and joins are spliced in after the `lead` column and after the store condition. Rows
  // are sorted by line code, then item code, through the dialect's ByteOrder.
  const TSqlDialect& d = db.Dialect();
  QString columns, joins;
  if (history) {
    columns = QStringLiteral(", h.%1 AS h1").arg(TSqlDialect::QuoteName(history->Column));
    joins = HistoryJoin(S("h"), history->Table, history->Key);
    if (!history->NextTable.isEmpty()) {
      columns += QStringLiteral(", n.%1 AS h2").arg(TSqlDialect::QuoteName(history->NextColumn));
      joins += HistoryJoin(S("n"), history->NextTable, history->NextKey);
    }
  }
  Query q(db, QStringLiteral("SELECT p.ivprod_line_code AS line_code, p.ivprod_item_code AS item_code,"
                             " p.ivprod_desc_1 AS desc_1, p.ivprod_std_cost AS std_cost,"
                             " i.ivinv_qty1 AS q1, i.ivinv_qty2 AS q2, i.ivinv_qty3 AS q3, i.ivinv_qty4 AS q4,"
                             " i.ivinv_qty5 AS q5, i.ivinv_cost1 AS c1, i.ivinv_cost2 AS c2, i.ivinv_cost3 AS c3,"
                             " i.ivinv_cost4 AS c4, i.ivinv_cost5 AS c5, i.ivinv_on_order AS on_order,"
                             " i.ivinv_cli_order AS cli_order, i.ivinv_min AS min_, i.ivinv_max AS max_,"
                             " i.ivinv_min_order AS min_order, i.ivinv_bin AS bin, i.ivinv_lead_days AS lead%1"
                             " FROM ivprod p"
                             " JOIN ivinv i ON i.ivinv_line_code = p.ivprod_line_code"
                             " AND i.ivinv_item_code = p.ivprod_item_code AND i.ivinv_store = :store%2"
                             " WHERE p.ivprod_sup1 = :supplier AND (p.ivprod_kit IS NULL OR p.ivprod_kit = :no)"
                             " ORDER BY %3, %4")
                  .arg(columns, joins, d.ByteOrder(S("p.ivprod_line_code")), d.ByteOrder(S("p.ivprod_item_code"))));
  q.SetParam(S("store"), choice.Store);
  q.SetParam(S("supplier"), supplier.Code);
  // The kit test compares against a bound false instead of a literal.
  q.SetParam(S("no"), false);
  q.Open();
  QList<TPlannedLine> lines;
  for (; !q.Eof(); q.Next()) {
    TStockFigures f;
    for (int k = 0; k < kCostLayers; ++k) {
      f.Layers.Qty[k] = q.AsFloat(QStringLiteral("q%1").arg(k + 1));
      f.Layers.Cost[k] = q.AsFloat(QStringLiteral("c%1").arg(k + 1));
    }
    f.OnOrder = q.AsFloat(S("on_order"));
    f.ClientOrders = q.AsFloat(S("cli_order"));
    f.Minimum = q.AsFloat(S("min_"));
    f.Maximum = q.AsFloat(S("max_"));
    f.MinOrder = q.AsFloat(S("min_order"));
    f.StdCost = q.AsFloat(S("std_cost"));
    // The history is the sum of the two periods: 4 in the first column and 6 in the second give
    // 10. With no second table, the first column counts alone.
    if (history) f.History = q.AsFloat(S("h1")) + (history->NextTable.isEmpty() ? 0.0 : q.AsFloat(S("h2")));
    const auto proposed = ProposeLine(f, choice.Target, choice.Cost);
    // A product ProposeLine declines gets no line. A supplier left with no lines gets no order and
    // no number.
    if (!proposed) continue;
    TPlannedLine l;
    l.Line = q.AsString(S("line_code"));
    l.Item = q.AsString(S("item_code"));
    l.Desc = q.AsString(S("desc_1"));
    l.Bin = q.AsString(S("bin"));
    l.Qty = proposed->Qty;
    l.Price = proposed->Cost;
    l.LeadDays = static_cast<int>(q.AsInteger(S("lead")));
    // The total comes from the proposed quantity and cost with the supplier's discount applied.
    l.Total = OrderLineTotal(l.Qty, l.Price, supplier.Discount, 1);
    lines << l;
  }
  return lines;
}

// The ship-to of the orders: the company's row of `comp`.
struct TShipTo {
  QString Name, Adr1, Adr2, City, Prov, Postal, Country, Tel;
};

// The code is sent as a number; QString::toInt gives 0 for a code that is not one. With no
// matching `comp` row, every ship-to field is empty and the orders are still written.
TShipTo ReadShipTo(Database& root, const QString& companyCode) {
  Query q(root, QStringLiteral("SELECT comp_name, comp_adr1, comp_adr2, comp_city, comp_prov, comp_postal_code,"
                               " comp_country, comp_telephone FROM comp WHERE comp_code = :code"));
  q.SetParam(S("code"), companyCode.toInt());
  q.Open();
  if (q.Eof()) return {};
  return {q.AsString(S("comp_name")),        q.AsString(S("comp_adr1")),    q.AsString(S("comp_adr2")),
          q.AsString(S("comp_city")),        q.AsString(S("comp_prov")),    q.AsString(S("comp_postal_code")),
          q.AsString(S("comp_country")),     q.AsString(S("comp_telephone"))};
}

// Assigns by field name on the table's current record.
void Set(Table& t, const char* field, const QVariant& value) { t.FieldByName(S(field)).SetValue(value); }

}  // namespace

// `Sup_line` is an autoincrement primary key, so the rows read in the order they were added. The
// queries here order the list by it.
TTableDef AutoPoDtempTableDef() {
  return TTableDef{S("AutoPoDtemp"),
                   {F("Sup_line", T::Autoinc), F("Sup_code", T::Text, 10), F("Sup_name", T::Text, 60),
                    F("Sup_adr1", T::Text, 40), F("Sup_adr2", T::Text, 40), F("Sup_city", T::Text, 40),
                    F("Sup_prov", T::Text, 40), F("Sup_country", T::Text, 40), F("Sup_postal_code", T::Text, 30),
                    F("Sup_tel", T::Text, 30), F("Sup_fax", T::Text, 30), F("Sup_purch_discount", T::Number),
                    F("Sup_user", T::Text, 10), F("Sup_stamp", T::Timestamp), F("Sup_currency", T::Long),
                    F("DateRequired", T::Date), F("DatePromised", T::Date)},
                   {S("Sup_line")},
                   {}};
}

// The copy keeps `cfhdr`'s fields and primary key, but drops its indexes. `Cfhdr_date` becomes a
// timestamp, so the run writes the date at midnight.
TTableDef CfhdrTempTableDef() {
  TTableDef def = CfhdrTableDef();
  def.Name = S("CfhdrTemp");
  // The fields of cfhdr up to the store, then the supplier's name.
  while (def.Fields.last().Name.compare(S("Cfhdr_store"), Qt::CaseInsensitive) != 0) def.Fields.removeLast();
  for (TFieldDef& f : def.Fields) {
    if (f.Name == QLatin1String("Cfhdr_date")) f.Type = T::Timestamp;
  }
  def.Fields << F("Cfhdr_SupplierName", T::Text, 40);
  def.Indexes.clear();
  return def;
}

TTableDef CfdetTempTableDef() {
  TTableDef def = CfdetTableDef();
  def.Name = S("CfdetTemp");
  def.Indexes.clear();
  return def;
}

// The anchored pattern admits exactly four ASCII digits, so nothing but those digits is ever
// appended to the table name.
QString HistoryTableName(const QString& year) {
  static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
  if (!fourDigits.match(year).hasMatch())
    throw Exception(QStringLiteral("\"%1\" is not a year of four digits: it names no history table.").arg(year));
  return S(kHistoryTable) + year;
}

// The message carries the reason's number and the detail; Reason and Detail return them
// separately.
EAutoOrderRefused::EAutoOrderRefused(TReason reason, QString detail)
    : Exception(QStringLiteral("Automatic orders refused (%1 %2)").arg(static_cast<int>(reason)).arg(detail)),
      reason_(reason),
      detail_(std::move(detail)) {}

EAutoOrderRefused::~EAutoOrderRefused() = default;

TAutoOrderWork::TAutoOrderWork(Database& company) : db_(company) {}

TAutoOrderWork::~TAutoOrderWork() = default;

// Order matters here. The list is opened exclusively before the order tables are dropped. A second
// session therefore gets kDbTableLocked at Open and returns false before it touches them. A hold
// already taken returns true at once.
bool TAutoOrderWork::Acquire() {
  if (held_) return true;
  const TTableDef list = AutoPoDtempTableDef();
  if (!db_.TableExists(list.Name)) {
    try {
      db_.CreateTable(list);
    } catch (const EDBEngineError&) {
      // Another session made it at the same moment.
      if (!db_.TableExists(list.Name)) throw;
    }
  }
  auto suppliers = std::make_unique<Table>(db_, list.Name);
  suppliers->SetExclusive(true);
  try {
    suppliers->Open();
  } catch (const EDBEngineError& e) {
    if (e.LastCode() == kDbTableLocked) return false;
    throw;
  }
  // The list is ours: the run's tables are made anew.
  std::unique_ptr<Table> made[2];
  int k = 0;
  for (const TTableDef& def : {CfhdrTempTableDef(), CfdetTempTableDef()}) {
    if (db_.TableExists(def.Name)) db_.DropTable(def.Name);
    db_.CreateTable(def);
    made[k] = std::make_unique<Table>(db_, def.Name);
    made[k]->SetExclusive(true);
    made[k]->Open();
    ++k;
  }
  // A read-only cursor of `sup`, kept open for the FindKey and the field copies in ChooseSupplier.
  sup_ = std::make_unique<Table>(db_, S("sup"));
  sup_->SetReadOnly(true);
  sup_->Open();
  suppliers_ = std::move(suppliers);
  headers_ = std::move(made[0]);
  lines_ = std::move(made[1]);
  held_ = true;
  // Rows can survive from an earlier session, so the chosen codes are rebuilt from them.
  RebuildChosen();
  return true;
}

// Codes are taken in `Sup_line` order; blanks and repeats are dropped.
void TAutoOrderWork::RebuildChosen() {
  chosen_.clear();
  Query q(db_, QStringLiteral("SELECT sup_code FROM autopodtemp ORDER BY sup_line"));
  q.Open();
  for (; !q.Eof(); q.Next()) {
    const QString code = q.AsString(S("sup_code"));
    if (!code.isEmpty() && !chosen_.contains(code)) chosen_ << code;
  }
}

// Writes into the current row of the list, which the caller has in edit or insert. The checks run
// in order: an unknown code gives 2, then a code on another row gives 4. Retyping the row's own
// code passes. Take a row that had A, with chosen [A, B]. Typing B gives 4. Typing C forgets A,
// appends C and fills the row.
int TAutoOrderWork::ChooseSupplier(const QString& code, const QString& before, const QDate& today) {
  Table& row = *suppliers_;
  if (!sup_->FindKey({code})) return kUnknownSupplier;
  if (code != before && chosen_.contains(code)) return kSupplierChosen;
  if (!before.isEmpty() && before != code) Forget(before);
  if (!chosen_.contains(code)) chosen_ << code;
  Set(row, "Sup_code", code);
  // Each field is copied from the `sup` row of the same field name.
  for (const char* f : {"Sup_name", "Sup_adr1", "Sup_adr2", "Sup_city", "Sup_prov", "Sup_country", "Sup_postal_code",
                        "Sup_tel", "Sup_fax", "Sup_purch_discount", "Sup_currency"})
    Set(row, f, sup_->FieldByName(S(f)).Value());
  Set(row, "DateRequired", today);
  Set(row, "DatePromised", today);
  return 0;
}

void TAutoOrderWork::Forget(const QString& code) { chosen_.removeAll(code); }

// The tables stay held while they are emptied (their cursors stay open):
// no other session can take them in between.
void TAutoOrderWork::EmptySuppliers() {
  // A pending edit or insert is cancelled before the delete and refresh, so no half-made row
  // outlives the emptied list.
  if (suppliers_->State() == dsEdit || suppliers_->State() == dsInsert) suppliers_->Cancel();
  Query(db_, QStringLiteral("DELETE FROM autopodtemp")).ExecSql();
  suppliers_->Refresh();
  chosen_.clear();
}

void TAutoOrderWork::EmptyAll() {
  // The rows are deleted through SQL on the lower-cased table name, then each cursor is refreshed.
  // The list is emptied last.
  for (Table* t : {headers_.get(), lines_.get()}) {
    Query(db_, QStringLiteral("DELETE FROM %1").arg(t->TableName().toLower())).ExecSql();
    t->Refresh();
  }
  EmptySuppliers();
}

TAutoOrderResult TAutoOrderRun::Run(const TAutoOrderChoice& choice, TRetryWait& wait,
                                    const std::function<void(int, int)>& progress) {
  // Everything that may refuse the run comes before anything is written.
  std::optional<THistory> history;
  if (choice.Target == TProposalTarget::History) history = ReadHistory(db_);
  const QList<TSupplierRow> suppliers = ChosenSuppliers(db_);
  const TShipTo shipTo = ReadShipTo(root_, choice.CompanyCode);

  TBatchLocks locks(db_, {S("ivinv")}, wait);
  if (lockedHook_) lockedHook_();

  // The plan: nothing of ivinv moves while the batch lock is held.
  QList<TPlannedOrder> orders;
  int done = 0;
  // Progress starts at 0 of n, then counts each supplier read, including those that get no lines.
  if (progress) progress(0, static_cast<int>(suppliers.size()));
  for (const TSupplierRow& s : suppliers) {
    TPlannedOrder o;
    o.Supplier = s;
    o.Lines = PlanLines(db_, choice, s, history ? &*history : nullptr);
    for (const TPlannedLine& l : o.Lines) o.Total += l.Total;
    if (!o.Lines.isEmpty()) orders << o;
    if (progress) progress(++done, static_cast<int>(suppliers.size()));
  }

  // The numbers, in the order of the list, before the write: a number
  // taken stays used whatever becomes of the run.
  {
    Table ivctrl(db_, S("ivctrl"));
    ivctrl.Open();
    // One number per order, taken in the list's order through a cursor of `ivctrl`. The cursor
    // closes at the end of this block, before the atomic write opens.
    for (TPlannedOrder& o : orders) o.Number = TakeOrderNumber(ivctrl, wait);
  }

  TAutoOrderResult result;
  // `lines` and `lineOrders` run in parallel, so index i gives a line and the order it belongs to.
  // Orders A with 2 lines and B with 1 give [A1, A2, B1] and [A, A, B]. They point into `orders`,
  // which is not changed after this point.
  QList<const TPlannedLine*> lines;
  QList<const TPlannedOrder*> lineOrders;
  for (const TPlannedOrder& o : orders) {
    for (const TPlannedLine& l : o.Lines) {
      lines << &l;
      lineOrders << &o;
    }
    result.Orders << TAutoOrder{o.Number, o.Supplier.Code, o.Supplier.Name, static_cast<int>(o.Lines.size()), o.Total};
  }
  result.Lines = static_cast<int>(lines.size());
  // With no orders, nothing is written: the result has no orders, no lines and a WriteMs of 0.
  if (orders.isEmpty()) return result;

  // Cursors of the tables the session holds exclusively, opened so too.
  Table headers(db_, S("CfhdrTemp")), details(db_, S("CfdetTemp"));
  for (Table* t : {&headers, &details}) {
    t->SetExclusive(true);
    t->Open();
  }
  const QString doc = S(kPurchaseOrderDoc);
  // On PostgreSQL, the date parameter of the `cfpkey` insert is cast explicitly.
  const bool pg = db_.Backend() == TDbBackend::PostgreSQL;
  QElapsedTimer held;
  held.start();
  {
    TAtomicWrite write(db_);
    // Rows left by an earlier run are cleared inside the same write as the new ones.
    for (const char* table : {"cfdettemp", "cfhdrtemp"}) Query(db_, QStringLiteral("DELETE FROM %1").arg(S(table))).ExecSql();
    // Record i of the detail table is filled from lines[i] and its order. The line hook then
    // receives i + 1.
    details.AppendRecords(static_cast<int>(lines.size()), [&](int i) {
      const TPlannedLine& l = *lines[i];
      const TPlannedOrder& o = *lineOrders[i];
      Set(details, "Cfdet_doc", doc);
      Set(details, "Cfdet_order_number", o.Number);
      Set(details, "Cfdet_line_code", l.Line);
      Set(details, "Cfdet_item_code", l.Item);
      Set(details, "Cfdet_desc", l.Desc);
      Set(details, "Cfdet_qty_order", l.Qty);
      Set(details, "Cfdet_price", l.Price);
      Set(details, "Cfdet_discount", o.Supplier.Discount);
      details.FieldByName(S("Cfdet_total")).SetAsCurrency(l.Total);
      Set(details, "Cfdet_bin_loc", l.Bin);
      // The anticipated date is today plus the stock row's lead days: 14 lead days fall two weeks
      // after `Today`.
      Set(details, "Cfdet_ant_del_date", choice.Today.addDays(l.LeadDays));
      if (lineHook_) lineHook_(i + 1);
    });
    headers.AppendRecords(static_cast<int>(orders.size()), [&](int i) {
      const TPlannedOrder& o = orders[i];
      Set(headers, "Cfhdr_doc", doc);
      Set(headers, "Cfhdr_order_number", o.Number);
      Set(headers, "Cfhdr_supplier", o.Supplier.Code);
      Set(headers, "Cfhdr_date", QDateTime(choice.Date, QTime(0, 0)));
      Set(headers, "Cfhdr_date_req", o.Supplier.Required);
      Set(headers, "Cfhdr_date_prom", o.Supplier.Promised);
      Set(headers, "Cfhdr_shp_to", choice.CompanyCode);
      Set(headers, "Cfhdr_shp_nom", shipTo.Name);
      Set(headers, "Cfhdr_shp_adr1", shipTo.Adr1);
      Set(headers, "Cfhdr_shp_adr2", shipTo.Adr2);
      Set(headers, "Cfhdr_shp_city", shipTo.City);
      Set(headers, "Cfhdr_shp_prov", shipTo.Prov);
      Set(headers, "Cfhdr_shp_cp", shipTo.Postal);
      Set(headers, "Cfhdr_shp_country", shipTo.Country);
      Set(headers, "Cfhdr_shp_tel", shipTo.Tel);
      headers.FieldByName(S("Cfhdr_total")).SetAsCurrency(o.Total);
      Set(headers, "Cfhdr_store", choice.Store);
      Set(headers, "Cfhdr_SupplierName", o.Supplier.Name);
    });
    // On order: each stock row raised by its lines, added to what it holds.
    Query onOrder(db_, QStringLiteral("UPDATE ivinv SET ivinv_on_order = COALESCE(ivinv.ivinv_on_order, 0) + d.qty"
                                      " FROM (SELECT cfdet_line_code AS line_code, cfdet_item_code AS item_code,"
                                      " SUM(cfdet_qty_order) AS qty FROM cfdettemp"
                                      " GROUP BY cfdet_line_code, cfdet_item_code) d"
                                      " WHERE ivinv.ivinv_line_code = d.line_code AND ivinv.ivinv_item_code = d.item_code"
                                      " AND ivinv.ivinv_store = :store"));
    // The quantities are summed per product over all orders before the update. A product ordered
    // from two suppliers therefore raises its stock row once, by the total. Only the chosen
    // store's row moves.
    onOrder.SetParam(S("store"), choice.Store);
    onOrder.ExecSql();
    // What each line expects, per product, store and order.
    Query expected(db_, QStringLiteral("INSERT INTO cfpkey (cfpkey_line_code, cfpkey_item_code, cfpkey_store, cfpkey_order,"
                                       " cfpkey_supplier, cfpkey_qty, cfpkey_cost, cfpkey_date)"
                                       " SELECT d.cfdet_line_code, d.cfdet_item_code, CAST(:store AS integer),"
                                       " d.cfdet_order_number, h.cfhdr_supplier, d.cfdet_qty_order, d.cfdet_price, %1"
                                       " FROM cfdettemp d JOIN cfhdrtemp h ON h.cfhdr_doc = d.cfdet_doc"
                                       " AND h.cfhdr_order_number = d.cfdet_order_number ORDER BY d.cfdet_line")
                                .arg(pg ? S("CAST(:date AS date)") : S(":date")));
    // One `cfpkey` row per detail line, in `cfdet_line` order, with the supplier found through the
    // line's header and the store cast to an integer.
    expected.SetParam(S("store"), choice.Store);
    expected.SetParam(S("date"), choice.Date);
    expected.ExecSql();
    // The temporary rows go into the real tables by field name, headers first, then details.
    CopyRowsByName(db_, S("CfhdrTemp"), S("cfhdr"), QString());
    CopyRowsByName(db_, S("CfdetTemp"), S("cfdet"), QString());
    write.Commit();
  }
  // The timer measures from just before the write opened until it was committed.
  result.WriteMs = held.elapsed();
  return result;
}
