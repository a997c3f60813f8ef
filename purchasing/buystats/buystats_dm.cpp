/*
 * Serves the purchase statistics screens: a data module with four statistics tables (supplier,
 * product, store and product, supplier and product), each read a window at a time through its own
 * data source, whose calculated fields add monthly amounts in the shown currency, yearly totals
 * and names looked up in sup, ivprod and ivmag through capped caches. Choosing a year renames and
 * reopens all four tables; changing tabs re-sorts the shared supplier-product table; Refresh
 * applies an inquiry filter and keeps its WHERE and parameters so SumAllRows can total the same
 * rows with one SQL query. Details and month values come from the current row, and the year
 * before's row is found by key in a table opened apart. CreateTables must run before Setup.
 */
#include "purchasing/buystats/buystats_dm.h"

#include <QRegularExpression>

#include "purchasing/common/purchasing_tables.h"
#include "runtime/books/archive_years.h"
#include "runtime/books/ctrl.h"
#include "runtime/db/db_error.h"
#include "runtime/db/inquiry_search.h"
#include "runtime/db/query.h"
#include "runtime/report/report_format.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/regional.h"

namespace {

// Names read since the tables were last read (a window of a grid often
// shows one supplier or product on several rows).
constexpr int kNamesKept = 4096;

// A quantity with the regional decimal and thousand separators; the mask argument is empty.
QString Number(double value) {
  const TFormatSettings& fs = FormatSettings();
  return FormatFloatMask(QString(), value, fs.DecimalSeparator, fs.ThousandSeparator);
}

// The month columns Cost1 .. Cost12 and Qty1 .. Qty12.
QString CostField(int m) { return QStringLiteral("Cost%1").arg(m); }
QString QtyField(int m) { return QStringLiteral("Qty%1").arg(m); }

TTableDef DefOf(TStatsKind kind) {
  switch (kind) {
    case TStatsKind::Suppliers: return SastatsTableDef();
    case TStatsKind::Products: return SastatpTableDef();
    case TStatsKind::StoreProducts: return SastatmpTableDef();
    case TStatsKind::SupplierProducts: return SastatspTableDef();
  }
  return {};
}

// The key columns in the order KeyOf reads them and LastYearDetail hands them to FindKey.
QStringList KeyFields(TStatsKind kind) {
  switch (kind) {
    case TStatsKind::Suppliers: return {QStringLiteral("Supplier")};
    case TStatsKind::Products: return {QStringLiteral("Line_code"), QStringLiteral("Item_code")};
    case TStatsKind::StoreProducts:
      return {QStringLiteral("Store"), QStringLiteral("Line_code"), QStringLiteral("Item_code")};
    case TStatsKind::SupplierProducts:
      return {QStringLiteral("Supplier"), QStringLiteral("Line_code"), QStringLiteral("Item_code")};
  }
  return {};
}

// Each kind cast to int indexes sources_, tables_, filters_ and the constructor's four names, so
// the kinds must number 0 to 3.
constexpr std::array<TStatsKind, 4> kKinds{TStatsKind::Suppliers, TStatsKind::Products, TStatsKind::StoreProducts,
                                          TStatsKind::SupplierProducts};

// The condition's "?" placeholders as the named parameters of a Query
// (":f0", ":f1", ...). The condition holds names, operators and "?" only
// outside its quoted escape character.
QString NamedPlaceholders(const QString& where) {
  // "Supplier = ?" becomes "Supplier = :f0" and "Cost1 > ? AND Cost2 < ?" uses ":f0" and ":f1";
  // numbering follows the order of appearance, as SumAllRows binds Params. A "?" between single
  // quotes stays literal.
  QString out;
  int n = 0;
  bool quoted = false;
  for (const QChar c : where) {
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (c == QLatin1Char('?') && !quoted)
      out += QStringLiteral(":f%1").arg(n++);
    else
      out += c;
  }
  return out;
}

}  // namespace

