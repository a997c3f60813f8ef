#pragma once
// The list of cheques to be issued: the data module and the builder of the
// pending cheque list (`apchqh`, `apchqd`), without widgets.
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

// The discount window: both bounds included; a blank due date is outside.
bool InDiscountWindow(const TChequeListRequest& request, const QDate& due);

// The open line of a cheque: the invoice it pays and its running amounts
// A (slot 1, the invoice total), B (slot 2, the bank) and C (slot 3, the
// discount, 0 or negative).
struct TChequeLine {
  QString Invoice;
  QDate Date;     // `Cap_date` of the invoice's first row
  QDate DueDate;  // `Cap_du_date` of the invoice's first row
  Currency A, B, C;
  Currency Discount;  // `Apchqd_esc`, set when the line closes
  Currency Payment() const { return A - Discount; }
};

// A cheque being built: the supplier's part of the header and the slots.
struct TChequeDraft {
  QString Supplier, Name, Adr1, Adr2, City, PostalCode, Prov, Country;
  int SupCurrency = 0;
  double PmtDiscount = 0;  // `Sup_pmt_discount`, a percentage
  int BankAccount = 0;
  Currency Dist1, Dist2, Dist3;
  Currency Amount() const { return Dist1 + Dist3; }
  std::vector<TChequeLine> Lines;
};

// The cheque of a supplier before its first line (Add_cheque_header).
TChequeDraft Add_cheque_header(const QString& supplier, int supCurrency, double pmtDiscount, int bankAccount);
// Starts a line for an invoice (Add_cheque_line) and adds its rows.
void Add_cheque_line(TChequeDraft& cheque, const QString& invoice, const QDate& date, const QDate& due);
void AddChequeRow(TChequeDraft& cheque, const TChequeListRequest& request, Currency amount);
// Closes the open line: a line whose total is 0 is dropped; one without a
// discount account, or whose discount total is not below 0, takes no
// discount; the line's amounts go to the cheque's slots.
void CloseChequeLine(TChequeDraft& cheque, bool discountAccountExists);

// Steps of a build, for tests that fail one on purpose.
enum class TChequeListStep { Emptied, ChequesWritten, RecurringCopied, NegativesRemoved };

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
  void Fill(const TChequeListRequest& request);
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
