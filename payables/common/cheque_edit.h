#pragma once
// The editing of a list of cheques before they are printed: one cheque (a
// header of the pending-cheque layout) at a time, with its lines edited in a
// copy of the run, its running amount and words, the distribution computed
// from the lines and the checks before it is stored. No widgets: each
// operation gives an outcome (done; refused with a message line, a page and
// a field to focus; or the distribution to be checked first) that the form
// shows. The editor attaches itself to the events of the header's and the
// lines' data sources, so the navigator and the grid run it as well as code
// calling it.
//
// What differs between the pending cheques and the recurring ones is a
// policy (TChequeEditPolicy): the tables, whether a cheque has a supplier
// (and its invoices are checked against the payables transactions), the
// refusal of negative line values, the copy of the amount in words and the
// message lines.
//
// The copy of the lines (`apchqdtmp<N>`) and the invoice picker's open
// documents (`car_temp<N>`, only where cheques have suppliers) are memory
// tables of the run: nothing another module of the session keeps under
// those names is touched.
//
// Storing a cheque (its header, the removal and the new rows of its lines)
// and deleting one with its lines are each one atomic write.

#include <QDate>
#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "payables/common/amount_words.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/db/database.h"
#include "runtime/db/retry_wait.h"
#include "runtime/db/table.h"
#include "runtime/forms/data_source.h"
#include "runtime/settings/currency.h"

// The message lines of the module's language table; -1 where it has none.
struct TChequeEditLines {
  int Unbalanced = 0;               // the ten distribution amounts do not add up to 0
  int UnknownAccount = 1;           // an account of slots 3 to 10 not in the chart
  int PayablesWithoutSupplier = 2;  // slot 1 with an amount, no supplier code
  int NotSupplierInvoice = 8;       // a line's invoice is not a payables transaction of the supplier
  int NoAccount = 9;                // a slot with an amount and account 0
  int InvoiceOnCheque = 10;         // the invoice is already on this cheque
  int ControlAccount = 11;          // a bank or payables control account typed
  int UnknownSupplier = 12;         // the supplier code does not exist
  int Negative = -1;                // a line amount or discount below 0
  int Overpaid = 14;                // more than the invoice still owes (%1 the invoice, %2 what is open)
  int Gone = 15;                    // the cheque was deleted or posted by another station
};

struct TChequeEditPolicy {
  QString HeaderTable = QStringLiteral("apchqh");
  QString LineTable = QStringLiteral("apchqd");
  // A cheque may have a supplier code: its lines are checked against the
  // supplier's payables transactions and the invoices it still owes.
  // Without it the supplier file is read only by the address lookup, there
  // is no invoice picker, and the display currency and the words follow the
  // bank entry alone (the currency starts empty, a bank chosen rewrites
  // them, whatever fails in that).
  bool Supplier = true;
  // A line amount or discount below 0 is said (message line Negative) and
  // becomes 0.
  bool RefuseNegative = false;
  TChequeWordsCopy Words = TChequeWordsCopy::Edit;
  TChequeEditLines Lines;
};

// The pending cheques' policy.
TChequeEditPolicy PendingChequePolicy();
// The recurring cheques' policy: `recchqh` and `recchqd`, cheques to a
// payee without supplier code, lines whose invoice is a free reference,
// negative line values refused, the recurring copy of the words.
TChequeEditPolicy RecurringChequePolicy();

// The pages an outcome may name.
enum class TChequePage { None, General, Distribution };

struct TChequeOutcome {
  bool Refused = false;
  int Line = -1;             // message line to show (none when negative)
  QStringList Args;          // what the line's %1, %2 .. stand for
  TChequePage Page = TChequePage::None;
  QString Focus;             // a header field, or a line field (the grid's column)
  // The distribution is shown for the user to check, its payables amount
  // disabled (a cheque without supplier whose lines changed).
  bool CheckDistribution = false;
  QString Error;  // an engine error's message (a store refused by the database)

