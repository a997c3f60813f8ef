/*
 * The form collects the dates, the supplier range and list, and the bank account into a
 * TChequeListRequest. When asked, it rebuilds the pending cheque list through the data module,
 * then prints, previews or exports the report over `apchqh` and `apchqd`. All three output buttons
 * go through WithReport: it builds if asked, disables the buttons, opens the report tables and
 * heading, runs the output, then re-enables the buttons and closes the tables. `banks_` and the
 * combo box are filled together in ModuleSetup, so a combo index selects the `banks_` entry with
 * the same position.
 */
#include "payables/chqduelist/chqduelist_frm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QScopeGuard>

#include "outside/sheetbridge/export_dialog.h"
#include "outside/sheetbridge/status_box.h"
#include "payables/chqduelist/chqduelist_qrfrm.h"
#include "runtime/books/ctrl.h"
#include "runtime/db/db_error.h"
#include "runtime/forms/data_source.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/retry_notice.h"
#include "runtime/report/report_preview.h"
#include "runtime/report/report_render.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/regional.h"
#include "ui_chqduelist_frm.h"

namespace {

TMainFormConfig ModuleConfig() {
  TMainFormConfig c;
  c.moduleCode = QStringLiteral("chqduelist");
  c.helpContext = 308;
  c.editType = IsEditTypeOrChoiceControl;  // Enter also stops on the choices
  return c;
}

// Null unless a test sets it through SetPrinterSetupForTests. When set, Button1Click uses it in
// place of the print dialog.
TPrinterSetup*& PrinterSetupForTests() {
  static TPrinterSetup* setup = nullptr;
  return setup;
}

// Parses with the regional short date format. Text that does not parse gives an invalid QDate,
// which CheckChequeListRequest refuses.
QDate DateOf(const QLineEdit* edit) {
  return DateFromText(edit->text(), FormatSettings().ShortDateFormat);
}

}  // namespace

