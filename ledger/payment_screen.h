#pragma once
// The payment entry screen without its window, under a payment profile: a
// payment to a partner applied to its open documents, or a payment not tied
// to a partner, with the distribution that the screen keeps up to date. The
// disbursements and the receipts screens are this one model; their windows
// bind their grids and total boxes to its data sources, show its messages
// and call it.
//
// States: idle (only the partner code, its list and the no-partner box),
// a partner payment (the open documents, the distribution, the date, the
// reference, the comment, Accept, Cancel), a payment not tied to a partner
// (the same without the open documents). Accept posts what the state says,
// whatever the box shows: only a partner payment names a partner.

#include <QDate>
#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "ledger/payment_posting.h"
#include "ledger/payment_work.h"
#include "runtime/forms/data_source.h"

enum class TPaymentState { Idle, PartyPayment, NoParty };

// What the screen tells the user; the window maps each to its message line.
enum class TPaymentMessage {
  ReferenceRequired,
  NoPartyWithoutComment,  // a question (Yes: the user adds a comment)
  AccountMissing,         // an account not in the chart, or a line with an amount and no account
  TotalsDiffer,
  ControlAccountWithoutParty,
  UnknownParty,
  InvalidDate,
  UnknownCurrency,        // the partner's currency is not one of the company's five
  ReferenceTooLong,       // the subject: the width the reference may take
  OtherPartysDocument,    // the subject: the invoice of another partner's open document
  PaidMeanwhile,          // the subject: the invoice paid or changed meanwhile (the open documents are read again)
  ReferenceUsed,          // the subject: the reference
};

// Where the focus goes after a message.
enum class TPaymentFocus { None, PartyCode, Reference, Comment, Date, OpenDocuments, Distribution, DistributionAccount };

// The tables of the module that the screen reads: the partner file, the
// chart, the control record and the period names, open.
struct TPaymentScreenTables {
  Database* Db = nullptr;
  Table* Party = nullptr;
  Table* Glm = nullptr;
  Table* Ctrl = nullptr;
  Table* Periods = nullptr;
};

class TPaymentScreen {
 public:
  // A message, where the focus goes after it, and what it names (its %1;
  // empty for the messages that name nothing).
  using TTell = std::function<void(TPaymentMessage, TPaymentFocus, const QString& subject)>;

  // The first activation: the session period and the account slots from the
  // control record, the default date today, the work tables of session
  // `sessionNo`, idle.
  TPaymentScreen(const TPaymentProfile& profile, TPaymentScreenTables tables, int sessionNo, TTell tell);
  ~TPaymentScreen();
  TPaymentScreen(const TPaymentScreen&) = delete;
  TPaymentScreen& operator=(const TPaymentScreen&) = delete;

  TPaymentWork& Work() { return *work_; }
  // The sources of the open-documents grid, the distribution grid and the
  // two total boxes. Their events carry the screen's rules.
  TDataSource& OpenDocuments() { return *docs_; }
  TDataSource& Distribution() { return *lines_; }
  TDataSource& Totals() { return *totals_; }

  TPaymentState State() const { return state_; }
  // What the state enables (the window's Set_Fields_State): the entry
  // fields and the distribution; the partner code and its list; the open
  // documents.
  bool FieldsEnabled() const { return state_ != TPaymentState::Idle; }
  bool PartyCodeEnabled() const { return state_ == TPaymentState::Idle; }
  bool OpenDocumentsEnabled() const { return state_ == TPaymentState::PartyPayment; }

  // Leaving the partner code: a partner found on its primary key is chosen
  // (its currency selected, its open documents and the default
  // distribution built) and true returned. An unknown code, or a partner in
  // a currency outside 0 to 4, is told and leaves the screen idle. An empty
  // code does nothing.
  bool ChooseParty(const QString& code);
  // The no-partner box: checking it starts a payment not tied to a partner
  // (no currency, the default distribution from the partner row in hand);
  // unchecking does nothing.
  void NoPartyBox(bool checked);
  // Cancel entry: the work tables emptied, idle.
  void Cancel();
  // The partner code as it is typed: the partner file moves to the nearest
  // code. Only ChooseParty chooses: a payment names the partner chosen.
  void SeekParty(const QString& text);
  // The header flags' boxes (the profile's HeaderFlags), unchecked
  // whenever a payment starts or ends.
  bool Flag(const QString& name) const { return flags_.value(name); }
  void SetFlag(const QString& name, bool on);
  // Leaving the transaction date: whether it is a date. Under the profile's
  // DateBlankWhenIdle a valid date becomes the default date at once.
  bool TransDateExit(const std::optional<QDate>& date);
  // The date the date box shows: the default date, or none while idle
  // under the profile's DateBlankWhenIdle.
  QDate DateShown() const;

