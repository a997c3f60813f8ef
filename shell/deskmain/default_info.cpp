/*
 * Shows the first-run wizard as a dialog over TSetupWizardModel. The model is created on first
 * need from the translated captions memo. Next, Back and Close each call EnsureModel, copy the
 * widgets into the model with ToModel, act on the model, and copy it back with FromModel, so the
 * model alone decides the page and the tax labels. Close asks the model for a result, opens the
 * company from the database settings and writes through WriteSetupResult; any Exception there is
 * shown and the wizard stays open. Escape asks for confirmation unless the wizard has already
 * finished, and an event filter makes typing over a shown rate replace it.
 */
#include "shell/deskmain/default_info.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "runtime/db/company_schema.h"
#include "runtime/db/db_settings.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/hollenby_mask_edit.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/settings_store.h"
#include "shell/core/wizard_close.h"
#include "ui_default_info.h"

namespace {

// A line missing from the memo reads as a null string through QStringList::value, so a short memo
// gives an empty message rather than a crash.
QStringList MemoLines(const QPlainTextEdit* memo) { return memo->toPlainText().split(QLatin1Char('\n')); }

// Lines of memMessages.
constexpr int kRateNotANumberLine = 0;
// These are indexes into memMessages, matching the order its text is split into.
constexpr int kLeaveSetUpLine = 1;
constexpr int kRateAboveHundredLine = 2;

// A rate edit that shows a value not typed into since the page showed it
// (a preset, or a rate of an earlier visit): the first character typed
// replaces the whole value, wherever the cursor stands, so "7" then "5"
// over a preset gives 75.
class TReplaceShownRate : public QObject {
 public:
  using QObject::QObject;

 protected:
  // The filter sees the key before the edit does; selecting all makes the typed character replace
  // the value. setText resets isModified, so each FromModel arms the replacement again.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* edit = qobject_cast<QLineEdit*>(watched);
      const QString typed = static_cast<QKeyEvent*>(event)->text();
      // Only printable text triggers it: arrows, Backspace and Tab carry empty or control text,
      // and they leave the value and cursor as they are.
      if (edit && !edit->isModified() && !typed.isEmpty() && typed.front().isPrint()) edit->selectAll();
    }
    // The key is never consumed, so the edit still inserts the character.
    return false;
  }
};

}  // namespace

TfrmDefaultInfo::TfrmDefaultInfo(QString companyFolder, int language, QWidget* parent)
    : QDialog(parent),
      folder_(std::move(companyFolder)),
      language_(language),
      ui_(std::make_unique<Ui::TfrmDefaultInfoForm>()) {
  ui_->setupUi(this);
  ui_->cbxProvinces->addItems(TSetupWizardModel::Provinces());
  // Index -1 leaves the combo blank until FromModel sets it from the model.
  ui_->cbxProvinces->setCurrentIndex(-1);
  ui_->cbxDateFormat->addItems(TSetupWizardModel::DateFormats());
  ui_->cbxDateFormat->setCurrentIndex(-1);
  ui_->cbxAlignment->setCurrentIndex(-1);
  for (QPushButton* next : {ui_->btnNext1, ui_->btnNext2, ui_->btnNext3, ui_->btnNext4})
    connect(next, &QPushButton::clicked, this, &TfrmDefaultInfo::NextPage);
  for (QPushButton* back : {ui_->btnBack2, ui_->btnBack3, ui_->btnBack4, ui_->btnBack5})
    connect(back, &QPushButton::clicked, this, &TfrmDefaultInfo::BackPage);
  connect(ui_->btnClose, &QPushButton::clicked, this, &TfrmDefaultInfo::CloseWizard);
  auto* replaceShown = new TReplaceShownRate(this);
  // One filter object, owned by the dialog, serves all three rate edits.
  for (QLineEdit* rate : {ui_->edtGST, ui_->edtPST, ui_->edtHST}) rate->installEventFilter(replaceShown);
}

TfrmDefaultInfo::~TfrmDefaultInfo() = default;

void TfrmDefaultInfo::showEvent(QShowEvent* event) {
  EnsureModel();
  QDialog::showEvent(event);
}

void TfrmDefaultInfo::EnsureModel() {
  // Made once the form is translated, so the tax captions are the session's.
  if (!model_) {
    model_ = std::make_unique<TSetupWizardModel>(MemoLines(ui_->memCaptions), language_);
    FromModel();
  }
}

