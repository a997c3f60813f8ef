#pragma once
// The entry screen of a subsidiary ledger: one document at a time for a
// party (supplier or client), or a direct (cash) document, with eleven
// distribution lines. The purchases and the sales entries are this one form,
// each configured by its ledger profile and a table of its own (message
// lines, help context, the party's label and e-mail fields, and where the
// two screens differ); their `.ui` forms give the widgets by object name.
// The lines and their rules are TEntryScreen's; the checks and the posting
// TEntryPosting's.

#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <optional>

#include "ledger/entry_screen.h"
#include "ledger/ledger_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QAbstractButton;
class TLookupEdit;
class TStatusBar;

// The message lines of an entry module; -1 where the module has none.
struct TEntryMessages {
  int InvoiceExists = 0;
  int NoSuchInvoice = 1;
  int InvoiceRequired = 2;
  int ControlOnDirect = 3;
  int TotalsDiffer = 4;
  int ReferenceRequired = 5;
  int DirectWithoutComments = 6;
  int UnknownParty = 7;
  int AccountNotInChart = 8;
  int DebitOnControl = 9;
  int CreditOnControl = 10;
  int InvalidDates = 11;
  int PeriodCaption = 12;
  int PeriodCaptionAfterZero = -1;  // the text after "0" when the ledger's period is 0
  int UnknownOrder = 14;
  int InvalidAmount = 15;
  int UnknownCurrency = 16;
  int TransactionPosted = 17;
  int NoMailProgram = 18;
  int BadEmail = 19;
  int PartyOnHold = -1;
  int InvoiceTooLong = 20;
  int ReferenceTooLong = 21;
};

struct TEntryFormConfig {
  TMainFormConfig Main;
  const TLedgerProfile* Profile = nullptr;
  TEntryMessages Lines;
  // The labels that show the chosen party, and the party's field of each.
  QStringList PartyLabels, PartyLabelFields;
  QString PartyEmailField, PartyDueDaysField;
  // Purchases: period 0 is captioned message line 12 + "0". Sales: every
  // period shows its number, " : " and its name.
  bool PlainPeriodZero = true;
  // Sales: "Change period" while the ledger's period is 0 gives message
  // line 12 + "0" + line 13 + the new period, without reading the names.
  bool ChangePeriodOnZero = false;
  // Purchases: the reset enables the party's search button; a refused
  // invoice number is emptied; an accepted one disables the party code and
  // its search; the empty test is on the trimmed text.
  bool PurchasesFieldRules = true;
};

// The tables the form reads; the module's data module holds them.
struct TEntryTables {
  Database* Db = nullptr;
  Table* Party = nullptr;
  Table* Party2 = nullptr;  // a second cursor on the party, for its due days
  Table* Glm = nullptr;
  Table* Ctrl = nullptr;
  Table* Trx = nullptr;
  Table* Periods = nullptr;
  Table* Ori = nullptr;
};

class TEntryForm : public TLedgerForm {
  Q_OBJECT
 public:
  explicit TEntryForm(TEntryFormConfig config);
  ~TEntryForm() override;

  // What leaving each field does (also called by the focus changes).
  void Hollenbydbedit1Exit();
  void PartyPicked();
  bool InvoiceNumExit();
  bool DebCreRefExit();
  bool TransDateExit();
  bool TransDueDateExit();
  bool PO_numberExit();
  void AccountEditExit(int line);
  void AccountPicked(int line);
  void OnDbExit(int line);
  void OnCDExit(int line);
  void CheckBox1Click(bool checked);
  void CancelBtnClick();
  void SpeedButton4Click();
  void EmailBtnClick();
  void PrintBtnClick();
  void PostBtnClick();
  // A new document: line 1 the control account of `currency` (that of the
  // party just chosen; the home currency for a new screen).
  void ResetScreen(int currency = 0);

  const TEntryScreen& Screen() const { return screen_; }
  int SessionPeriod() const { return period_; }

 protected:
  // Finds the widgets by name and connects them; the module calls it once
  // its `.ui` form is set up.
  void BindWidgets();
  virtual TEntryTables EntryTables() const = 0;
  virtual Tperiod_frm* PeriodForm() const = 0;

  void ModuleSetup() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool MayLeave() override;

 private:
  QLineEdit* Cell(const char* stem, int line) const;
  void ShowLine(int line);
  void ShowTotals();
  void FocusChanged(QWidget* w, QFocusEvent* event);
  TPeriodCaptionLines PeriodLines() const;
  int CurrentPartyCurrency() const;
  bool DocumentTyped() const;
  bool FindParty(const QString& code);
  void ShowParty(bool shown);
  void ProposeDueDate(const QDate& from);
  TEntryDocument Document() const;
  void AmountCellExit(int line, bool debit);
  void RefuseCheck(const TEntryCheck& check);

  TEntryFormConfig entry_;
  bool busy_ = false;
  TEntryScreen screen_;
  int period_ = 0;
  QDate remembered_;
  int currentLine_ = 1;
  Currency cellValue_;

  TLookupEdit* code_ = nullptr;
  QPushButton* search_ = nullptr;
  QCheckBox* direct_ = nullptr;
  QComboBox* type_ = nullptr;
  QLineEdit *invoice_ = nullptr, *reference_ = nullptr, *date_ = nullptr, *dueDate_ = nullptr, *order_ = nullptr;
  QLineEdit *totalDebit_ = nullptr, *totalCredit_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  QList<QLabel*> partyLabels_;
  TStatusBar* status_ = nullptr;
};
