/*
 * Runs a label module's window. The layout and selection boxes are found by object name through
 * the profile, and ModuleSetup fills them from the saved layout. Print, Preview and Export each
 * check the geometry first, then build the labels from the boxes through RunLabels. BoxOfCode maps
 * a code to its box: three fixed codes for lines, labels across and the gap, then the profile's
 * fields. On Exit the boxes are written back to the layout table when the save box is checked, and
 * the profile may let a locked table pass without an error.
 */
#include "ledger/label_form.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "runtime/db/db_error.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/print_form.h"
#include "runtime/forms/retry_notice.h"
#include "runtime/settings/regional.h"

namespace {

// The Enter key also stops on the order group, on its checked button.
bool IsLabelStop(const QWidget* w) {
  // The cast is null for any widget that is not a radio button, so only the checked button of the
  // group counts as a stop.
  const auto* radio = qobject_cast<const QRadioButton*>(w);
  return IsEditTypeControl(w) || (radio && radio->isChecked());
}

TMainFormConfig LabelConfig(const TLabelProfile& profile) {
  TMainFormConfig c;
  c.moduleCode = profile.ModuleCode;
  c.helpContext = profile.HelpContext;
  c.editType = IsLabelStop;
  c.quickLinkButton.clear();
  c.exitButton.clear();  // Exit saves the layout first (ExitClick)
  return c;
}

// Object names of the three fixed layout boxes, matched by BoxOfCode.
const QString kLinesBox = QStringLiteral("NumberLines");
const QString kAcrossBox = QStringLiteral("NumberColumnAccross");
const QString kGapBox = QStringLiteral("Spaces_between");

}  // namespace

TLabelLayoutData::TLabelLayoutData(QObject* owner, const TLabelProfile& profile)
    : TModuleData(owner, profile.LayoutAtDataRoot ? TDataFolder::DataRoot : TDataFolder::Company) {}

TLabelForm::TLabelForm(const TLabelProfile& profile) : TModuleMainForm(LabelConfig(profile)), profile_(profile) {}

TLabelForm::~TLabelForm() = default;

void TLabelForm::WireLabelForm(std::initializer_list<std::pair<const char*, const char*>> pickers) {
  // Each pair is a lookup box's name and then its button's name.
  for (const auto& [box, button] : pickers)
    findChild<TLookupEdit*>(QLatin1String(box))->PickFrom(findChild<QAbstractButton*>(QLatin1String(button)));
  auto wire = [this](const char* name, void (TLabelForm::*handler)()) {
    // A button name the form lacks is skipped, so the remaining handlers are still wired.
    if (auto* b = findChild<QAbstractButton*>(QLatin1String(name)))
      connect(b, &QAbstractButton::clicked, this, GuardedSlot([this, handler] { (this->*handler)(); }));
  };
  wire("Button1", &TLabelForm::Button1Click);
  wire("Button2", &TLabelForm::Button2Click);
  wire("ExportButton", &TLabelForm::ExportButtonClick);
  wire("SpeedButton1", &TLabelForm::SpeedButton1Click);
  wire("Exit_btn", &TLabelForm::ExitClick);
}

// An empty name yields null instead of the first line edit found, since findChild with an empty
// name matches any child.
QLineEdit* TLabelForm::Box(const QString& name) const { return name.isEmpty() ? nullptr : findChild<QLineEdit*>(name); }

QLineEdit* TLabelForm::BoxOfCode(int code) const {
  switch (code) {
    case kLabelLinesCode: return Box(kLinesBox);
    case kLabelAcrossCode: return Box(kAcrossBox);
    case kLabelGapCode: return Box(kGapBox);
    default: break;
  }
  // The fixed codes are tried first, then the first profile field with that code. An unknown code
  // gives null.
  for (const TLabelField& f : profile_.Fields)
    if (f.Code == code) return Box(f.Box);
  return nullptr;
}

TLabelBoxes TLabelForm::Boxes() const {
  TLabelBoxes boxes;
  for (int code : LabelLayoutCodes(profile_))
    if (const QLineEdit* box = BoxOfCode(code)) boxes.insert(code, box->text());
  return boxes;
}

TLabelSelection TLabelForm::Selection() const {
  // A missing box reads as empty text.
  auto text = [this](const QString& name) {
    const QLineEdit* box = Box(name);
    return box ? box->text() : QString();
  };
  TLabelSelection s;
  s.FromCode = text(profile_.FromCodeBox);
  s.ToCode = text(profile_.ToCodeBox);
  s.FromRepresentative = text(profile_.FromRepresentativeBox);
  s.ToRepresentative = text(profile_.ToRepresentativeBox);
  s.Territory = text(QStringLiteral("Terr"));
  s.Minimum = text(QStringLiteral("Balances"));
  const auto* bySalesrep = findChild<QRadioButton*>(QStringLiteral("OrderSalesrep"));
  // This is true only when the radio button exists and is checked.
  s.ByRepresentative = bySalesrep && bySalesrep->isChecked();
  return s;
}