void TfrmDefaultInfo::ToModel() {
  TSetupWizardModel& m = *model_;
  // When neither radio is checked, the model keeps its earlier answer rather than being cleared.
  if (ui_->rbInCanada->isChecked()) m.InCanada = true;
  else if (ui_->rbOutside->isChecked()) m.InCanada = false;
  // A blank combo leaves the model's earlier index in place; the text fields below are always
  // copied, empty or not.
  if (ui_->cbxProvinces->currentIndex() >= 0) m.ProvinceIndex = ui_->cbxProvinces->currentIndex();
  m.Gst = ui_->edtGST->text();
  m.Pst = ui_->edtPST->text();
  m.Hst = ui_->edtHST->text();
  if (ui_->cbxDateFormat->currentIndex() >= 0) m.DateFormatIndex = ui_->cbxDateFormat->currentIndex();
  m.Symbol = ui_->edtSymbol->text();
  if (ui_->cbxAlignment->currentIndex() >= 0) m.AlignmentIndex = ui_->cbxAlignment->currentIndex();
  m.CurrencyName = ui_->edtCurrDescription->text();
  m.FractionName = ui_->edtFractDescription->text();
}

void TfrmDefaultInfo::FromModel() {
  const TSetupWizardModel& m = *model_;
  // An unset InCanada leaves both radios as they are.
  if (m.InCanada) (*m.InCanada ? ui_->rbInCanada : ui_->rbOutside)->setChecked(true);
  ui_->cbxProvinces->setCurrentIndex(m.ProvinceIndex.value_or(-1));
  ui_->grpTax->setTitle(m.TaxGroupCaption());
  ui_->lblGST->setText(m.GstLabel());
  ui_->lblPST->setText(m.PstLabel());
  ui_->lblHST->setText(m.HstLabel());
  // The HST label and edit are shown or hidden together, as the model says.
  ui_->lblHST->setVisible(m.HstVisible());
  ui_->edtHST->setVisible(m.HstVisible());
  ui_->edtGST->setText(m.Gst);
  ui_->edtPST->setText(m.Pst);
  ui_->edtHST->setText(m.Hst);
  ui_->cbxDateFormat->setCurrentIndex(m.DateFormatIndex.value_or(-1));
  ui_->edtSymbol->setText(m.Symbol);
  ui_->cbxAlignment->setCurrentIndex(m.AlignmentIndex.value_or(-1));
  ui_->edtCurrDescription->setText(m.CurrencyName);
  ui_->edtFractDescription->setText(m.FractionName);
  // The page shown follows the model alone, so the buttons move pages only through Next and Back
  // of the model.
  ui_->pcMain->setCurrentIndex(m.CurrentPage());
}

void TfrmDefaultInfo::NextPage() {
  EnsureModel();
  ToModel();
  // A refused Next shows a message only when the model names a bad rate; FromModel runs in every
  // case, so the widgets reflect the model afterwards.
  if (!model_->Next() && !model_->BadRate().isEmpty()) ShowBadRate();
  FromModel();
}

void TfrmDefaultInfo::BackPage() {
  EnsureModel();
  ToModel();
  model_->Back();
  FromModel();
}

bool TfrmDefaultInfo::CloseWizard() {
  EnsureModel();
  ToModel();
  const std::optional<TSetupWizardModel::TResult> result = model_->Result();
  if (!result) {
    ShowBadRate();
    return false;
  }
  try {
    // Only Exception is caught here: a failure to open or write shows its message and keeps the
    // wizard open, while other exception types propagate.
    const std::unique_ptr<Database> company = OpenCompany(DbConfigFromSettings(), folder_);
    WriteSetupResult(*company, TSettingsStore::Machine(), *result);
  } catch (const Exception& e) {
    MessageDlg(e.Message(), TMsgKind::Error, mbOK, this);
    return false;
  }
  // Setting finished_ before accept makes any later reject a no-op.
  finished_ = true;
  accept();
  return true;
}

void TfrmDefaultInfo::ShowBadRate() {
  // Every fault other than AboveHundred uses the not-a-number line.
  const int line = model_->BadRateFault() == TSetupWizardModel::RateFault::AboveHundred ? kRateAboveHundredLine
                                                                                       : kRateNotANumberLine;
  // The line's %1 placeholder is filled with the label of the rate at fault.
  MessageDlg(MemoLines(ui_->memMessages).value(line).arg(model_->BadRateLabel()), TMsgKind::Error, mbOK, this);
}

void TfrmDefaultInfo::reject() {
  if (finished_) return;
  // Only Yes closes the wizard; any other answer keeps it open.
  if (MessageDlg(MemoLines(ui_->memMessages).value(kLeaveSetUpLine), TMsgKind::Confirmation, mbYes | mbNo, this) == mbYes)
    QDialog::reject();
}
