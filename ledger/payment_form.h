#pragma once
// The window of a payment entry: a partner's open documents paid in one
// grid and the distribution kept in a second, or a payment not tied to a
// partner. The rules are the screen model's (ledger/payment_screen.h); this
// form shows its sources, maps its messages to the module's lines and
// puts the focus where each refusal says. A module gives a
// TPaymentFormConfig, its tables and its period dialog; its `.ui` form
// names the widgets (found by name).

#include <QList>
#include <QPair>
#include <memory>

#include "ledger/ledger_form.h"
#include "ledger/payment_screen.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class THollenbyDBGrid;
class THollenbyDBEdit;
class TLookupEdit;

// The message lines of a payment module; -1 where the module has none.
struct TPaymentMessages {
  int ReferenceRequired = 3;
  int AccountMissing = 4;
  int TotalsDiffer = 5;
  int ControlAccountWithoutParty = 6;
  int UnknownParty = 7;
  int NoPartyWithoutComment = 8;
  int PeriodCaption = 10;
  int PeriodCaptionAfterZero = 11;
  int InvalidDate = 12;
  int UnknownCurrency = 13;
  int NoMailProgram = 14;
  int BadEmail = 15;
  int ReferenceTooLong = 16;
  int OtherPartysDocument = 17;
  int PaidMeanwhile = 18;
  int ReferenceUsed = 19;
};

struct TPaymentFormConfig {
  TMainFormConfig Main;
  const TPaymentProfile* Profile = nullptr;
  TPaymentMessages Lines;
  // The label that shows the chosen partner's name, and the partner's
  // e-mail field.
  QString PartyNameLabel;
  QString PartyEmailField;
  // The no-partner box, and the boxes of the header's other flags
  // (check box, flag of the profile's HeaderFlags).
  QString NoPartyBox = QStringLiteral("CheckBox1");
  QList<QPair<QString, QString>> FlagBoxes;
  // The partner code as a type-ahead: each change of its text moves the
  // partner file to the nearest code, Enter leaves it for the date, leaving
  // it for a Tag 13 control does nothing, a partner found sends the focus
  // to the date and an unknown code stays in the box. Otherwise leaving the
  // code always chooses, and an unknown code is cleared.
  bool PartyTypeAhead = false;
};

// The key navigation of the payment screens: it stops on edits (plain,
// masked, data-aware), combo and list boxes, grids and check boxes, not on
// memos; and does nothing while the focus is in a memo or a grid.
bool IsPaymentEditControl(const QWidget* w);
bool PaymentNavigationApplies();

class TPaymentForm : public TLedgerForm {
  Q_OBJECT
 public:
  explicit TPaymentForm(TPaymentFormConfig config);
  ~TPaymentForm() override;

  // The screen model, from the first activation until Exit.
  TPaymentScreen* Screen() const { return screen_.get(); }

  void Client_code_editExit();
  void PartyPicked();
  void CheckBox1Click(bool checked);
  bool TransDateExit();
  void DBGrid1DblClick();
  void DBGrid2EditButtonClick();
  void CancelBtnClick();
  void PostBtnClick();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton4Click();
  // Enables or disables the entry fields and both grids (the partner code,
  // its list and the no-partner box follow the state).
  void Set_Fields_State(bool flag);

 protected:
  void BindWidgets();
  virtual TPaymentScreenTables PaymentTables() const = 0;
  virtual Tperiod_frm* PeriodForm() const = 0;

  void ModuleSetup() override;
  void FreeModuleObjects() override;
  // A partner chosen (or the no-partner box ticked) or a code typed: Exit
  // and the title bar's close ask before dropping it.
  bool MayLeave() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Tell(TPaymentMessage message, TPaymentFocus focus, const QString& subject);
  void ShowState();
  void ClearEntry();
  bool GridKey(THollenbyDBGrid* grid, QKeyEvent* event);
  void PickAccount();
  TPeriodCaptionLines PeriodLines() const;

  TPaymentFormConfig pay_;
  std::unique_ptr<TPaymentScreen> screen_;
  bool busy_ = false;

  TLookupEdit* code_ = nullptr;
  QPushButton* search_ = nullptr;
  QCheckBox* noParty_ = nullptr;
  QLineEdit *date_ = nullptr, *reference_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  THollenbyDBGrid *docsGrid_ = nullptr, *linesGrid_ = nullptr;
  THollenbyDBEdit *totalDebit_ = nullptr, *totalCredit_ = nullptr;
  QLabel* partyName_ = nullptr;
  QList<QPair<QCheckBox*, QString>> flagBoxes_;
};
