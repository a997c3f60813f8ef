#pragma once
// Cheque printing and update: the data module and the engines behind it,
// without widgets.
//
// A run numbers the pending cheques of one bank account (`apchqh`,
// `apchqd`) into the session's print tables, one record per printed sheet
// (TChequePrinter), and, once the user confirms the print, posts exactly
// the cheques it numbered, each in one locked write of its own
// (TChequeUpdate): the disbursement document, the bank reconciliation row,
// the journal, the supplier's balance and payment rows, and the cheque's
// removal from the list.

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <climits>
#include <functional>

#include "payables/common/cheque_sheet.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/db/database.h"
#include "runtime/db/retry_wait.h"
#include "runtime/forms/module_data.h"
#include "runtime/settings/exception.h"

// What the user asked the print for.
struct TChequePrintRequest {
  TBankAccount Bank;
  QString FirstNumber;  // the text of the first cheque number
  int SessionNo = 0;    // of the print tables
  QString CompanyName;  // printed on each sheet's heading line
};

// Why a run is refused before anything is numbered.
enum class TChequePrintCheck {
  Ok,
  NumberNotWhole,  // the first number is not a whole number
  NoCheques,       // the bank account has no pending cheque
  NoLayout,        // no usable page row or part flags, or a stub too short
};

// How a layout pages the cheques: a sheet's rows (heading lines, then
// invoice lines) take 0.25 inch each out of the room of the stub part, and
// no more rows than the printing stubs hold.
struct TChequePaging {
  double Room = 0;   // inches
  int Headings = 0;  // `ApchqFrm4Lines`
  int WhichLine = 0;  // the heading line that carries the cheque's data
  int RowsHeld = INT_MAX;  // rows that every printing stub holds
  // The sheet's rows reach its end: a further row starts a continuation.
  bool Full(int rows) const { return rows * 0.25 >= Room - 1e-9 || rows >= RowsHeld; }
};

// The paging of the company's layout, or none (`ok` false) when it has no
// page row of positive size, no part flag at 0, or a printing stub that
// cannot hold the heading lines and one invoice line.
TChequePaging ChequePaging(const TLayoutPage& page, const TChequeSheetPlan& plan, int headings, int whichLine,
                           bool* ok);

// A cheque of the list as a run numbered it.
struct TNumberedCheque {
  int Seq = 0;     // `Apchqh_seq`
  QString Number;  // its first number, as the list keeps it
  QDate Date;      // `Apchqh_date_imp` when numbered
  bool operator==(const TNumberedCheque&) const = default;
};

struct TChequeNumbering {
  QList<TNumberedCheque> Cheques;  // in list order
  int Sheets = 0;
  QString NextNumber;  // the number after the last sheet's
};

class TChequePrinter {
 public:
  explicit TChequePrinter(Database& db) : db_(db) {}

  // The checks of a run, in order, before anything is touched.
  TChequePrintCheck Check(const TChequePrintRequest& request);

  // Prepare_cheque_pages: fills the session's print tables `apchqh<N>` and
  // `apchqd<N>` (one record per sheet; each sheet's heading lines then its
  // invoice lines), every sheet under the next number, continuation sheets
  // reading "NON NEGOCIABLE" without an amount, and writes each cheque's
  // first number into the list. The list's header table is held whole
  // while it is numbered (waited for through `wait` when another session
  // holds one of its records); the numbers and the print tables are
  // written in one atomic write. Refuses (EChequePrintRefused) what Check
  // refuses, with nothing changed.
  TChequeNumbering Prepare_cheque_pages(const TChequePrintRequest& request, TRetryWait& wait);

 private:
  Database& db_;
};

class EChequePrintRefused : public Exception {
 public:
  explicit EChequePrintRefused(TChequePrintCheck check);
  ~EChequePrintRefused() override;
  TChequePrintCheck Check;
};

// The question of the period of a cheque date when the company keeps 13
// periods: false when the user cancelled (the question is asked again).
class TChequePeriodQuestion {
 public:
  virtual ~TChequePeriodQuestion();
  virtual bool Ask(const QDate& date, QString& answer) = 0;
};

// Get_period_number: the periods of a run's dates, each asked or looked up
// once.
class TChequePeriods {
 public:
  // `months1` and `months2`: the two month lists (lines 0 to 11).
  TChequePeriods(Database& db, QStringList months1, QStringList months2, TChequePeriodQuestion& question);
  int Get_period_number(const QDate& date);

 private:
  Database& db_;
  QStringList months1_, months2_;
  TChequePeriodQuestion& question_;
  int periods_ = 0;
  QHash<QString, int> answered_;
};

// Why a cheque is not posted while the run goes on.
enum class TChequeRefusal { AccountMissing, NoAccount, Unbalanced };
struct TRefusedCheque {
  QString Number;
  TChequeRefusal Refusal = TChequeRefusal::Unbalanced;
  int Account = 0;  // AccountMissing: the account; NoAccount: the slot
};

struct TChequeUpdateResult {
  QStringList Posted;
  QStringList Skipped;  // gone from the list, or renumbered, meanwhile
  QList<TRefusedCheque> Refused;
  QString StoppedAt;    // the cheque a failure or a Cancel stopped the run at
  QString StopReason;   // the failure's message (empty after a Cancel)
};

struct TChequeUpdateRequest {
  TBankAccount Bank;
  TChequeNumbering Numbering;
  bool NumberTyped = false;  // the user typed the first number
};

// Where the test hook runs: before a cheque's write, or inside it once
// every row is written.
enum class TChequeStep { Prepared, Written };

class TChequeUpdate {
 public:
  explicit TChequeUpdate(Database& db) : db_(db) {}

  // update_data_records: stores the next number in `Ctrl_ap_chqno1`
  // unless it was typed, resolves the period of every cheque date, then
  // posts the numbered cheques one by one, each in a locked write (its
  // list row, its supplier and existing journal headers locked before the
  // write opens; a held one waited for outside it through `wait`). A
  // cheque gone from the list or carrying another number is skipped; one
  // whose journal would not balance is refused and stays; a failure or a
  // Cancel stops the run there, with the cheques before it posted.
  TChequeUpdateResult update_data_records(const TChequeUpdateRequest& request, TChequePeriods& periods,
                                          TRetryWait& wait);

  // Test hook: the cheque (its number) at a step.
  std::function<void(const QString&, TChequeStep)> StepHook;

 private:
  Database& db_;
};

// The data module: the tables the main form reads when it starts.
class Tchqprint_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tchqprint_dm(QObject* owner);
  ~Tchqprint_dm() override;

  Table* Ctrl = nullptr;
  Table* Glm = nullptr;

 protected:
  void CreateTables() override;
};