  static TChequeOutcome Done() { return {}; }
  static TChequeOutcome Refusal(int line, TChequePage page = TChequePage::None, const QString& focus = {},
                                const QStringList& args = {}) {
    TChequeOutcome o;
    o.Refused = true;
    o.Line = line;
    o.Args = args;
    o.Page = page;
    o.Focus = focus;
    return o;
  }
  bool operator==(const TChequeOutcome&) const = default;
};

// The result of leaving the supplier field (what the screen then shows).
struct TSupplierExit {
  TChequeOutcome Outcome;
  bool Found = false;
  bool BankLocked = false;  // the combo shows the supplier's bank and is disabled
};

// The data sources of the screen: the header (its table is the editor's)
// and the lines' copy.
struct TChequeEditSources {
  TDataSource& Header;
  TDataSource& Lines;
};

class TChequeEditor {
 public:
  // Opens the tables of `db` (the company folder) for session `sessionNo`
  // and binds the sources to the header and the lines' copy. `wait` makes
  // the wait of an edit or a write meeting a record held by another
  // station (the notice with Cancel).
  TChequeEditor(Database& db, TChequeEditPolicy policy, int sessionNo, TChequeEditSources sources, int language,
                TDataSource::TEditWait wait);
  ~TChequeEditor();
  TChequeEditor(const TChequeEditor&) = delete;
  TChequeEditor& operator=(const TChequeEditor&) = delete;

  // Every outcome the editor meets inside an event (a refused post through
  // the navigator, a loaded line that no longer checks), as it meets it.
  void SetPresenter(std::function<void(const TChequeOutcome&)> show) { show_ = std::move(show); }

  const TChequeEditPolicy& Policy() const { return policy_; }
  Table& Header() { return header_; }
  Table& Lines() { return lines_; }
  Table& Picker() { return picker_; }
  Table& Ctrl() { return ctrl_; }
  Table& Glm() { return glm_; }
  const QString& LinesName() const { return linesName_; }
  const QString& PickerName() const { return pickerName_; }

  // The bank accounts (the combo's entries) and the entry selected (-1: none).
  const QList<TBankAccount>& Banks() const { return banks_; }
  int BankIndex() const { return bankIndex_; }
  // The payables control account of currency k (0 to 4).
  const std::array<int, 5>& APAccounts() const { return apAccounts_; }
  bool LinesChanged() const { return linesChanged_; }
  // The navigator's buttons leave the lines as unchanged.
  void ClearLinesChanged() { linesChanged_ = false; }
  const QStringList& InvoicesOnCheque() const { return invoices_; }
  const QString& CurrentInvoice() const { return currentInvoice_; }
  // The currency string saved when an edit or insert starts.
  const QString& SavedCurrency() const { return savedCurrency_; }
  bool Editing() const;
  bool HasSupplier();
  bool HasLines();

  // The screen's page: the store recomputes the distribution only when it
  // is not shown.
  void SetDistributionShown(bool shown) { distributionShown_ = shown; }
  bool DistributionShown() const { return distributionShown_; }

  // Moves (the navigator's buttons) and the cheque's operations, through
  // the header's data source.
  TChequeOutcome First();
  TChequeOutcome Prior();
  TChequeOutcome Next();
  TChequeOutcome Last();
  TChequeOutcome Insert();
  TChequeOutcome Edit();
  TChequeOutcome Store();
  TChequeOutcome Cancel();
  TChequeOutcome Delete();

  // The supplier field: its code set (the amount's account follows), and
  // left, `entered` being the code it held when it was entered.
  TChequeOutcome SetSupplier(const QString& code);
  TSupplierExit SupplierExit(const QString& entered);
  // Copies the name and address of supplier `code` into the cheque (its
  // supplier code untouched); false when there is no such supplier.
  bool CopyAddress(const QString& code);
  // A bank entry chosen: the cheque's bank account, then the display
  // currency and words when it has no supplier.
  void ChooseBank(int index);

