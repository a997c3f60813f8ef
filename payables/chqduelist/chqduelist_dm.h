#pragma once
// The list of cheques to be issued: the data module and the builder of the
// pending cheque list (`apchqh`, `apchqd`), without widgets.
//
// The builder works on sets, in SQL, not row by row: one statement writes
// every line (Add_cheque_line: one per invoice of a selected supplier whose
// rows due up to the date do not add up to 0), numbered by supplier, and
// gives their sums by cheque; the cheques (Add_cheque_header) are then
// written from those sums and their suppliers, with the amount in words, by
// one statement.
//
// For every supplier that passes the supplier filter and is paid from the
// chosen bank account, the builder gathers the supplier's open `cap` rows due
// up to a date, one line per invoice, takes the early-payment discount of the
// invoices whose due date lies in the discount window, and writes one cheque
// per supplier; the recurring cheques of the same bank account can be added;
// cheques whose amount is below zero are removed with their lines. The whole
// list is replaced in one atomic write: a failure leaves the previous list
// as it was.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "payables/common/amount_words.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/db/database.h"
#include "runtime/db/retry_wait.h"
#include "runtime/forms/module_data.h"
#include "runtime/settings/exception.h"

// What the user asked for.
struct TChequeListRequest {
  QDate PrintingDate;     // the cheques' date; the discount window opens on it
  QDate DueBefore;        // rows due up to this date (included) are paid
  QString FromSupplier;   // empty: no lower bound (codes compared in byte order)
  QString ToSupplier;     // empty: no upper bound
  QStringList Suppliers;  // empty: every supplier
  TBankAccount Bank;      // the chosen entry of the bank-account list
  bool IncludeRecurring = false;
  int Language = 1;       // of the amount in words: 2 French, else English
};

// Why a request is refused before anything is touched.
enum class TChequeListCheck { Ok, PrintingDate, DueDate, NoBank };
TChequeListCheck CheckChequeListRequest(const TChequeListRequest& request);

class EChequeListRefused : public Exception {
 public:
  explicit EChequeListRefused(TChequeListCheck check);
  ~EChequeListRefused() override;
  TChequeListCheck Check;
};

// Steps of a build, for tests that fail one on purpose.
enum class TChequeListStep { Emptied, LinesWritten, ChequesWritten, RecurringCopied, NegativesRemoved };

// What every cheque of a build takes from the control record.
struct TChequeSettings;
class TLockedWrite;
class Query;

class TChequeListBuilder {
 public:
  explicit TChequeListBuilder(Database& db) : db_(db) {}

  // Replaces the pending list (Create_cheque_list). The control record is
  // locked before the write opens, so two builds of one company run one
  // after the other; nothing waits inside the write. Refuses a request that
  // CheckChequeListRequest refuses (EChequeListRefused) before anything is
  // touched; any failure leaves the previous list whole. Returns the number
  // of cheques on the new list.
  int Create_cheque_list(const TChequeListRequest& request, TRetryWait& wait);

  // Called after each step inside the write (tests).
  std::function<void(TChequeListStep)> StepHook;

 private:
  void Fill(const TChequeListRequest& request, TLockedWrite& write);
  // Writes the lines and opens `sums` on their sums by cheque.
  void Add_cheque_line(const TChequeListRequest& request, bool discountAccountExists, Query& sums);
  int Add_cheque_header(const TChequeListRequest& request, const TChequeSettings& settings, Query& sums);
  void CopyRecurringCheques(const TChequeListRequest& request, int written);
  void Delete_negative_cheques();
  void Step(TChequeListStep step) {
    if (StepHook) StepHook(step);
  }

  Database& db_;
};

// The main form's data module: the tables it shows and reports.
class Tchqduelist_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tchqduelist_dm(QObject* owner);
  ~Tchqduelist_dm() override;

  Table* Ctrl = nullptr;
  Table* Glm = nullptr;
  Table* Apchqh = nullptr;
  Table* Apchqd = nullptr;

  int Create_cheque_list(const TChequeListRequest& request, TRetryWait& wait);
  // Whether the pending list holds a cheque.
  bool ListHasCheques();

 protected:
  void CreateTables() override;
};