// Both order tabs map to the one supplier-product kind.
TStatsKind KindOfTab(TBuystatsTab tab) {
  switch (tab) {
    case TBuystatsTab::Suppliers: return TStatsKind::Suppliers;
    case TBuystatsTab::Products: return TStatsKind::Products;
    case TBuystatsTab::StoresProducts: return TStatsKind::StoreProducts;
    case TBuystatsTab::SupplierProduct:
    case TBuystatsTab::ProductSupplier: return TStatsKind::SupplierProducts;
  }
  return TStatsKind::Suppliers;
}

// The index of the last key column, the key columns being counted from 0: one key for suppliers
// gives 0, two for products give 1, three give 2. CurrentMonths and StatsFilterFields count the
// month columns from here.
int StatsKeyOffset(TStatsKind kind) {
  switch (kind) {
    case TStatsKind::Suppliers: return 0;
    case TStatsKind::Products: return 1;
    case TStatsKind::StoreProducts:
    case TStatsKind::SupplierProducts: return 2;
  }
  return 0;
}

QString StatsBaseName(TStatsKind kind) { return DefOf(kind).Name; }

QString StatsTableName(TStatsKind kind, const QString& year) {
  // An empty year means the current table, the base name alone.
  if (year.isEmpty()) return StatsBaseName(kind);
  static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
  // Anything but exactly four digits throws before it can become part of a table name, e.g.
  // "12ab".
  if (!fourDigits.match(year).hasMatch())
    throw Exception(QStringLiteral("\"%1\" is not a year of four digits.").arg(year));
  return StatsBaseName(kind) + year;
}

QString PreviousStatsYear(const QString& year, const QDate& today) {
  // The shown year less one: today's year for the current table, else the archived suffix, checked
  // through StatsTableName. It is padded to four digits: 1000 gives "0999".
  const int shown = year.isEmpty() ? today.year() : StatsTableName(TStatsKind::Suppliers, year).right(4).toInt();
  return QStringLiteral("%1").arg(shown - 1, 4, 10, QLatin1Char('0'));
}

// Key captions, then 12 cost and 12 quantity captions, position for position with
// StatsFilterFields, so ComboBox1's index picks the field.
QStringList StatsFilterCaptions(TStatsKind kind, int language) {
  const bool fr = language == 2;
  const QString supplier = fr ? QStringLiteral("Fournisseur") : QStringLiteral("Supplier");
  const QString line = fr ? QStringLiteral("Ligne") : QStringLiteral("Line code");
  const QString item = fr ? QStringLiteral("Code d'item") : QStringLiteral("Item code");
  const QString store = fr ? QStringLiteral("Magasin") : QStringLiteral("Store");
  QStringList captions;
  switch (kind) {
    case TStatsKind::Suppliers: captions = {supplier}; break;
    case TStatsKind::Products: captions = {line, item}; break;
    case TStatsKind::StoreProducts: captions = {store, line, item}; break;
    case TStatsKind::SupplierProducts: captions = {supplier, line, item}; break;
  }
  for (int m = 1; m <= 12; ++m) captions << (fr ? QStringLiteral("$ Coût periode ") : QStringLiteral("$ cost period ")) + QString::number(m);
  for (int m = 1; m <= 12; ++m) captions << (fr ? QStringLiteral("Qté periode ") : QStringLiteral("Qty period ")) + QString::number(m);
  return captions;
}

QStringList StatsFilterFields(TStatsKind kind) {
  const TTableDef def = DefOf(kind);
  QStringList fields;
  // The key columns and the 24 month columns of the definition, read by position: supplier-product
  // gives 2 + 1 + 24 = 27 names. The definition must list the keys, then costs, then quantities,
  // as the captions do.
  for (int i = 0; i < StatsKeyOffset(kind) + 1 + 24; ++i) fields << def.Fields[i].Name;
  return fields;
}

