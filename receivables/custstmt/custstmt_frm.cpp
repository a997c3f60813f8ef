/*
 * Gathers the typed options into a checked TStatementRun and hands it to the print, preview,
 * export or e-mail path. CheckedRun is the gate every button goes through first: on std::nullopt
 * it has already shown the message and moved the focus, so the caller just stops. Print, Preview
 * and Export pass RunStatements to a chosen-report helper, which builds the report and runs the
 * helper's action on it with the buttons off. The e-mail button checks the e-mail tables and mail
 * settings itself, then hands the run to RunStatementMail and reports its counts. ModuleSetup
 * fills the ageing limits and both currency lists that CheckedRun later reads.
 */
#include "receivables/custstmt/custstmt_frm.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "outside/sheetbridge/export_dialog.h"
#include "receivables/custstmt/custstmt_mailsteps.h"
#include "runtime/books/ctrl.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/sendmail_frm.h"
#include "runtime/report/report_preview.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/regional.h"
#include "runtime/settings/settings_store.h"
#include "ui_custstmt_frm.h"

extern Tcuststmt_dm* custstmt_dm;
extern Tcuststmt_root_dm* custstmt_root_dm;

namespace {

// The Enter key also stops on the order group, on its checked button.
bool IsStatementStop(const QWidget* w) {
  // qobject_cast gives null for any widget that is not a radio button, so of the order group only
  // the checked button is a stop.
  const auto* radio = qobject_cast<const QRadioButton*>(w);
  return IsEditTypeControl(w) || (radio && radio->isChecked());
}

TMainFormConfig ModuleConfig() {
  TMainFormConfig c;
  c.moduleCode = QStringLiteral("custstmt");
  c.helpContext = 208;
  c.editType = IsStatementStop;
  c.quickLinkButton.clear();
  return c;
}

// A list's fixed first entry, then the currencies of `ctrl` with the
// list's second entry as the home currency's text.
QList<TNumberedChoice> ListCurrencies(QComboBox* box, Table& ctrl) {
  // The box's first two texts are read before clear() wipes them. The box's rows then match the
  // returned choices index for index, which ChoiceNumber relies on later.
  const QList<TNumberedChoice> choices = CurrencyChoicesAfter(box->itemText(0), ctrl, box->itemText(1));
  QStringList texts;
  for (const TNumberedChoice& c : choices) texts << c.Text;
  box->clear();
  box->addItems(texts);
  return choices;
}

// The form's buttons disabled while a run works; they come back whatever
// its outcome.
class TButtonsOff {
 public:
  explicit TButtonsOff(TModuleMainForm& form) : form_(form) { form_.EnableButtons(false); }
  // A destructor also runs while an exception unwinds the stack, so a failed run does not leave
  // the buttons disabled.
  ~TButtonsOff() { form_.EnableButtons(true); }
  TButtonsOff(const TButtonsOff&) = delete;
  TButtonsOff& operator=(const TButtonsOff&) = delete;

 private:
  TModuleMainForm& form_;
};

QStringList MemoLines(const QPlainTextEdit* memo) {
  // Each memo line becomes one entry, empty ones kept: a memo ending in a newline gives a trailing
  // empty entry, and an empty memo gives one empty string.
  return memo->toPlainText().split(QLatin1Char('\n'));
}

}  // namespace

