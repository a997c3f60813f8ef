#pragma once
// The aging of supplier accounts without windows: the options of the form,
// the engine that ages each supplier's open transactions into five columns
// in one ordered pass over `sup` and `cap` (or `caph`), and the module's
// data module (the control record).

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "runtime/forms/module_data.h"
#include "runtime/settings/currency.h"

// Column 0 is the amount itself; columns 1 to 5 the aging columns.
using TAgingSums = std::array<Currency, 6>;

// What the user asks for.
struct TAgingOptions {
  QDate ReportDate;
  QDate Today = QDate::currentDate();  // the report date's balance test reads `Sup_current_bal` on this date
  QString FromSupplier;                // empty: from the first
  QString ToSupplier;                  // empty: open
  int OlderThanColumn = 0;             // 1 to 5: only rows older than that column's limit; 0: all
  int PrintCurrency = -1;              // the currency number kept (`Sup_currency`); -1: all
  int ConvertTarget = 0;               // ConvertAmount's target: the currency number + 1; 0: no conversion
  bool UseDueDate = false;
  bool IncludeSubsequent = false;
  bool ZeroBalance = false;  // keep suppliers whose balance is 0
  bool History = false;      // read `caph` (the zero-balance test is then off)
  std::array<int, 5> Limits{};  // `Ctrl_ap_days1` .. `Ctrl_ap_days5`
  QStringList TypeTexts;        // the abbreviations of types "1" to "5"
};

// One kept transaction.
struct TAgingRow {
  QString Invoice, Ref, Type, Abrev;
  QDate Date, DueDate;
  int Days = 0;
  int Column = 0;   // 1 to 5
  Currency Amount;  // `Cap_amount` as stored
  TAgingSums Cols{};  // the amount (converted when asked) in 0 and in its column
};

// One supplier of the range, with its kept rows and their sums. `Prints`:
// it passes the supplier filter and has kept rows.
struct TAgingSupplier {
  QString Code, Name, Comments;
  int CurrencyNumber = 0;
  std::vector<TAgingRow> Rows;
  TAgingSums Sums{};
  bool Prints = false;
};

// Whether From comes after To in the order of supplier codes (both given).
bool SupplierRangeReversed(const QString& from, const QString& to);

// The control record's aging limits and column names (its current row).
std::array<int, 5> AgingLimits(Table& ctrl);
QStringList AgingColumnNames(Table& ctrl);

// The aging. Start reads nothing yet; Next moves to the following supplier
// of the range (in `Sup_code` order) with its rows (`BySupplier` order,
// ties in primary-key order), read through two cursors that advance
// together, so memory holds one supplier's rows. The age of a row comes
// from its invoice's reference row: over the supplier's rows that pass the
// date test, a row whose invoice differs from the remembered one is its
// own reference, otherwise the remembered row is; the row is kept unless
// "older than" rejects it, and a kept row that is its own reference
// becomes the remembered invoice (forgotten when a supplier starts).
class AgingEngine {
 public:
  AgingEngine(Database& db, TAgingOptions options);
  ~AgingEngine();
  AgingEngine(const AgingEngine&) = delete;
  AgingEngine& operator=(const AgingEngine&) = delete;

  const TAgingOptions& Options() const { return options_; }

  // (Re)starts at the first supplier of the range; the totals are 0.
  void Start();
  // The next supplier of the range; null after the last one.
  const TAgingSupplier* Next();
  // The next supplier that prints; null after the last one.
  const TAgingSupplier* NextPrinted();
  // The sums of the suppliers that printed so far.
  const TAgingSums& Totals() const { return totals_; }

 private:
  struct TCursors;
  void ReadRows(TAgingSupplier& s);

  Database& db_;
  TAgingOptions options_;
  std::unique_ptr<TCursors> cursors_;
  TAgingSupplier current_;
  TAgingSums totals_{};
  bool reversed_ = false;
};

class Tvendaging_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tvendaging_dm(QObject* owner);
  ~Tvendaging_dm() override;

  Table* Table1 = nullptr;  // `ctrl`

 protected:
  void CreateTables() override;
};
