#pragma once
// Account statements without windows: the options as typed and their
// checks, the statement model (each selected client's receivables rows up
// to the print date with the running balance, the age bucket and the late
// interest of each row, and the client's totals), read in one ordered pass
// over `cli` and `car`, and the module's data module (the control record).

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "runtime/forms/module_data.h"
#include "runtime/report/layout_document.h"
#include "runtime/settings/currency.h"

// The message lines of the module (0 to 10 are the e-mail run's).
constexpr int kStatementNoLayoutLine = 11;  // the company has no statement layout
constexpr int kStatementDateLine = 12;      // the print date is not a date
constexpr int kStatementNumbersLine = 13;   // the rate or the minimum is not a number

// The statement layouts of the company folder: printed (`arecfrm`,
// `arecfrm1`, `arecfrm2`) and e-mailed (`Earecfrm`, ...), the same fields.
TLayoutTables StatementLayoutTables();
TLayoutTables EmailStatementLayoutTables();
// The text file naming the company's logo picture, in the company folder.
QString StatementLogoListFile(const QString& companyFolder);
// Whether the company has the layout: its three tables and a page row.
bool HasStatementLayout(Database& company, const TLayoutTables& tables);

// The code lists as designed (the form's memo lines start with them):
// field names and source names of codes 1 to 35.
QStringList StatementFieldNames();
QStringList StatementSourceNames();

// What the user asks for.
struct TStatementOptions {
  QDate PrintDate;
  QString PrintDateText;          // as typed: the client's calculated `Cli_date`
  QString FromClient, ToClient;   // To empty: open
  QString Territory;              // empty: every territory
  std::optional<Currency> Minimum;  // none: the box is empty
  Currency Rate;                  // annual interest, percent; 0: none
  int PrintCurrency = -1;         // the currency number kept (`Cli_currency`); -1: all
  int ConvertTarget = 0;          // ConvertAmount's target: the currency number + 1; 0: no conversion
  bool ByInvoiceDate = false;     // rows through "trxDate" rather than "ByClient"
  std::array<int, 4> Limits{};    // `Ctrl_ar_days1` .. `Ctrl_ar_days4`
};

// The typed fields of the form and what the checks make of them.
struct TStatementInput {
  QString PrintDate, Minimum, Rate;
  bool IncludeSubsequent = false;
  QString DateFormat;  // the short date format the print date is typed in
  QDate Today = QDate::currentDate();
};
enum class TStatementField { None, PrintDate, Rate, Minimum };
struct TStatementChecked {
  TStatementField Refused = TStatementField::None;  // the field the focus goes back to
  int Line = -1;                                    // the message line; -1: accepted
  QDate PrintDate;
  std::optional<Currency> Minimum;
  Currency Rate;
};
// The rate must be a number and the minimum empty or a number (else line
// 13, focus on the first of them that is not). A print date that does not
// convert becomes today, unless "Include subsequent transactions" is
// checked: then line 12, focus on the date.
TStatementChecked CheckStatementInput(const TStatementInput& input);

// The interest of an invoice: base x rate (percent) x days / 36,500,
// computed exactly and rounded once to cents, halves away from zero; 0 when
// that is negative.
Currency StatementInterest(Currency base, Currency ratePercent, int days);


// One row of a statement.
struct TStatementRow {
  QString Invoice, Ref, Type;
  QDate Date, DueDate;
  Currency Amount;     // `Car_amount` as stored
  Currency Converted;  // converted when asked (`Car_amount1`)
  Currency Debit, Credit;  // the converted amount on its side, the other 0
  Currency Balance;    // the client's running balance with this row
  Currency Interest;   // of an invoice row past due
  int Days = 0;        // from its invoice's first row to the print date
  int Column = 1;      // its age bucket, 1 to 5
};

// One selected client: its record, its rows and their totals.
struct TStatementClient {
  QString Code;
  int CurrencyNumber = 0;
  QVariantList Values;  // the `cli` record, fields in ClientFieldNames() order
  std::vector<TStatementRow> Rows;
  std::array<Currency, 5> Buckets{};  // `Curr_1` .. `Curr_5`
  Currency Interest;  // `Curr_7`
  Currency Total;     // `Curr_6`: amounts and interest
};

// Whether a client with these values is selected (the client filter).
bool StatementClientSelected(const TStatementOptions& o, const QString& code, const QString& territory,
                             int currency, Currency currentBalance);

// The statements. Start reads nothing yet; Next moves to the following
// selected client of the range (in `Cli_code` order) with its rows, read
// through two cursors that advance together, so memory holds one client's
// rows. Each row is aged from the date of its invoice's first row (first
// in the key order of reference, date and type among the rows kept), in
// either order of reading; the interest base is the invoice's converted
// rows of every date.
class StatementEngine {
 public:
  StatementEngine(Database& db, TStatementOptions options);
  ~StatementEngine();
  StatementEngine(const StatementEngine&) = delete;
  StatementEngine& operator=(const StatementEngine&) = delete;

  const TStatementOptions& Options() const { return options_; }
  // The fields of TStatementClient::Values (known once started).
  const QStringList& ClientFieldNames() const { return clientFields_; }

  void Start();
  // The next selected client; null after the last one.
  const TStatementClient* Next();

 private:
  struct TCursors;
  void ReadRows(TStatementClient& c);

  Database& db_;
  TStatementOptions options_;
  QStringList clientFields_;
  std::unique_ptr<TCursors> cursors_;
  TStatementClient current_;
  bool reversed_ = false;
};

class Tcuststmt_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tcuststmt_dm(QObject* owner);
  ~Tcuststmt_dm() override;

  Table* Table1 = nullptr;  // `ctrl`

 protected:
  void CreateTables() override;
};

// The data root: the report reads the company's row of `comp.db` there.
class Tcuststmt_root_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tcuststmt_root_dm(QObject* owner);
  ~Tcuststmt_root_dm() override;
};
