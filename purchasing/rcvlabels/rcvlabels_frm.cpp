/*
 * Runs the receipt labels form. ModuleSetup fills the format edits from the saved layout and sets
 * the captions for the chosen kind. Print, Preview and Export each hold the label work table, then
 * pass RunLabels to a report action, which builds the labels for the form's range and runs the
 * action with the buttons disabled. BoxOfCode maps a format code to its edit, and Boxes,
 * ModuleSetup and ExitClick all go through it. Exit writes the format back only when its check box
 * is set.
 */
#include "purchasing/rcvlabels/rcvlabels_frm.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

#include "outside/sheetbridge/export_dialog.h"
#include "purchasing/rcvlabels/rcvlabels_dm.h"
#include "runtime/db/db_error.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/print_form.h"
#include "runtime/forms/retry_notice.h"
#include "ui_rcvlabels_frm.h"

namespace {

// The Enter key also stops on the check boxes and on the kind's checked
// button.
bool IsLabelStop(const QWidget* w) {
  // Only the checked radio button is a stop, so Enter passes over the kind's other button.
  const auto* radio = qobject_cast<const QRadioButton*>(w);
  return IsEditTypeControl(w) || qobject_cast<const QCheckBox*>(w) || (radio && radio->isChecked());
}

TMainFormConfig ModuleConfig() {
  TMainFormConfig c;
  c.moduleCode = QStringLiteral("rcvlabels");
  c.helpContext = 606;
  c.editType = IsLabelStop;
  c.statusBarWhenEmpty = true;
  // Exit_btn is wired to ExitClick in the constructor instead.
  c.quickLinkButton.clear();
  c.exitButton.clear();  // Exit saves the format first
  return c;
}

const QString kOrderPicker = QStringLiteral("orderpick");

}  // namespace

Trcvlabels_frm::Trcvlabels_frm() : TModuleMainForm(ModuleConfig()), ui(std::make_unique<Ui::rcvlabels_frm>()) {
  ui->setupUi(this);
  ui->FromInvoice->PickFrom(ui->FromClientBtn);
  ui->ToInvoice->PickFrom(ui->ToClientBtn);
  connect(ui->PrintOrders, &QAbstractButton::toggled, this, GuardedSlot([this] { RadioGroup1Click(); }));
  connect(ui->Button1, &QAbstractButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
  connect(ui->Button2, &QAbstractButton::clicked, this, GuardedSlot([this] { Button2Click(); }));
  connect(ui->ExportButton, &QAbstractButton::clicked, this, GuardedSlot([this] { ExportButtonClick(); }));
  connect(ui->SpeedButton1, &QAbstractButton::clicked, this, GuardedSlot([this] { PrintFormImage(this); }));
  connect(ui->Exit_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { ExitClick(); }));
}

Trcvlabels_frm::~Trcvlabels_frm() = default;

QList<TModuleData*> Trcvlabels_frm::DataModules() { return {rcvlabels_dm}; }

// The seven fixed layout codes map to named edits; any other code is looked up by the widget name
// its profile field gives. An unknown code gives nullptr, which Boxes and ModuleSetup skip.
QLineEdit* Trcvlabels_frm::BoxOfCode(int code) const {
  switch (code) {
    case kRcvGapCode: return ui->Spaces_between;
    case kRcvBarWidthCode: return ui->BarWidth;
    case kRcvBarTopCode: return ui->BarTop;
    case kRcvBarLeftCode: return ui->BarLeft;
    case kRcvBarHeightCode: return ui->BarHeight;
    case kRcvAcrossCode: return ui->NumberColumnAccross;
    case kRcvLinesCode: return ui->NumberLines;
    default: break;
  }
  for (const TLabelField& f : ReceiptLabelProfile().Fields)
    if (f.Code == code) return findChild<QLineEdit*>(f.Box);
  return nullptr;
}

// Only the layout's codes that have an edit are taken, each with its text unchecked.
TLabelBoxes Trcvlabels_frm::Boxes() const {
  TLabelBoxes boxes;
  for (int code : LabelLayoutCodes(ReceiptLabelProfile()))
    if (const QLineEdit* box = BoxOfCode(code)) boxes.insert(code, box->text());
  return boxes;
}

// Packing slips when that button is checked, orders otherwise.
TReceiptLabelRun Trcvlabels_frm::Run() const {
  return {.Kind = ui->PrintSlips->isChecked() ? TReceiptLabelKind::PackingSlips : TReceiptLabelKind::Orders,
          .From = ui->FromInvoice->text(),
          .To = ui->ToInvoice->text(),
          .OnePerProduct = ui->OnePerProduct->isChecked()};
}

