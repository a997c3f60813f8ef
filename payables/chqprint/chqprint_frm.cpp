/*
 * The main form of cheque printing and update: Button1Click runs the whole sequence of checking
 * the request, numbering the cheques through TChequePrinter, printing the sheets, asking through
 * Update_dlg whether the print came out right, then posting through TChequeUpdate and gathering
 * every refusal, skip and stop into one warning. The form builds the request from the bank combo,
 * the number box and the session, and the update reuses the bank from the combo. numberTyped_ is
 * set only by the user's own edits of the number box, never by setText, and tells the update
 * whether to leave `Ctrl_ap_chqno1` alone. The buttons stay disabled from numbering to the end; on
 * a completed run the form exits rather than re-enabling them.
 */
#include "payables/chqprint/chqprint_frm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>

#include "runtime/books/ctrl.h"
#include "runtime/db/db_error.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/retry_notice.h"
#include "runtime/report/report_render.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/regional.h"
#include "runtime/settings/settings_store.h"
#include "ui_chqprint_frm.h"
#include "ui_update_dlg.h"

namespace {

TMainFormConfig ModuleConfig() {
  TMainFormConfig c;
  c.moduleCode = QStringLiteral("chqprint");
  c.helpContext = 310;
  c.quickLinkButton = QString();
  return c;
}

// Message lines of the module's table.
enum : int {
  // Indexes into the module's message table read through MessageLine; the lines for refusals,
  // skips and the stop take their cheque number and details through `arg`.
  kLineDatePrompt = 12,
  kLineNoCheques = 13,
  kLinePeriodCaption = 14,
  kLineNumberNotWhole = 15,
  kLineNoLayout = 16,
  kLineStopped = 17,
  kLineSkipped = 18,
  kLineAccountMissing = 19,
  kLineNoAccount = 20,
  kLineUnbalanced = 21,
};

// The period of a cheque date, asked in an input box.
class TPeriodInput : public TChequePeriodQuestion {
 public:
  TPeriodInput(QString caption, QString prompt, QWidget* parent)
      : caption_(std::move(caption)), prompt_(std::move(prompt)), parent_(parent) {}
  // Clears the answer first so the text typed for an earlier date is not offered again, and ends
  // the prompt with the date in the user's short date format; a false result (Cancel) makes the
  // caller ask again.
  bool Ask(const QDate& date, QString& answer) override {
    answer.clear();
    return InputQuery(caption_, prompt_ + DateText(date, FormatSettings().ShortDateFormat), answer, parent_);
  }

 private:
  QString caption_, prompt_;
  QWidget* parent_;
};

}  // namespace

// The root module sits on the data root folder and creates no table of its own.
Tchqprint_root_dm::Tchqprint_root_dm(QObject* owner) : TModuleData(owner, TDataFolder::DataRoot) {
  setObjectName(QStringLiteral("chqprint_root_dm"));
}
Tchqprint_root_dm::~Tchqprint_root_dm() = default;
void Tchqprint_root_dm::CreateTables() {}