// The sources and calculated fields exist before any table; the fields read tables_ only when
// evaluated, so CreateTables must have filled it first.
Tbuystats_dm::Tbuystats_dm(QObject* owner) : TModuleData(owner) {
  setObjectName(QStringLiteral("buystats_dm"));
  const char* names[] = {"DataSource1", "DataSource2", "DataSource3", "DataSource4"};
  for (TStatsKind kind : kKinds) {
    auto* source = new TDataSource(this);
    source->setObjectName(QLatin1String(names[static_cast<int>(kind)]));
    // Auto-edit is off, so the grids never put a source into editing.
    source->SetAutoEdit(false);
    sources_[static_cast<int>(kind)] = source;
    AddCalculatedFields(kind);
  }
}

Tbuystats_dm::~Tbuystats_dm() = default;

QStringList Tbuystats_dm::ArchivedYears(const QString& companyFolder) {
  return ReadArchiveYears(companyFolder, QLatin1String(kPurchaseStatsYearsFile));
}

void Tbuystats_dm::CreateTables() {
  // The tables are new, so the year, filters and cached names kept for the old ones are dropped;
  // an empty year_ means the current-year names.
  tables_ = {};
  Ivprod = AddTable(QStringLiteral("ivprod"));
  Ivmag = AddTable(QStringLiteral("ivmag"));
  Sup = AddTable(QStringLiteral("sup"));
  Ctrl = AddTable(QStringLiteral("ctrl"));
  for (TStatsKind kind : kKinds) {
    Table* t = AddTable(StatsBaseName(kind), Source(kind));
    // Read a window at a time as the grid scrolls, never whole.
    t->SetKeysetOnly(true);
    tables_[static_cast<int>(kind)] = t;
  }
  year_.clear();
  filters_ = {};
  ForgetNames();
}

void Tbuystats_dm::AddCalculatedFields(TStatsKind kind) {
  TDataSource* source = Source(kind);
  const int k = static_cast<int>(kind);
  auto text = [this, k](const char* field) { return tables_[k]->FieldByName(QLatin1String(field)).AsString(); };
  QStringList months;
  for (int m = 1; m <= 12; ++m) months << CostField(m);
  QStringList quantities;
  for (int m = 1; m <= 12; ++m) quantities << QtyField(m);
  // totcost adds the months as Currency: Cost1 10.00 and a null Cost2 give 10.00.
  new TCalculatedField(source, QStringLiteral("totcost"), [this, k] {
    Currency total;
    for (int m = 1; m <= 12; ++m) total += tables_[k]->FieldByName(CostField(m)).AsCurrency();  // empty: 0
    return FormatCurrency(total);
  }, months);
  new TCalculatedField(source, QStringLiteral("totqty"), [this, k] {
    double total = 0;
    for (int m = 1; m <= 12; ++m) total += tables_[k]->FieldByName(QtyField(m)).AsFloat();
    return Number(total);
  }, quantities);
  // The months as amounts of the shown currency.
  for (int m = 1; m <= 12; ++m) {
    const QString field = CostField(m);
    new TCalculatedField(source, field, [this, k, field] {
      const TField& f = tables_[k]->FieldByName(field);
      // A null month shows blank rather than a zero amount.
      return f.IsNull() ? QString() : FormatCurrency(f.AsCurrency());
    }, {field});
  }
  const QStringList product{QStringLiteral("Line_code"), QStringLiteral("Item_code")};
  // The name fields go through the caches, so a product shown on many rows is looked up in ivprod
  // once.
  auto productName = [this, text] { return ProductName(text("Line_code"), text("Item_code")); };
  auto supplierName = [this, text] { return SupplierName(text("Supplier")); };
  switch (kind) {
    case TStatsKind::Suppliers:
      new TCalculatedField(source, QStringLiteral("name"), supplierName, {QStringLiteral("Supplier")});
      break;
    case TStatsKind::Products: new TCalculatedField(source, QStringLiteral("name"), productName, product); break;
    case TStatsKind::StoreProducts:
      new TCalculatedField(source, QStringLiteral("prod_name"), productName, product);
      new TCalculatedField(source, QStringLiteral("store_name"),
                           [this, k] { return StoreName(tables_[k]->FieldByName(QStringLiteral("Store")).AsInteger()); },
                           {QStringLiteral("Store")});
      break;
    case TStatsKind::SupplierProducts:
      new TCalculatedField(source, QStringLiteral("prod_name"), productName, product);
      new TCalculatedField(source, QStringLiteral("supname"), supplierName, {QStringLiteral("Supplier")});
      break;
  }
}

