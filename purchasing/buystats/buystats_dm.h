#pragma once
// The purchase statistics display's data: the four statistics tables of the
// current year or of an archived year (`sastats` by supplier, `sastatp` by
// product, `sastatmp` by store and product, `sastatsp` by supplier and
// product, which serves two tabs in two orders), each narrowed by the filter
// bar, with the values the grids show beside the tables' fields (names from
// `sup`, `ivprod`, `ivmag`; yearly totals); the detail of the current row
// and of the same row a year earlier; the monthly values a chart draws.
// Read only; no widgets.

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "runtime/forms/module_data.h"
#include "runtime/settings/currency.h"

// The tabs, in page order.
enum class TBuystatsTab { Suppliers = 0, Products = 1, StoresProducts = 2, SupplierProduct = 3, ProductSupplier = 4 };
inline constexpr int kBuystatsTabs = 5;

// The kinds of statistics, one table each.
enum class TStatsKind { Suppliers, Products, StoreProducts, SupplierProducts };

TStatsKind KindOfTab(TBuystatsTab tab);
// The key fields before the month columns: 1, 2 or 3. The value of month m
// is the field at position m + KeyOffset, its quantity at 12 + m + KeyOffset.
int StatsKeyOffset(TStatsKind kind);
// "sastats", "sastatp", "sastatmp", "sastatsp".
QString StatsBaseName(TStatsKind kind);
// The table of a year: the base name for the current year (an empty
// `year`), else the base name followed by the year, which must be four
// ASCII digits (anything else raises an Exception).
QString StatsTableName(TStatsKind kind, const QString& year);
// The year before the one shown: the selected year - 1, or the calendar
// year of `today` - 1 for the current year (an empty `year`).
QString PreviousStatsYear(const QString& year, const QDate& today);

// The filter bar's field list of a kind (`language` 2: French): the key
// fields' captions, then "$ cost period 1" .. 12 and "Qty period 1" .. 12.
// Entry i names the field at position i of the table.
QStringList StatsFilterCaptions(TStatsKind kind, int language);
// The fields those entries name, by position.
QStringList StatsFilterFields(TStatsKind kind);

// Twelve monthly values; no value for an empty month.
using TMonthValues = std::array<std::optional<double>, 12>;

// What the detail window shows of one row: which lines of the key-caption
// memo title the key labels and the data labels' texts (both in the tab's
// order), the twelve costs and quantities and their totals.
struct TStatsDetail {
  QList<int> KeyLines;
  QStringList Data;
  std::array<QString, 12> Costs, Qtys;
  QString TotalCost, TotalQty;
};

class Tbuystats_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tbuystats_dm(QObject* owner);
  ~Tbuystats_dm() override;

  // The four statistics sources (their tables are the kinds' tables).
  TDataSource* Source(TStatsKind kind) const { return sources_[static_cast<int>(kind)]; }
  Table* StatsTable(TStatsKind kind) const { return tables_[static_cast<int>(kind)]; }
  Table* Ivprod = nullptr;
  Table* Ivmag = nullptr;
  Table* Sup = nullptr;
  Table* Ctrl = nullptr;

  // The session's language (2: French), for the non-stock item's text.
  int Language = 1;
  // The clock of "the current year" (tests set it).
  std::function<QDate()> Today = [] { return QDate::currentDate(); };

  // Once the tables are open: the company's currency signs, amounts without
  // a sign, the current year, the suppliers tab.
  void Setup();
  // The archived years of the company folder's "SastatYears", the line read
  // last first (a missing file is created empty).
  static QStringList ArchivedYears(const QString& companyFolder);

  // The year shown: empty for the current one. Every table is opened again
  // on that year's table, without filter or order; false, with the tables
  // of that year that are missing left closed (empty grids), when one is.
  bool SelectYear(const QString& year);
  const QString& Year() const { return year_; }
  // The tab shown: the supplier-products table takes the tab's order
  // (dropping its filter); amounts show the home currency's sign on
  // "Products" and "Stores/Products", no sign elsewhere.
  void ShowTab(TBuystatsTab tab);
  TBuystatsTab Tab() const { return tab_; }
  // The rows of the tab's table whose field at `column` of the filter list
  // compares with `op` ("=", ">", "<", "<>", "CONTAINING") to `value`; a
  // blank value: every row. False when the filter cannot be applied: the
  // grid is then empty until the next refresh, tab or year.
  bool Refresh(int column, int op, const QString& value);

  // Whether the tab's grid stands on a row.
  bool HasCurrentRow(TBuystatsTab tab);
  // The currency of the current row's amounts in the detail: the supplier's
  // (`Sup_currency`) on the supplier tabs, the home currency elsewhere.
  int DetailCurrency(TBuystatsTab tab);
  // The detail of the current row of the tab.
  TStatsDetail CurrentDetail(TBuystatsTab tab);
  // The same row in the year before the one shown.
  enum class TLastYear { Shown, NoTable, NoRow };
  struct TLastYearDetail {
    TLastYear Outcome = TLastYear::NoRow;
    QString Year;  // the year read
    TStatsDetail Detail;
  };
  TLastYearDetail LastYearDetail(TBuystatsTab tab);

  // The months of the current row of the tab: costs, or quantities.
  TMonthValues CurrentMonths(TBuystatsTab tab, bool quantities);
  // The twelve sums over every row of the tab's table, with its year and
  // its filter: costs, or quantities (a month no row fills has no value).
  TMonthValues SumAllRows(TBuystatsTab tab, bool quantities);

 protected:
  void CreateTables() override;

 private:
  void AddCalculatedFields(TStatsKind kind);
  TStatsDetail DetailOf(Table& row, TBuystatsTab tab);
  QVariantList KeyOf(Table& row, TStatsKind kind) const;
  QString SupplierName(const QString& code);
  QString ProductName(const QString& line, const QString& item);
  QString StoreName(int store);
  // The tab's order on the supplier-products table.
  void OrderFor(TBuystatsTab tab);
  void ForgetNames();
  void Reset(TStatsKind kind);

  std::array<TDataSource*, 4> sources_{};
  std::array<Table*, 4> tables_{};
  // The filter applied to each table (for the chart's totals).
  struct TFilter {
    QString Where;
    QVariantList Params;
  };
  std::array<TFilter, 4> filters_;
  QString year_;
  TBuystatsTab tab_ = TBuystatsTab::Suppliers;
  QHash<QString, QString> supplierNames_, productNames_;
  QHash<int, QString> storeNames_;
};