Tcuststmt_frm::Tcuststmt_frm() : TModuleMainForm(ModuleConfig()), ui(std::make_unique<Ui::custstmt_frm>()) {
  ui->setupUi(this);
  // The code lists as designed, until the language table gives its own.
  ui->FieldNames->setPlainText(StatementFieldNames().join(QLatin1Char('\n')));
  ui->SourceNames->setPlainText(StatementSourceNames().join(QLatin1Char('\n')));
  ui->From_client->PickFrom(ui->Search_btn);
  ui->To_Client->PickFrom(ui->BitBtn1);
  ui->Territory->PickFrom(ui->BitBtn3);
  connect(ui->Button1, &QPushButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
  connect(ui->Button2, &QPushButton::clicked, this, GuardedSlot([this] { Button2Click(); }));
  connect(ui->ExportButton, &QPushButton::clicked, this, GuardedSlot([this] { ExportButtonClick(); }));
  connect(ui->BitBtn2, &QPushButton::clicked, this, GuardedSlot([this] { BitBtn2Click(); }));
  // Both are created once here and reused by every e-mail run.
  mailForm_ = new Tsendmail_frm(this);
  mailNotice_ = new TSendMailDlg(this);
}

Tcuststmt_frm::~Tcuststmt_frm() = default;

QList<TModuleData*> Tcuststmt_frm::DataModules() { return {custstmt_dm, custstmt_root_dm}; }

void Tcuststmt_frm::ModuleSetup() {
  Table& ctrl = *custstmt_dm->Table1;
  // The limits come from the first `ctrl` record and are read only here: k = 0 reads
  // "Ctrl_ar_days1", k = 3 reads "Ctrl_ar_days4".
  ctrl.First();
  for (int k = 0; k < 4; ++k)
    limits_[static_cast<size_t>(k)] = ctrl.FieldByName(QStringLiteral("Ctrl_ar_days%1").arg(k + 1)).AsInteger();
  // The date is shown in the same short format that CheckedRun hands to CheckStatementInput for
  // parsing.
  ui->print_date->setText(DateText(QDate::currentDate(), FormatSettings().ShortDateFormat));
  ui->From_client->setFocus();
  printCurrencies_ = ListCurrencies(ui->ComboBox2, ctrl);
  convertCurrencies_ = ListCurrencies(ui->ComboBox1, ctrl);
  SetRatesFromCtrl(ctrl);
  InitCurrenciesFromCtrl(ctrl);
  ui->OrderInvoice->setChecked(true);
  // Reading the rows by date goes through "trxDate", so the index must exist before any run.
  Ensure_trxDate_index();
  Get_User_Email_info();
  ui->BitBtn2->setEnabled(true);
  ui->EmailGroup->setEnabled(true);
}

void Tcuststmt_frm::Get_User_Email_info() {
  const TMailSettings mail = ReadMailSettings();
  ui->Email_user->setText(mail.User);
  ui->Email_host->setText(mail.Host);
  ui->Email_return->setText(mail.ReturnAddress);
  // The subject comes from the machine's settings, section "Settings"; the message lines are
  // joined with '\n' so that BitBtn2Click's split gives them back.
  ui->Subject->setText(TSettingsStore::Machine().ReadString(QStringLiteral("Settings"), QStringLiteral("Email Stmt Subject")));
  ui->Message->setPlainText(ReadMailSettingLines(QStringLiteral("Email Stmt Message")).join(QLatin1Char('\n')));
}

void Tcuststmt_frm::Ensure_trxDate_index() {
  Database& db = *custstmt_dm->Db();
  // The name is compared without case, so an index already named in other letters is not created a
  // second time.
  for (const TIndexDef& index : db.Indexes(QStringLiteral("car")))
    if (index.Name.compare(QLatin1String("trxDate"), Qt::CaseInsensitive) == 0) return;
  CreateCarIndex(QStringLiteral("trxDate"), QStringLiteral("Car_client, Car_Date, Car_Invoice"), db);
}

std::optional<TStatementRun> Tcuststmt_frm::CheckedRun(const TLayoutTables& layout) {
  TStatementInput input;
  input.PrintDate = ui->print_date->text();
  input.Minimum = ui->min_balance->text();
  input.Rate = ui->interest_rate->text();
  input.IncludeSubsequent = ui->Include_subsequent->isChecked();
  input.DateFormat = FormatSettings().ShortDateFormat;
  const TStatementChecked checked = CheckStatementInput(input);
  // Line -1 means accepted. The field checks come before the layout check, so a typing error is
  // reported even when the company has no layout.
  if (checked.Line >= 0) {
    MessageDlg(MessageLine(checked.Line), TMsgKind::Information, mbOK, this);
    // Any refused field other than the date or the minimum puts the focus on the rate box.
    QWidget* focus = checked.Refused == TStatementField::PrintDate ? static_cast<QWidget*>(ui->print_date)
                     : checked.Refused == TStatementField::Minimum ? static_cast<QWidget*>(ui->min_balance)
                                                                    : static_cast<QWidget*>(ui->interest_rate);
    focus->setFocus();
    return std::nullopt;
  }
  TStatementRun run;
  run.Layout = layout;
  if (!HasStatementLayout(*custstmt_dm->Db(), run.Layout)) {
    MessageDlg(MessageLine(kStatementNoLayoutLine), TMsgKind::Information, mbOK, this);
    return std::nullopt;
  }
  TStatementOptions& o = run.Options;
  o.PrintDate = checked.PrintDate;
  // The text is rebuilt from the checked date: a date that did not convert and became today prints
  // as today, not as it was typed.
  o.PrintDateText = DateText(checked.PrintDate, FormatSettings().ShortDateFormat);
  o.FromClient = ui->From_client->text();
  o.ToClient = ui->To_Client->text();
  o.Territory = ui->Territory->text();
  o.Minimum = checked.Minimum;
  o.Rate = checked.Rate;
  o.PrintCurrency = ChoiceNumber(printCurrencies_, ui->ComboBox2->currentIndex());
  const int convert = ChoiceNumber(convertCurrencies_, ui->ComboBox1->currentIndex());
  // "No conversion" gives -1 and so target 0; currency 0 gives target 1, currency 2 gives target
  // 3.
  o.ConvertTarget = convert < 0 ? 0 : convert + 1;
  o.ByInvoiceDate = ui->OrderDate->isChecked();
  o.Limits = limits_;
  run.FieldNames = MemoLines(ui->FieldNames);
  run.SourceNames = MemoLines(ui->SourceNames);
  // toInt gives 0 when the code is not a number.
  run.CompanyCode = LinkSection.CompanyCode.toInt();
  run.LogoListFile = StatementLogoListFile(ModuleDatabaseFolder(LinkSection));
  // This takes the raw choice, -1 when there is no conversion, not ConvertTarget.
  run.ReportCurrency = ReportCurrencySelection(o.PrintCurrency, convert);
  run.Title = windowTitle();
  return run;
}

void Tcuststmt_frm::RunStatements(const TStatementRun& run, const std::function<void(TReport&)>& action) {
  const TButtonsOff off(*this);
  Tcuststmt_qrfrm1 statements(*custstmt_dm->Db(), *custstmt_root_dm->Db(), run);
  if (!statements.QuickRep1BeforePrint()) {
    MessageDlg(MessageLine(kStatementNoLayoutLine), TMsgKind::Information, mbOK, this);
    return;
  }
  action(statements.Report());
}

void Tcuststmt_frm::Button1Click() {
  const std::optional<TStatementRun> run = CheckedRun();
  if (!run) return;
  const QString printer =
      RegionalSettingsStore().ReadString(kRegionalSection, QStringLiteral("StatementPrinter"), QString());
  PrintChosenReport([&](const auto& action) { RunStatements(*run, action); }, ui->PrintDialog->isChecked(), this,
                    printer);
}

void Tcuststmt_frm::Button2Click() {
  const std::optional<TStatementRun> run = CheckedRun();
  if (!run) return;
  PreviewChosenReport([&](const auto& action) { RunStatements(*run, action); }, this);
}

void Tcuststmt_frm::ExportButtonClick() {
  const std::optional<TStatementRun> run = CheckedRun();
  if (!run) return;
  // The form closes only after an export that went through; otherwise it stays open.
  if (ExportChosenReport([&](const auto& action) { RunStatements(*run, action); })) Exit_btnClick();
}

void Tcuststmt_frm::BitBtn2Click() {
  Database& company = *custstmt_dm->Db();
  // Only the three tables' existence is checked here; CheckedRun below, given the e-mail layout,
  // also wants its page row.
  if (!HasEmailStatementTables(company)) {
    MessageDlg(MessageLine(kMailNoLayoutLine) + QLatin1Char(' ') + MessageLine(kMailNoLayoutLine2),
               TMsgKind::Information, mbOK, this);
    return;
  }
  const TMailSettings mail{ui->Email_user->text().trimmed(), ui->Email_host->text().trimmed(),
                           ui->Email_return->text().trimmed()};
  if (!mail.Complete()) {
    MessageDlg(MessageLine(kMailSettingsLine), TMsgKind::Information, mbOK, this);
    return;
  }
  // The question comes before the options are checked, so a refused field is reported only after
  // it has been answered.
  const bool printOthers = MessageDlg(MessageLine(kMailAskPrintLine), TMsgKind::Confirmation, mbYes | mbNo, this) == mbYes;
  const std::optional<TStatementRun> run = CheckedRun(EmailStatementLayoutTables());
  if (!run) return;

  // The buttons stay off until this function returns, including while the end messages below are
  // shown.
  const TButtonsOff off(*this);
  FillMailConnection(*mailForm_, mail);
  TStatementMailRequest request;
  request.Run = *run;
  request.CompanyFolder = ModuleDatabaseFolder(LinkSection);
  request.Subject = ui->Subject->text();
  request.Message = ui->Message->toPlainText().split(QLatin1Char('\n'));
  request.PrintOthers = printOthers;
  TStatementMailWindows steps(*mailForm_, *mailNotice_, this);
  const TStatementMailSummary summary = RunStatementMail(company, *custstmt_root_dm->Db(), request, steps);
  // Busy and NotConnected show their line and leave the form open; only a finished run shows the
  // counts and closes it.
  switch (summary.End) {
    case TStatementMailSummary::TEnd::Busy:
      MessageDlg(MessageLine(kMailBusyLine), TMsgKind::Information, mbOK, this);
      return;
    case TStatementMailSummary::TEnd::NotConnected:
      MessageDlg(MessageLine(kMailNotConnectedLine), TMsgKind::Information, mbOK, this);
      return;
    case TStatementMailSummary::TEnd::Done: break;
  }
  MessageDlg(MailRunEndText(summary), TMsgKind::Information, mbOK, this);
  Exit_btnClick();
}

QString Tcuststmt_frm::MailRunEndText(const TStatementMailSummary& summary) const {
  QStringList kept;
  for (const QString& file : summary.KeptFiles) kept << QDir::toNativeSeparators(file);
  const QString files = kept.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(kept.join(QStringLiteral(", ")));
  return QStringList{MessageLine(kMailDoneLine), MessageLine(kMailSentLine).arg(summary.Mailed),
                     MessageLine(kMailNotSentLine).arg(QString::number(summary.NotSent), files),
                     MessageLine(kMailNotExportedLine).arg(summary.NotExported),
                     MessageLine(kMailPrintedLine).arg(summary.Printed)}
      .join(QLatin1Char('\n'));
}