// Called whenever the rows or the year change: CreateTables, SelectYear and Refresh.
void Tbuystats_dm::ForgetNames() {
  supplierNames_.clear();
  productNames_.clear();
  storeNames_.clear();
}

QString Tbuystats_dm::SupplierName(const QString& code) {
  // Empty names are cached too, so an unknown supplier is looked up once.
  if (auto it = supplierNames_.constFind(code); it != supplierNames_.constEnd()) return *it;
  QString name;
  // An empty code or a closed sup table gives an empty name without a lookup.
  if (Sup && Sup->Active() && !code.isEmpty() && Sup->FindKey({code}))
    name = Sup->FieldByName(QStringLiteral("Sup_name")).AsString();
  // At kNamesKept entries the cache is emptied whole rather than dropping one entry.
  if (supplierNames_.size() >= kNamesKept) supplierNames_.clear();
  supplierNames_.insert(code, name);
  return name;
}

QString Tbuystats_dm::ProductName(const QString& line, const QString& item) {
  // The newline keeps ("ab", "c") and ("a", "bc") apart.
  const QString key = line + QLatin1Char('\n') + item;
  if (auto it = productNames_.constFind(key); it != productNames_.constEnd()) return *it;
  QString name;
  if (Ivprod && Ivprod->Active() && Ivprod->FindKey({line, item}))
    name = Ivprod->FieldByName(QStringLiteral("Ivprod_desc_1")).AsString();
  else if (line.trimmed() == QLatin1String("ns") && item.trimmed() == QLatin1String("non-stock"))
    // Receipts count non-stock lines under "ns " (with its blank) / "non-stock".
    name = Language == 2 ? QStringLiteral("Item non-stock") : QStringLiteral("Non-stock item");
  if (productNames_.size() >= kNamesKept) productNames_.clear();
  productNames_.insert(key, name);
  return name;
}

QString Tbuystats_dm::StoreName(int store) {
  if (auto it = storeNames_.constFind(store); it != storeNames_.constEnd()) return *it;
  QString name;
  if (Ivmag && Ivmag->Active() && Ivmag->FindKey({store}))
    name = Ivmag->FieldByName(QStringLiteral("Ivmag_store_name")).AsString();
  storeNames_.insert(store, name);
  return name;
}

void Tbuystats_dm::Setup() {
  // Currencies are read from the first ctrl row; then every table is reset and its grid told.
  Ctrl->First();
  InitCurrenciesFromCtrl(*Ctrl);
  SelectCurrency(-1);
  tab_ = TBuystatsTab::Suppliers;
  for (TStatsKind kind : kKinds) Reset(kind);
}

void Tbuystats_dm::Reset(TStatsKind kind) {
  Table* t = tables_[static_cast<int>(kind)];
  // A table that isn't open, such as one missing for its year, only has its kept filter and grid
  // reset.
  if (t->Active()) {
    t->SetFilter(QString());
    t->First();
  }
  filters_[static_cast<int>(kind)] = {};
  Source(kind)->DataChanged(TDataChange::Reset);
}