  // Lines, through the lines' data source.
  TChequeOutcome NewLine();
  // Sets the current line's invoice, amount or discount (the line is
  // started or put into edit first) through the fields' validations.
  TChequeOutcome SetLineInvoice(const QString& invoice);
  TChequeOutcome SetLineAmount(Currency amount);
  TChequeOutcome SetLineDiscount(Currency discount);
  TChequeOutcome PostLine();
  TChequeOutcome CancelLine();
  TChequeOutcome DeleteLine();
  // Leaving the invoice column: the invoice's dates, or its refusal.
  TChequeOutcome InvoiceExit();

  // Recomputes the distribution from the lines.
  void Fix_distribution();
  // The distribution page shown: recomputed when the lines changed.
  void DistributionPageShown();
  // Leaving the account field of slot k (3 to 10) with `text`.
  TChequeOutcome AccountExit(int slot, const QString& text);

  // The invoice picker: the supplier's invoices that still owe something,
  // by invoice, each with its open amount. Picks the current row.
  void FillPicker();
  TChequeOutcome Pick();

  // What invoice `invoice` of the cheque's supplier still owes: its
  // payables transactions less its amounts on the supplier's other pending
  // cheques.
  Currency OpenAmount(const QString& invoice);
  QHash<QString, Currency> OpenAmounts(const QStringList& invoices);
  // The number a new cheque gets: the last one + 1.
  int NextNumber();

  // Test hook: runs inside a store's atomic write once the stored lines
  // are removed, before the new ones are written.
  void SetStoreHook(std::function<void()> hook) { storeHook_ = std::move(hook); }

 private:
  // The events of the sources.
  void BeforeInsert();
  void OnNewRecord();
  void AfterInsert();
  void BeforeEdit();
  void BeforePost();
  void WritePost();
  void AfterPost();
  void AfterCancel();
  void WriteDelete();
  void AfterScroll();
  void LineNewRecord();
  void LineBeforePost();
  void LineAfterPost();
  void LineBeforeDelete();
  void LineAfterDelete();
  void LineAfterScroll();
  void ValidateLineValue(TField& field);

  TChequeOutcome Run(const std::function<void()>& operation);
  [[noreturn]] void Refuse(const TChequeOutcome& outcome);
  void Present(const TChequeOutcome& outcome);
  std::unique_ptr<TRetryWait> Wait() const;

  void LoadLines();
  void EmptyLines();
  void SelectBankOf(int account);
  void SelectDisplayCurrency();
  int SupplierCurrency();
  // The supplier record of `code` current on the supplier table.
  bool FindSupplier(const QString& code);
  bool InvoiceOfSupplier(const QString& invoice, QDate* date = nullptr, QDate* due = nullptr);
  std::optional<TChequeOutcome> OverpaidLine(const QString& invoice, Currency amount);
  // The cheque amount := the sum of the lines' payments (the line being
  // edited with its values), and its words.
  void Recompute();
  void UpdateWords();
  Currency Money(const QString& field);
  void SetMoney(const QString& field, Currency value);
  bool IsControlAccount(int account) const;
  void SetFieldValue(TDataSource& source, const QString& field, const std::function<void(TField&)>& set);
  void Renumber();
  // Inside a store's or a deletion's atomic write.
  void RemoveStoredLines(int seq);
  int StoredNumber();

  Database& db_;
  TChequeEditPolicy policy_;
  TChequeEditSources sources_;
  int language_;
  TDataSource::TEditWait wait_;
  QString linesName_, pickerName_;
  Table header_, last_, stored_, lines_, scan_, picker_, sup_, cap_, ctrl_, glm_;
  QList<TBankAccount> banks_;
  int bankIndex_ = -1;
  std::array<int, 5> apAccounts_{};
  std::array<int, 5> bankSlots_{};
  bool linesChanged_ = false;
  bool distributionShown_ = false;
  QStringList invoices_;
  QSet<qint64> changedLines_;  // the lines' keys posted by the user since the cheque was loaded
  QString currentInvoice_;
  QString savedCurrency_;
  int lastNumber_ = 0;
  bool loading_ = false;
  std::function<void(const TChequeOutcome&)> show_;
  std::optional<TChequeOutcome> refusal_;
  std::function<void()> storeHook_;
};