  // The payment as typed. Only a partner payment names the partner.
  TPaymentDocument Document(const QString& reference, const QDate& date, const QString& comment) const;
  TPaymentCheck Check(const TPaymentDocument& doc, bool commentConfirmed);
  // Posts the payment (see TPaymentPosting::Post); once posted, the default
  // date becomes the payment's date and the screen is idle again. A refusal
  // or a failure leaves everything as typed, but for an open document paid
  // or changed meanwhile: the open documents are read again, without
  // payments, and the distribution follows as if each payment had been
  // typed back to 0.
  void Post(const TPaymentDocument& doc, TRetryWait& wait);
  // The message and focus of a refusal.
  void TellRefusal(const TPaymentCheck& check);

  // The chosen partner's code (empty when none).
  const QString& PartyCode() const { return partyCode_; }
  int SessionPeriod() const { return sessionPeriod_; }
  void SetSessionPeriod(int period) { sessionPeriod_ = period; }
  // The ledger's own period in the control record.
  int LedgerPeriod();
  const QDate& DefaultDate() const { return defaultDate_; }
  // Slots 0 to 4: the control account of currencies 0 to 4; 5 to 9: the
  // five bank accounts.
  const std::array<int, 10>& AccountSlots() const { return slots_; }
  bool PaymentGridActive() const { return paymentGridActive_; }
  Currency AppliedTotal() const { return appliedTotal_; }
  Currency PreviousPayment() const { return previousPayment_; }

  // The window's double click on an open document: its payment becomes
  // its whole open balance.
  void DBGrid1DblClick();
  // An account chosen from the list for the current distribution line.
  void AccountPicked(int account);
  // Whether the focus is leaving for a control that skips the checks
  // (Exit, Help, Cancel; `exitOnly`: the Exit button). None by default.
  void SetLeavingTest(std::function<bool(bool exitOnly)> leaving) { leaving_ = std::move(leaving); }

 private:
  // The events of the sources and their fields.
  void CaXTempTableCar_PaymentChange(TField& payment);
  // The payments applied moved by `change`: the control and bank lines follow.
  void MoveDistribution(Currency change);
  void ReloadOpenDocuments();
  void CaXTempTableAfterScroll();
  void Table8Tmp_accountChange(TField& account);
  void Table8Tmp_debitChange(TField& debit);
  void Table8Tmp_creditChange(TField& credit);
  void HookEvents();

  // set_temp_table: the open documents (a partner payment), then the
  // default distribution.
  void SetTempTable(int currency, int partyBank);
  void ToEntry(TPaymentState state);
  void ToIdle();
  // Sets a distribution line's amounts from a net (debit when positive,
  // credit otherwise, or the mirror) and posts it.
  void SetLineNet(Currency debitSide);
  void LinesChanged();
  bool Leaving(bool exitOnly) const { return leaving_ && leaving_(exitOnly); }
  bool IsControl(int account) const;
  bool IsBank(int account) const;

  TPaymentProfile profile_;
  TPaymentScreenTables tables_;
  TTell tell_;
  std::unique_ptr<TPaymentWork> work_;
  std::unique_ptr<TPaymentPosting> posting_;
  std::unique_ptr<TDataSource> docs_, lines_, totals_;
  std::function<bool(bool)> leaving_;

  TPaymentState state_ = TPaymentState::Idle;
  QString partyCode_;
  int partyBank_ = 0;
  int sessionPeriod_ = 0;
  QDate defaultDate_;
  std::array<int, 10> slots_{};
  bool paymentGridActive_ = false;
  Currency appliedTotal_, previousPayment_;
  QHash<QString, bool> flags_;
};