bool Tbuystats_dm::SelectYear(const QString& year) {
  // A malformed year throws here, before anything changes.
  const QString checked = year.isEmpty() ? QString() : StatsTableName(TStatsKind::Suppliers, year).right(4);
  SelectCurrency(-1);
  ForgetNames();
  year_ = checked;
  bool allOpened = true;
  for (TStatsKind kind : kKinds) {
    Table* t = tables_[static_cast<int>(kind)];
    // Each table is closed and renamed before opening, so a missing table leaves only its own kind
    // closed; only kDbNotFound is absorbed and any other error propagates.
    t->Close();
    t->SetTableName(StatsTableName(kind, year_));
    filters_[static_cast<int>(kind)] = {};
    try {
      t->Open();
      // The order is set after Open and before First, so the rows start from the first in the
      // tab's order.
      if (kind == TStatsKind::SupplierProducts) OrderFor(tab_);
      t->First();
    } catch (const EDBEngineError& e) {
      if (e.LastCode() != kDbNotFound) throw;
      allOpened = false;
    }
    // The grid is reset even when opening failed, so it shows no rows rather than the previous
    // year's.
    Source(kind)->DataChanged(TDataChange::Reset);
  }
  return allOpened;
}

void Tbuystats_dm::OrderFor(TBuystatsTab tab) {
  // ProductSupplier sorts by Line_code and Item_code; the other tabs use the primary index, chosen
  // by an empty index name.
  Table* t = StatsTable(TStatsKind::SupplierProducts);
  if (tab == TBuystatsTab::ProductSupplier)
    t->SetIndexFieldNames({QStringLiteral("Line_code"), QStringLiteral("Item_code")});
  else
    t->SetIndexName(QString());  // the primary key: by supplier
}

void Tbuystats_dm::ShowTab(TBuystatsTab tab) {
  tab_ = tab;
  const TStatsKind kind = KindOfTab(tab);
  Table* t = StatsTable(kind);
  // The supplier-product table takes the tab's order without a filter; a
  // table that a refused filter closed opens again.
  bool restart = kind == TStatsKind::SupplierProducts;
  if (!t->Active()) {
    try {
      t->Open();
      restart = true;
    } catch (const EDBEngineError& e) {
      if (e.LastCode() != kDbNotFound) throw;  // a year whose table is missing: stays empty
    }
  }
  // Restarted when the table is supplier-product or was just opened; another kind already open
  // keeps its filter and row.
  if (restart && t->Active()) {
    filters_[static_cast<int>(kind)] = {};
    t->SetFilter(QString());
    if (kind == TStatsKind::SupplierProducts) OrderFor(tab);
    t->First();
    Source(kind)->DataChanged(TDataChange::Reset);
  }
  // The same currency rule as TabCurrency on the main form.
  SelectCurrency(tab == TBuystatsTab::Products || tab == TBuystatsTab::StoresProducts ? 0 : -1);
}

bool Tbuystats_dm::Refresh(int column, int op, const QString& value) {
  const TStatsKind kind = KindOfTab(tab_);
  Table* t = StatsTable(kind);
  TFilter& filter = filters_[static_cast<int>(kind)];
  // The old filter is dropped first; on a refused search it stays empty, and SumAllRows then finds
  // the table closed and returns no values.
  filter = {};
  ForgetNames();
  const TInquiryRequest request{column, op, value, FormatSettings().ShortDateFormat, QDate()};
  // An open table keeps the order ShowTab gave it; one that a refused
  // search closed takes the tab's order again.
  const TInquiryOutcome searched =
      ApplyInquirySearch(*t, request, StatsFilterFields(kind), {.AfterOpen = [this, kind] {
                           if (kind == TStatsKind::SupplierProducts) OrderFor(tab_);
                         }});
  // WHERE and parameters are kept so SumAllRows totals the same rows the grid shows.
  if (searched.Opened) filter = {searched.Where, searched.Params};
  Source(kind)->DataChanged(TDataChange::Reset);
  return searched.Opened;
}