void Trcvlabels_frm::ModuleSetup() {
  // Saved values whose code has no edit are ignored; RadioGroup1Click then sets the captions for
  // the kind the form opened with.
  const TLabelBoxes saved = ReadLabelLayout(*rcvlabels_dm->Db(), ReceiptLabelProfile());
  for (auto it = saved.cbegin(); it != saved.cend(); ++it)
    if (QLineEdit* box = BoxOfCode(it.key())) box->setText(it.value());
  RadioGroup1Click();
  ui->FromInvoice->setFocus();
}

void Trcvlabels_frm::RadioGroup1Click() {
  const bool orders = ui->PrintOrders->isChecked();
  ui->Label_FromInvoice->setText(MessageLine(orders ? kFromOrderLine : kFromSlipLine));
  ui->Label_ToInvoice->setText(MessageLine(orders ? kToOrderLine : kToSlipLine));
  ui->Label_Number_line->setText(MessageLine(orders ? kOrderNumberLine : kSlipNumberLine));
  ui->FromClientBtn->setVisible(orders);
  ui->ToClientBtn->setVisible(orders);
  // F2 lists the orders, not the packing slips.
  for (TLookupEdit* edit : {ui->FromInvoice, ui->ToInvoice}) edit->SetPickerLibrary(orders ? kOrderPicker : QString());
}

bool Trcvlabels_frm::RangeHolds() {
  if (ReceiptLabelRangeHolds(ui->FromInvoice->text(), ui->ToInvoice->text())) return true;
  ui->FromInvoice->setFocus();
  return false;
}

// Only a locked-table error becomes the message and a null hold; any other database error
// propagates.
std::unique_ptr<TReceiptLabelHold> Trcvlabels_frm::HoldLabels() {
  try {
    return std::make_unique<TReceiptLabelHold>(*rcvlabels_dm->Db());
  } catch (const EDBEngineError& e) {
    if (e.LastCode() != kDbTableLocked) throw;
  }
  MessageDlg(MessageLine(kHeldLine), TMsgKind::Information, mbOK, this);
  return nullptr;
}

void Trcvlabels_frm::RunLabels(const std::function<void(TReport&)>& action) {
  EnableButtons(false);
  // The guard's destructor enables the buttons again even when building or the action throws.
  struct TButtonsBack {
    Trcvlabels_frm* form;
    ~TButtonsBack() { form->EnableButtons(true); }
  } back{this};
  Database& db = *rcvlabels_dm->Db();
  const TReceiptLabelRun run = Run();
  BuildReceiptLabels(db, run);
  const bool slips = run.Kind == TReceiptLabelKind::PackingSlips;
  // Each kind has its own report form.
  TReceiptLabelReport labels(db, slips ? QStringLiteral("Trcvlabels_qrfrm3") : QStringLiteral("Trcvlabels_qrfrm2"),
                             windowTitle(), ReceiptLabelLayout(Boxes(), ui->PrintUpc->isChecked()));
  action(labels.Report());
}

void Trcvlabels_frm::Button1Click() {
  if (!RangeHolds()) return;
  const std::unique_ptr<TReceiptLabelHold> hold = HoldLabels();
  if (!hold) return;
  // The hold lives until this method returns, so the work table stays held through the whole
  // print.
  PrintChosenReport([this](const auto& action) { RunLabels(action); }, ui->PrintDialog->isChecked(), this);
}

// No range check: a reversed range previews no labels.
void Trcvlabels_frm::Button2Click() {
  const std::unique_ptr<TReceiptLabelHold> hold = HoldLabels();
  if (!hold) return;
  PreviewChosenReport([this](const auto& action) { RunLabels(action); }, this);
}

void Trcvlabels_frm::ExportButtonClick() {
  if (!RangeHolds()) return;
  bool written = false;
  {
    const std::unique_ptr<TReceiptLabelHold> hold = HoldLabels();
    if (!hold) return;
    // The inner block ends the hold before Exit_btnClick runs, and exiting happens only when the
    // export wrote something.
    written = ExportChosenReport([this](const auto& action) { RunLabels(action); });
  }
  if (written) Exit_btnClick();
}

void Trcvlabels_frm::ExitClick() {
  // The format is written, waiting through TLockWait if needed, only when chkSave is checked;
  // exiting follows either way.
  if (ui->chkSave->isChecked()) {
    TLockWait wait;
    WriteLabelLayout(*rcvlabels_dm->Db(), ReceiptLabelProfile(), Boxes(), wait);
  }
  Exit_btnClick();
}