TUpdate_dlg::TUpdate_dlg() : ui(std::make_unique<Ui::Update_dlg>()) {
  ui->setupUi(this);
  connect(ui->OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(ui->CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}
TUpdate_dlg::~TUpdate_dlg() = default;

void TUpdate_dlg::OKBtnClick() {
  // Set before closing so Button1Click can read the answer after `exec` returns.
  Update = true;
  accept();
}

void TUpdate_dlg::CancelBtnClick() {
  Update = false;
  reject();
}

Tchqprint_frm::Tchqprint_frm() : TModuleMainForm(ModuleConfig()), ui(std::make_unique<Ui::chqprint_frm>()) {
  ui->setupUi(this);
  // The code lists of the cheque layout as designed; the language table
  // may replace them like any memo.
  ui->FieldNames->setPlainText(ChequeLayoutFieldNames().join(QLatin1Char('\n')));
  ui->SourceNames->setPlainText(ChequeLayoutSourceNames().join(QLatin1Char('\n')));
  connect(ui->Button1, &QPushButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
  // Only the user's editing marks the number as typed.
  connect(ui->Cheque_number, &QLineEdit::textEdited, this, GuardedSlot([this] { Cheque_numberValidate(); }));
}

Tchqprint_frm::~Tchqprint_frm() = default;

QList<TModuleData*> Tchqprint_frm::DataModules() { return {chqprint_dm, chqprint_root_dm}; }
QList<QWidget*> Tchqprint_frm::OtherFormsToTranslate() { return {Update_dlg}; }

// US wording only when the international flag is "y" or "Y" and the session's language is 1.
bool Tchqprint_frm::UsWording() const {
  QString intl;
  ReadIntlFlag(intl);
  return (intl == QLatin1String("y") || intl == QLatin1String("Y")) && LinkSection.Language == 1;
}

QStringList Tchqprint_frm::Lines(const QWidget* memo) {
  // The widget must be a QPlainTextEdit, as the cast is unchecked; an empty memo gives one empty
  // string.
  return static_cast<const QPlainTextEdit*>(memo)->toPlainText().split(QLatin1Char('\n'));
}

void Tchqprint_frm::ModuleSetup() {
  Table& ctrl = *chqprint_dm->Ctrl;
  ctrl.First();
  // An empty control table leaves the box empty; otherwise it shows the stored number, read as an
  // integer, so leading zeros are not shown.
  ui->Cheque_number->setText(ctrl.Eof() ? QString() : QString::number(ctrl.FieldByName(QStringLiteral("Ctrl_ap_chqno1")).AsInteger()));
  InitCurrenciesFromCtrl(ctrl);
  banks_ = BankAccounts(ctrl, *chqprint_dm->Glm);
  ui->ComboBox1->clear();
  for (const TBankAccount& b : banks_) ui->ComboBox1->addItem(b.Description);
  if (!banks_.isEmpty()) ui->ComboBox1->setCurrentIndex(0);
  // The ledger is only needed to build the bank list, and nothing later in this form reads it.
  chqprint_dm->Glm->Close();
  if (UsWording()) {
    setWindowTitle(QStringLiteral("Print and update checks"));
    ui->Label1->setText(QStringLiteral("First check number"));
  }
}

// Reached only through textEdited, so the setText calls in ModuleSetup and Button1Click never mark
// the number as typed.
void Tchqprint_frm::Cheque_numberValidate() { numberTyped_ = true; }

TChequePrintRequest Tchqprint_frm::Request() const {
  TChequePrintRequest r;
  const int bank = ui->ComboBox1->currentIndex();
  // With no bank (index -1) or an index past the list, Bank stays default-constructed.
  if (bank >= 0 && bank < banks_.size()) r.Bank = banks_[bank];
  r.FirstNumber = ui->Cheque_number->text();
  r.SessionNo = LinkSection.SessionNo;
  r.CompanyName = LinkSection.CompanyName;
  return r;
}

void Tchqprint_frm::Button1Click() {
  const TChequePrintRequest request = Request();
  TChequePrinter printer(*chqprint_dm->Db());
  // Runs before anything is touched, so a refused run shows its message with the list unchanged; a
  // bad number also puts the focus back in the number box.
  switch (printer.Check(request)) {
    case TChequePrintCheck::NumberNotWhole:
      MessageDlg(MessageLine(kLineNumberNotWhole), TMsgKind::Warning, mbOK, this);
      ui->Cheque_number->setFocus();
      return;
    case TChequePrintCheck::NoCheques: MessageDlg(MessageLine(kLineNoCheques), TMsgKind::Information, mbOK, this); return;
    case TChequePrintCheck::NoLayout: MessageDlg(MessageLine(kLineNoLayout), TMsgKind::Warning, mbOK, this); return;
    case TChequePrintCheck::Ok: break;
  }
  EnableButtons(false);
  // The guard restores the buttons on any return or exception until it is dismissed.
  auto back = qScopeGuard([this] { EnableButtons(true); });
  TChequeNumbering numbering;
  try {
    TLockWait wait;
    numbering = printer.Prepare_cheque_pages(request, wait);
  } catch (const EAbandon&) {
    // Only EAbandon is caught here; any other exception leaves the method, with the guard
    // restoring the buttons.
    return;  // the list was held and the user cancelled: nothing numbered
  }
  ui->Cheque_number->setText(numbering.NextNumber);
  // A print that failed or was cancelled ends here without the update question, leaving the
  // cheques numbered in the list.
  if (!PrintSheets(request)) return;
  // Reset so that closing the dialog without either button counts as no update.
  Update_dlg->Update = false;
  Update_dlg->exec();
  if (Update_dlg->Update) update_data_records(numbering);
  // Whether or not the update ran, the form exits rather than coming back to its buttons.
  back.dismiss();
  Exit_btnClick();
}

bool Tchqprint_frm::PrintSheets(const TChequePrintRequest& request) {
  TChequeSheetRun run;
  run.SessionNo = request.SessionNo;
  run.Bank = request.Bank;
  run.FieldNames = Lines(ui->FieldNames);
  run.SourceNames = Lines(ui->SourceNames);
  run.NoChequesMessage = MessageLine(kLineNoCheques);
  Tchqprint_qrfrm1 sheet(*chqprint_dm->Db(), *chqprint_root_dm->Db(), run);
  // A refused start shows its notice only when it has one, and returns without choosing a printer.
  const TChequeSheetStart start = sheet.QuickRep1BeforePrint();
  if (!start) {
    if (!start.Notice.isEmpty()) MessageDlg(start.Notice, TMsgKind::Information, mbOK, this);
    return false;
  }
  const QString named =
      RegionalSettingsStore().ReadString(kRegionalSection, QStringLiteral("APChequePrinter"), QString());
  const int index = ChooseReportPrinter(named, LinkSection.PrinterIndex);
  // The printer set-up is offered only when the check box is ticked; otherwise a null set-up is
  // passed.
  std::unique_ptr<TPrinterSetup> setup = ui->CheckBox1->isChecked() ? MakePrinterSetup(this) : nullptr;
  QString error;
  const TPrintResult printed = PrintReportAsAsked(sheet.Report(), index, setup.get(), &error);
  // Runs after the print whatever its result, so the sheet's clean-up follows every attempt.
  sheet.QuickRep1AfterPrint();
  if (printed == TPrintResult::Failed) MessageDlg(error, TMsgKind::Error, mbOK, this);
  // Only Printed counts; a failure shows its error, and any other result returns false silently.
  return printed == TPrintResult::Printed;
}

void Tchqprint_frm::update_data_records(const TChequeNumbering& numbering) {
  TChequeUpdateRequest request;
  // The bank is read again from the combo, not from the numbering.
  request.Bank = Request().Bank;
  request.Numbering = numbering;
  request.NumberTyped = numberTyped_;
  TPeriodInput question(MessageLine(kLinePeriodCaption), MessageLine(kLineDatePrompt), this);
  // Only the first 12 lines of each memo are used as the two month lists.
  TChequePeriods periods(*chqprint_dm->Db(), Lines(ui->IntlStrings1).mid(0, 12), Lines(ui->IntlStrings2).mid(0, 12),
                         question);
  TLockWait wait;
  const TChequeUpdateResult result = TChequeUpdate(*chqprint_dm->Db()).update_data_records(request, periods, wait);
  // Messages gather in order: refusals, then skipped cheques, then the stop; one warning shows
  // them all, and nothing shows when every cheque posted.
  QStringList said;
  for (const TRefusedCheque& r : result.Refused) {
    switch (r.Refusal) {
      case TChequeRefusal::AccountMissing: said << MessageLine(kLineAccountMissing).arg(r.Number).arg(r.Account); break;
      case TChequeRefusal::NoAccount: said << MessageLine(kLineNoAccount).arg(r.Number).arg(r.Account); break;
      case TChequeRefusal::Unbalanced: said << MessageLine(kLineUnbalanced).arg(r.Number); break;
    }
  }
  for (const QString& number : result.Skipped) said << MessageLine(kLineSkipped).arg(number);
  if (!result.StoppedAt.isEmpty()) said << MessageLine(kLineStopped).arg(result.StoppedAt, result.StopReason);
  if (!said.isEmpty()) MessageDlg(said.join(QLatin1Char('\n')), TMsgKind::Warning, mbOK, this);
}
