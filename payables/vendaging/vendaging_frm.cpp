/*
 * Gathers the aging options from the main form and runs the chosen report. ModuleSetup reads the
 * control record's column names and limits into the form and both reports, and fills the two
 * currency lists. Print, Preview and Export first check the report date, then pass RunChosenReport
 * to the shared print, preview or export routines, which call it with their action.
 * RunChosenReport builds fresh options from the widgets on each run, so the engine sees the form
 * as it is at that moment.
 */
#include "payables/vendaging/vendaging_frm.h"

#include <QComboBox>
#include <QDate>
#include <QRadioButton>

#include "outside/sheetbridge/export_dialog.h"
#include "payables/vendaging/vendaging_qrfrm.h"
#include "runtime/books/ctrl.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/report/report_preview.h"
#include "runtime/report/report_render.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/regional.h"
#include "ui_vendaging_frm.h"

extern Tvendaging_dm* vendaging_dm;
extern Tvendaging_qrfrm* vendaging_qrfrm;
extern Tvendaging_qrfrm2* vendaging_qrfrm2;

namespace {

// The Enter key also stops on the age group, on its checked button.
bool IsAgingStop(const QWidget* w) {
  // Enter stops on edit controls and, among radio buttons, only on the checked one.
  const auto* radio = qobject_cast<const QRadioButton*>(w);
  return IsEditTypeControl(w) || (radio && radio->isChecked());
}

TMainFormConfig ModuleConfig() {
  TMainFormConfig c;
  c.moduleCode = QStringLiteral("vendaging");
  c.helpContext = 306;
  c.editType = IsAgingStop;
  c.quickLinkButton.clear();
  return c;
}

// The message lines 0 to 4 name the kinds of rows; line 5 refuses a report
// date that is not a date.
constexpr int kInvalidDateLine = 5;

// Text that does not match the short date format gives an invalid QDate, which the callers test.
QDate DateOf(const QLineEdit* edit) {
  return DateFromText(edit->text(), FormatSettings().ShortDateFormat);
}

// A list's fixed first entry (number -1), then the currencies of `ctrl`
// with the list's second entry as the home currency's text.
QList<TNumberedChoice> FillCurrencies(QComboBox* box, Table& ctrl) {
  // The two fixed texts are read before clear() empties the box, and the returned choices carry
  // each entry's currency number.
  const QList<TNumberedChoice> choices = CurrencyChoicesAfter(box->itemText(0), ctrl, box->itemText(1));
  box->clear();
  for (const TNumberedChoice& c : choices) box->addItem(c.Text);
  box->setCurrentIndex(0);
  return choices;
}

// Maps the selected index to its number, so the fixed first entry gives -1.
int NumberOf(const QList<TNumberedChoice>& choices, const QComboBox* box) {
  return ChoiceNumber(choices, box->currentIndex());
}

}  // namespace