bool Tbuystats_dm::HasCurrentRow(TBuystatsTab tab) {
  Table* t = StatsTable(KindOfTab(tab));
  // A row exists only on an open table that is neither empty nor past its end.
  return t->Active() && !t->Eof() && !t->IsEmpty();
}

QVariantList Tbuystats_dm::KeyOf(Table& row, TStatsKind kind) const {
  QVariantList key;
  for (const QString& f : KeyFields(kind)) key << row.FieldByName(f).Value();
  return key;
}

// Product kinds use currency 0; supplier kinds take Sup_currency. An unknown supplier or an index
// outside CurrencySymbols falls back to 0, e.g. 5 with three symbols; no row gives -1.
int Tbuystats_dm::DetailCurrency(TBuystatsTab tab) {
  const TStatsKind kind = KindOfTab(tab);
  if (kind == TStatsKind::Products || kind == TStatsKind::StoreProducts) return 0;
  if (!HasCurrentRow(tab)) return -1;
  const QString code = StatsTable(kind)->FieldByName(QStringLiteral("Supplier")).AsString();
  if (!Sup->Active() || !Sup->FindKey({code})) return 0;
  const int currency = Sup->FieldByName(QStringLiteral("Sup_currency")).AsInteger();
  return currency >= 0 && currency < static_cast<int>(CurrencySymbols.size()) ? currency : 0;
}

TStatsDetail Tbuystats_dm::DetailOf(Table& row, TBuystatsTab tab) {
  TStatsDetail d;
  auto text = [&row](const char* field) {
    // FindField returns null for a column the kind lacks, such as Supplier in the product table,
    // which gives empty text.
    const TField* f = row.FindField(QLatin1String(field));  // the key fields of the row's kind
    return f ? f->AsString() : QString();
  };
  const QString supplier = text("Supplier"), line = text("Line_code"), item = text("Item_code");
  // KeyLines are caption lines of the main form's IntlStrings2, paired one to one with Data: two
  // for suppliers, three for products, five for the pair tabs.
  switch (tab) {
    case TBuystatsTab::Suppliers:
      d.KeyLines = {0, 1};
      d.Data = {supplier, SupplierName(supplier)};
      break;
    case TBuystatsTab::Products:
      d.KeyLines = {2, 3, 4};
      d.Data = {line, item, ProductName(line, item)};
      break;
    case TBuystatsTab::SupplierProduct:
      d.KeyLines = {0, 1, 2, 3, 4};
      d.Data = {supplier, SupplierName(supplier), line, item, ProductName(line, item)};
      break;
    case TBuystatsTab::ProductSupplier:
      d.KeyLines = {2, 3, 4, 0, 1};
      d.Data = {line, item, ProductName(line, item), supplier, SupplierName(supplier)};
      break;
    case TBuystatsTab::StoresProducts: {
      const int store = row.FieldByName(QStringLiteral("Store")).AsInteger();
      d.KeyLines = {5, 1, 2, 3, 4};
      d.Data = {QString::number(store), StoreName(store), line, item, ProductName(line, item)};
      break;
    }
  }
  // The totals count a null month as zero, while the month itself shows blank.
  Currency totalCost;
  double totalQty = 0;
  for (int m = 1; m <= 12; ++m) {
    const TField& cost = row.FieldByName(CostField(m));
    const TField& qty = row.FieldByName(QtyField(m));
    totalCost += cost.AsCurrency();
    totalQty += qty.AsFloat();
    d.Costs[m - 1] = cost.IsNull() ? QString() : FormatCurrency(cost.AsCurrency());
    d.Qtys[m - 1] = qty.IsNull() ? QString() : Number(qty.AsFloat());
  }
  d.TotalCost = FormatCurrency(totalCost);
  d.TotalQty = Number(totalQty);
  return d;
}

TStatsDetail Tbuystats_dm::CurrentDetail(TBuystatsTab tab) {
  if (!HasCurrentRow(tab)) return {};
  return DetailOf(*StatsTable(KindOfTab(tab)), tab);
}