void TLabelForm::ModuleSetup() {
  QString intl;
  ReadIntlFlag(intl);
  // The captions change only when the flag is "y" or "Y" and the session language is 1.
  if ((intl == QLatin1String("y") || intl == QLatin1String("Y")) && LinkSection.Language == 1) {
    if (auto* l = findChild<QLabel*>(QStringLiteral("Label_PostalCode"))) l->setText(QStringLiteral("Zip code"));
    if (auto* l = findChild<QLabel*>(QStringLiteral("Label_Province"))) l->setText(QStringLiteral("State"));
  }
  const TLabelBoxes saved = ReadLabelLayout(*LayoutData()->Db(), profile_);
  // Saved codes with no box on the form are ignored.
  for (auto it = saved.cbegin(); it != saved.cend(); ++it)
    if (QLineEdit* box = BoxOfCode(it.key())) box->setText(it.value());
  if (QLineEdit* first = Box(profile_.FromCodeBox)) first->setFocus();
}

std::optional<TLabelGeometry> TLabelForm::CheckedGeometry() {
  const TLabelGeometryCheck check = CheckLabelGeometry(Boxes());
  if (check.Geometry) return check.Geometry;
  QLineEdit* box = BoxOfCode(check.RefusedCode);
  // The caption is the label named "Label_" plus the box's name; for example, box "NumberLines"
  // gives "Label_NumberLines". Without that label, %1 is filled with an empty text.
  const auto* caption = box ? findChild<QLabel*>(QStringLiteral("Label_") + box->objectName()) : nullptr;
  MessageDlg(MessageLine(kWholeNumberLine).arg(caption ? caption->text() : QString()), TMsgKind::Information, mbOK,
             this);
  if (box) box->setFocus();
  return std::nullopt;
}

void TLabelForm::RunLabels(const TLabelGeometry& geometry, const std::function<void(TReport&)>& action) {
  // The buttons are disabled before the guard exists. The guard's destructor restores them whether
  // the report is built, run or throws.
  EnableButtons(false);
  struct TButtonsBack {
    TLabelForm* form;
    ~TButtonsBack() { form->EnableButtons(true); }
  } back{this};
  TLabelReport labels(*PartyData()->Db(), profile_, Boxes(), geometry, Selection());
  labels.Report().SetTitle(windowTitle());  // in the session's language
  action(labels.Report());
}

void TLabelForm::Button1Click() {
  const std::optional<TLabelGeometry> geometry = CheckedGeometry();
  if (!geometry) return;
  // Without a "PrintDialog" box no dialog is asked for.
  const auto* dialog = findChild<QCheckBox*>(QStringLiteral("PrintDialog"));
  PrintChosenReport([&](const auto& action) { RunLabels(*geometry, action); }, dialog && dialog->isChecked(), this);
}

void TLabelForm::Button2Click() {
  const std::optional<TLabelGeometry> geometry = CheckedGeometry();
  if (!geometry) return;
  PreviewChosenReport([&](const auto& action) { RunLabels(*geometry, action); }, this);
}

void TLabelForm::ExportButtonClick() {
  const std::optional<TLabelGeometry> geometry = CheckedGeometry();
  if (!geometry) return;
  // The module closes only when the export wrote a file.
  if (ExportLabels([&](const auto& action) { RunLabels(*geometry, action); })) Exit_btnClick();
}

void TLabelForm::SpeedButton1Click() { PrintFormImage(this); }

void TLabelForm::ExitClick() {
  const auto* save = findChild<QCheckBox*>(QStringLiteral("chkSave"));
  if (save && save->isChecked()) {
    // Any other database error, or a locked table when the profile is not quiet, propagates out of
    // ExitClick and the module does not close here.
    try {
      TLockWait wait;
      WriteLabelLayout(*LayoutData()->Db(), profile_, Boxes(), wait);
    } catch (const EDBEngineError& e) {
      // Held by another station: the module closes without saving, the
      // error form first unless the ledger closes quietly.
      if (e.LastCode() != kDbTableLocked || !profile_.QuietWhenLayoutHeld) throw;
    }
  }
  // This is reached when nothing was saved, when the save succeeded, or when a held table was
  // passed over quietly.
  Exit_btnClick();
}