Tvendaging_frm::Tvendaging_frm() : TModuleMainForm(ModuleConfig()), ui(std::make_unique<Ui::vendaging_frm>()) {
  ui->setupUi(this);
  ui->FromSupplier->PickFrom(ui->BitBtn1);
  ui->ToSupplier->PickFrom(ui->BitBtn2);
  connect(ui->Button1, &QPushButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
  connect(ui->Button2, &QPushButton::clicked, this, GuardedSlot([this] { Button2Click(); }));
  connect(ui->ExportButton, &QPushButton::clicked, this, GuardedSlot([this] { ExportButtonClick(); }));
  connect(ui->CheckBox1, &QCheckBox::toggled, this, GuardedSlot([this] { CheckBox1Click(); }));
  connect(ui->report_date, &QLineEdit::editingFinished, this, GuardedSlot([this] { report_dateExit(); }));
}

Tvendaging_frm::~Tvendaging_frm() = default;

QList<TModuleData*> Tvendaging_frm::DataModules() { return {vendaging_dm}; }

QList<QWidget*> Tvendaging_frm::OtherFormsToTranslate() { return {vendaging_qrfrm, vendaging_qrfrm2}; }

void Tvendaging_frm::ModuleSetup() {
  Table& ctrl = *vendaging_dm->Table1;
  // The limits and names come from the current row, so the control table is put on its first row.
  ctrl.First();
  ui->report_date->setFocus();
  const QStringList names = AgingColumnNames(ctrl);
  limits_ = AgingLimits(ctrl);
  QRadioButton* radios[] = {ui->older_than0, ui->older_than1, ui->older_than2, ui->older_than3, ui->older_than4};
  for (int k = 0; k < 5; ++k) radios[k]->setText(names[k]);
  // The sixth button is "All", and checking it leaves OlderThanColumn at 0.
  ui->older_than5->setText(ui->AllLabel->text());
  ui->older_than5->setChecked(true);
  for (TAgingReport* report : {static_cast<TAgingReport*>(vendaging_qrfrm), static_cast<TAgingReport*>(vendaging_qrfrm2)}) {
    report->SetColumnNames(names);
    report->CompanyLabel->SetCaption(LinkSection.CompanyName);
  }
  ui->report_date->setText(DateText(QDate::currentDate(), FormatSettings().ShortDateFormat));
  printCurrencies_ = FillCurrencies(ui->ComboBox2, ctrl);
  convertCurrencies_ = FillCurrencies(ui->ComboBox1, ctrl);
  SetRatesFromCtrl(ctrl);
  InitCurrenciesFromCtrl(ctrl);
}

TAgingOptions Tvendaging_frm::Options() const {
  TAgingOptions o;
  o.ReportDate = DateOf(ui->report_date);
  o.FromSupplier = ui->FromSupplier->text();
  o.ToSupplier = ui->ToSupplier->text();
  const QRadioButton* radios[] = {ui->older_than0, ui->older_than1, ui->older_than2, ui->older_than3, ui->older_than4};
  // With the sixth button checked, none of these match and the column stays 0.
  for (int k = 0; k < 5; ++k)
    if (radios[k]->isChecked()) o.OlderThanColumn = k + 1;
  o.PrintCurrency = NumberOf(printCurrencies_, ui->ComboBox2);
  const int convert = NumberOf(convertCurrencies_, ui->ComboBox1);
  // Example: no conversion (-1) gives 0, and currency number 0 gives 1, so a ConvertTarget of 0
  // never stands for a real currency.
  o.ConvertTarget = convert < 0 ? 0 : convert + 1;
  o.UseDueDate = ui->use_du_date->isChecked();
  o.IncludeSubsequent = ui->Include_subsequent->isChecked();
  o.ZeroBalance = ui->zerobalance->isChecked();
  o.History = ui->CheckBox1->isChecked();
  o.Limits = limits_;
  for (int k = 0; k < 5; ++k) o.TypeTexts << MessageLine(k);
  return o;
}

int Tvendaging_frm::ReportCurrency() const {
  return ReportCurrencySelection(NumberOf(printCurrencies_, ui->ComboBox2), NumberOf(convertCurrencies_, ui->ComboBox1));
}

void Tvendaging_frm::CheckBox1Click() {
  const bool history = ui->CheckBox1->isChecked();
  // With history on, the engine skips the zero-balance test anyway, so the box is cleared and
  // locked.
  if (history) ui->zerobalance->setChecked(false);
  ui->zerobalance->setEnabled(!history);
}

void Tvendaging_frm::report_dateExit() {
  // Only the focus returns here; the message waits until a report is asked for.
  if (!DateOf(ui->report_date).isValid()) ui->report_date->setFocus();
}

TAgingReport* Tvendaging_frm::ChosenReport() const {
  // Any choice other than the detailed button gives the summary.
  if (ui->Detailed_report->isChecked()) return vendaging_qrfrm;
  return vendaging_qrfrm2;
}

void Tvendaging_frm::RunChosenReport(const std::function<void(TReport&)>& action) {
  EnableButtons(false);
  // The destructor runs on every way out of this function, an exception included, so the buttons
  // always come back.
  struct TButtonsBack {
    Tvendaging_frm* form;
    ~TButtonsBack() { form->EnableButtons(true); }
  } back{this};
  TAgingReport* report = ChosenReport();
  report->SetHeader(LinkSection.CompanyName, LinkSection.UserDisplayName);
  SetReportCurrency(report->QuickRep1, ReportCurrency());
  // The comments check box only switches the comments band on or off.
  report->Run(*vendaging_dm->Db(), Options(), ui->SupplierComments->isChecked(), action);
}

bool Tvendaging_frm::ReportDateValid() {
  if (DateOf(ui->report_date).isValid()) return true;
  MessageDlg(MessageLine(kInvalidDateLine), TMsgKind::Information, mbOK, this);
  ui->report_date->setFocus();
  return false;
}

void Tvendaging_frm::Button1Click() {
  if (!ReportDateValid()) return;
  PrintChosenReport([this](const auto& action) { RunChosenReport(action); }, ui->PrintDialog->isChecked(), this);
}

void Tvendaging_frm::Button2Click() {
  if (!ReportDateValid()) return;
  PreviewChosenReport([this](const auto& action) { RunChosenReport(action); }, this);
}

void Tvendaging_frm::ExportButtonClick() {
  if (!ReportDateValid()) return;
  // Only Export checks the range here: a reversed range clears both codes and refocuses the first.
  // Print and Preview run with it, and the engine then yields no supplier.
  if (SupplierRangeReversed(ui->FromSupplier->text(), ui->ToSupplier->text())) {
    ui->FromSupplier->clear();
    ui->ToSupplier->clear();
    ui->FromSupplier->setFocus();
    return;
  }
  // The form closes when ExportChosenReport returns true.
  if (ExportChosenReport([this](const auto& action) { RunChosenReport(action); })) Exit_btnClick();
}