Tbuystats_dm::TLastYearDetail Tbuystats_dm::LastYearDetail(TBuystatsTab tab) {
  TLastYearDetail r;
  const TStatsKind kind = KindOfTab(tab);
  // The year is worked out before the row check, so the missing-table message can name it.
  r.Year = PreviousStatsYear(year_, Today());
  if (!HasCurrentRow(tab)) return r;
  const QVariantList key = KeyOf(*StatsTable(kind), kind);
  // A table of its own on the database, local to this call; a missing table gives NoTable and any
  // other database error propagates.
  Table last(*Db(), StatsTableName(kind, r.Year));
  try {
    last.Open();
  } catch (const EDBEngineError& e) {
    if (e.LastCode() != kDbNotFound) throw;
    r.Outcome = TLastYear::NoTable;
    return r;
  }
  // Key not found: r returns with its year set and no detail.
  if (!last.FindKey(key)) return r;
  r.Outcome = TLastYear::Shown;
  r.Detail = DetailOf(last, tab);
  return r;
}

TMonthValues Tbuystats_dm::CurrentMonths(TBuystatsTab tab, bool quantities) {
  TMonthValues values;
  if (!HasCurrentRow(tab)) return values;
  const TStatsKind kind = KindOfTab(tab);
  Table& t = *StatsTable(kind);
  const int k = StatsKeyOffset(kind);
  for (int m = 1; m <= 12; ++m) {
    // By position, with the keys at 0 .. k: month m's cost is column m + k and its quantity 12 + m
    // + k. Suppliers, k = 0, have Cost1 at 1 and Qty1 at 13.
    TField& f = t.Fields((quantities ? 12 : 0) + m + k);
    // Null months keep TMonthValues' default; money columns go through Currency to a double.
    if (!f.IsNull()) values[m - 1] = f.DataType() == TFieldType::Money ? f.AsCurrency().ToDouble() : f.AsFloat();
  }
  return values;
}

TMonthValues Tbuystats_dm::SumAllRows(TBuystatsTab tab, bool quantities) {
  TMonthValues values;
  const TStatsKind kind = KindOfTab(tab);
  Table* t = StatsTable(kind);
  if (!t->Active()) return values;  // a filter that could not be applied: no rows
  const TFilter& filter = filters_[static_cast<int>(kind)];
  const TSqlDialect& dialect = Db()->Dialect();
  QStringList sums;
  for (int m = 1; m <= 12; ++m) {
    const QString sum = QStringLiteral("SUM(%1)").arg(quantities ? QtyField(m) : CostField(m));
    // Money sums are wrapped by the dialect's MoneyCount, read back with AsMoneyCount and
    // Currency::FromCount. Quantities give "SUM(Qty1) AS m1" .. "SUM(Qty12) AS m12".
    sums << (quantities ? sum : dialect.MoneyCount(sum)) + QStringLiteral(" AS m%1").arg(m);
  }
  // TableName is the open table's, so the sums follow the shown year.
  QString sql = QStringLiteral("SELECT %1 FROM %2").arg(sums.join(QLatin1Char(',')), t->TableName());
  if (!filter.Where.isEmpty()) sql += QStringLiteral(" WHERE ") + NamedPlaceholders(filter.Where);
  Query q(*Db(), sql);
  // Bound as f0, f1, ... in Params order, the numbering NamedPlaceholders gave the "?" marks.
  for (int i = 0; i < filter.Params.size(); ++i) q.SetParam(QStringLiteral("f%1").arg(i), filter.Params[i]);
  q.Open();
  for (int m = 1; m <= 12; ++m) {
    const QString column = QStringLiteral("m%1").arg(m);
    // A sum over no rows is null, so such months keep the default.
    if (q.Eof() || q.IsNull(column)) continue;
    values[m - 1] = quantities ? q.AsFloat(column) : Currency::FromCount(q.AsMoneyCount(column)).ToDouble();
  }
  return values;
}