Tchqduelist_frm::Tchqduelist_frm() : TModuleMainForm(ModuleConfig()), ui(std::make_unique<Ui::chqduelist_frm>()) {
  ui->setupUi(this);
  connect(ui->Button1, &QPushButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
  connect(ui->Button2, &QPushButton::clicked, this, GuardedSlot([this] { Button2Click(); }));
  connect(ui->ExportButton, &QPushButton::clicked, this, GuardedSlot([this] { ExportButtonClick(); }));
  connect(ui->Create_New_List, &QCheckBox::clicked, this, GuardedSlot([this] { Create_New_ListClick(); }));
  connect(ui->next_report_date, &QLineEdit::editingFinished, this, GuardedSlot([this] { next_report_dateExit(); }));
  connect(ui->Due_before, &QLineEdit::editingFinished, this, GuardedSlot([this] { Due_beforeExit(); }));
  connect(ui->AddBtn, &QPushButton::clicked, this, GuardedSlot([this] { AddBtnClick(); }));
  connect(ui->RemoveBtn, &QPushButton::clicked, this, GuardedSlot([this] { RemoveBtnClick(); }));
}

Tchqduelist_frm::~Tchqduelist_frm() = default;

QList<TModuleData*> Tchqduelist_frm::DataModules() { return {chqduelist_dm}; }
QList<QWidget*> Tchqduelist_frm::OtherFormsToTranslate() { return {chqduelist_qrfrm}; }

void Tchqduelist_frm::SetPrinterSetupForTests(TPrinterSetup* setup) { PrinterSetupForTests() = setup; }

// True only when the flag is "y" or "Y" and the language is 1. For example, flag "y" with language
// 2 gives false and keeps the default texts.
bool Tchqduelist_frm::UsWording() const {
  QString intl;
  ReadIntlFlag(intl);
  return (intl == QLatin1String("y") || intl == QLatin1String("Y")) && LinkSection.Language == 1;
}

void Tchqduelist_frm::ModuleSetup() {
  Table& ctrl = *chqduelist_dm->Ctrl;
  ctrl.First();
  ui->Create_New_List->setFocus();
  // Written in the same short format that DateOf parses, so both dates read back as today.
  const QString today = DateText(QDate::currentDate(), FormatSettings().ShortDateFormat);
  ui->next_report_date->setText(today);
  ui->Due_before->setText(today);
  banks_ = BankAccounts(ctrl, *chqduelist_dm->Glm);
  ui->ComboBox1->clear();
  for (const TBankAccount& b : banks_) ui->ComboBox1->addItem(b.Description);
  // With no bank account, the index stays -1 and Request leaves r.Bank as constructed.
  if (!banks_.isEmpty()) ui->ComboBox1->setCurrentIndex(0);
  InitCurrenciesFromCtrl(ctrl);
  if (UsWording()) {
    setWindowTitle(QStringLiteral("List of checks to be issued"));
    ui->Recurring_chk->setText(QStringLiteral("Include recurring checks"));
    ui->Label1->setText(QStringLiteral("Check printing date"));
  }
  // Recurring cheques can only be chosen while a new list is being built.
  ui->Recurring_chk->setEnabled(ui->Create_New_List->isChecked());
}

TChequeListRequest Tchqduelist_frm::Request() const {
  TChequeListRequest r;
  r.PrintingDate = DateOf(ui->next_report_date);
  r.DueBefore = DateOf(ui->Due_before);
  r.FromSupplier = ui->FromSupplier->text().trimmed();
  r.ToSupplier = ui->Tosupplier->text().trimmed();
  // Codes are taken in display order with duplicates kept.
  for (int i = 0; i < ui->SupplierList->count(); ++i) r.Suppliers << ui->SupplierList->item(i)->text();
  const int bank = ui->ComboBox1->currentIndex();
  if (bank >= 0 && bank < banks_.size()) r.Bank = banks_[bank];
  // A checked box counts only while it is enabled, so recurring cheques are ignored when the
  // existing list is reported as it is.
  r.IncludeRecurring = ui->Recurring_chk->isEnabled() && ui->Recurring_chk->isChecked();
  r.Language = LinkSection.Language;
  return r;
}

void Tchqduelist_frm::DateExit(QLineEdit* edit) {
  // Only returns focus to the edit; the text is left as the user typed it.
  if (!DateOf(edit).isValid()) edit->setFocus();
}

void Tchqduelist_frm::next_report_dateExit() { DateExit(ui->next_report_date); }
void Tchqduelist_frm::Due_beforeExit() { DateExit(ui->Due_before); }

void Tchqduelist_frm::Create_New_ListClick() {
  const bool checked = ui->Create_New_List->isChecked();
  // Only a warning. The old list is emptied later, by the build that a print, preview or export
  // triggers.
  if (checked && chqduelist_dm->ListHasCheques()) {
    const QString text = UsWording() ? QStringLiteral("There are already checks in the List of checks to be issued. "
                                                      "If you continue they will be deleted.")
                                     : MessageLine(0);
    MessageDlg(text, TMsgKind::Information, mbOK, this);
  }
  ui->Recurring_chk->setEnabled(checked);
}

void Tchqduelist_frm::AddBtnClick() {
  const QString code = TLookupEdit::Lookup(QStringLiteral("vendpick"), QStringLiteral("PickSupplierCode"));
  if (!code.isEmpty()) ui->SupplierList->addItem(code);
}

// Deleting the item removes it from the list. With no current item, this deletes a null pointer,
// which does nothing.
void Tchqduelist_frm::RemoveBtnClick() { delete ui->SupplierList->currentItem(); }

bool Tchqduelist_frm::BuildWhenAsked() {
  // Without a rebuild, the existing list is reported unchanged.
  if (!ui->Create_New_List->isChecked()) return true;
  const TChequeListRequest request = Request();
  // Checks run in order: printing date, then due date, then bank. Each refusal returns false, so
  // no report opens.
  switch (CheckChequeListRequest(request)) {
    case TChequeListCheck::PrintingDate: ui->next_report_date->setFocus(); return false;
    case TChequeListCheck::DueDate: ui->Due_before->setFocus(); return false;
    case TChequeListCheck::NoBank: MessageDlg(MessageLine(2), TMsgKind::Information, mbOK, this); return false;
    case TChequeListCheck::Ok: break;
  }
  try {
    TLockWait wait;
    chqduelist_dm->Create_cheque_list(request, wait);
  } catch (const EDBEngineError&) {
    throw;  // the module's handler shows it; the previous list is whole
  } catch (const Exception& e) {
    MessageDlg(MessageLine(3) + e.Message(), TMsgKind::Error, mbOK, this);
    return false;
  }
  return true;
}

void Tchqduelist_frm::OpenReport() {
  // The form owns these tables, separate from the data module's. They are opened after the build,
  // so they see the new list.
  reportCheques_ = std::make_unique<Table>(*chqduelist_dm->Db(), QStringLiteral("apchqh"));
  reportLines_ = std::make_unique<Table>(*chqduelist_dm->Db(), QStringLiteral("apchqd"));
  reportCheques_->Open();
  reportLines_->Open();
  chqduelist_qrfrm->SetTables(*reportCheques_, *reportLines_);
  TChequeReportHeading h;
  h.UserName = LinkSection.UserDisplayName;
  h.CompanyName = LinkSection.CompanyName;
  h.Today = QDate::currentDate();
  h.DueLine = MessageLine(1);
  h.DueText = ui->Due_before->text();
  const int bank = ui->ComboBox1->currentIndex();
  // Falls back to currency slot 1 when no bank is selected.
  h.CurrencySlot = bank >= 0 && bank < banks_.size() ? banks_[bank].Slot : 1;
  if (UsWording()) h.Title = QStringLiteral("Check edit report");
  chqduelist_qrfrm->QuickRep1BeforePrint(h);
}

void Tchqduelist_frm::CloseReport() {
  reportLines_.reset();
  reportCheques_.reset();
}

bool Tchqduelist_frm::WithReport(const std::function<void(int printer)>& output) {
  bool ok = false;
  int printer = LinkSection.PrinterIndex.toInt(&ok);
  // A printer index that is not a number becomes -1.
  if (!ok) printer = -1;
  if (!BuildWhenAsked()) return false;
  EnableButtons(false);
  // Runs even if the output throws, so the buttons always come back and the report tables are
  // freed.
  auto done = qScopeGuard([this] {
    EnableButtons(true);
    CloseReport();
  });
  OpenReport();
  output(printer);
  return true;
}

void Tchqduelist_frm::Button1Click() {
  WithReport([this](int printer) {
    QString error;
    bool failed = false;
    if (ui->PrintDialog_chk->isChecked()) {
      TPrintDialogSetup dialog(this);
      TPrinterSetup& setup = PrinterSetupForTests() ? *PrinterSetupForTests() : dialog;
      // Only a Failed result shows the error; any other result ends quietly.
      failed = PrintReportAfterSetup(*chqduelist_qrfrm->QuickRep1, printer, setup, &error) == TPrintResult::Failed;
    } else {
      failed = !PrintReport(*chqduelist_qrfrm->QuickRep1, printer, &error);
    }
    if (failed) MessageDlg(error, TMsgKind::Error, mbOK, this);
  });
}

void Tchqduelist_frm::Button2Click() {
  WithReport([this](int printer) { PreviewReport(*chqduelist_qrfrm->QuickRep1, printer, this); });
}

void Tchqduelist_frm::ExportButtonClick() {
  // The export dialog and its status box, freed whatever happens.
  auto status = std::make_unique<TStatusBox>(QApplication::instance());
  // Both are held by unique_ptr and freed on every exit. The status box is passed to the dialog as
  // a raw pointer, so it must outlive the dialog.
  auto dialog = std::make_unique<TExportDialog>(QApplication::instance(), chqduelist_qrfrm->QuickRep1, status.get());
  int result = 0;
  WithReport([&](int) { result = dialog->exec(); });
  // If WithReport refuses, `result` stays 0 and the form stays open.
  if (result == QDialog::Accepted) close();
}
