/*
 * Wires the payables undo form to its data module. ModuleSetup gives the data module the type
 * names from the message file, binds the four grids to its sources, runs its Setup, and connects
 * the buttons, the Delete key and both tab controls. An undo goes through Button1Click, which asks
 * for confirmation, calls UndoCurrent and turns a refusal into one of the message lines. A tab
 * change reselects the supplier's currency, resets the grids, relinks the journal lines and then
 * focuses the grid of the page now shown.
 */
#include "payables/payundo/payundo_frm.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>

#include "payables/payundo/custrevert_qrfrm.h"
#include "payables/payundo/payundo_dm.h"
#include "runtime/forms/db_grid.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/retry_notice.h"
#include "runtime/link/linku.h"
#include "runtime/report/report_preview.h"
#include "runtime/settings/regional.h"
#include "ui_payundo_frm.h"

extern Tpayundo_dm* payundo_dm;
extern Tcustrevert_qrfrm* custrevert_qrfrm;

namespace {

// No handler of its own (errors show in the standard box and the module
// stays open), no Enter navigation, no quick link.
TMainFormConfig UndoConfig() {
  TMainFormConfig c;
  c.moduleCode = QStringLiteral("payundo");
  c.helpContext = 325;
  c.handler = TModuleHandler::None;
  c.navigation = false;
  c.openThroughOpenTable = false;
  c.quickLinkButton.clear();
  return c;
}

// Message lines of languages/payundo.lang: 0 to 4 the transaction types,
// then:
enum TLine { kConfirm = 5, kRefused = 6, kSharedEntry = 7, kPeriodOutside = 8 };

}  // namespace

Tpayundo_frm::Tpayundo_frm() : TModuleMainForm(UndoConfig()), ui(std::make_unique<Ui::payundo_frm>()) {
  ui->setupUi(this);
}

Tpayundo_frm::~Tpayundo_frm() = default;

QList<TModuleData*> Tpayundo_frm::DataModules() { return {payundo_dm}; }

QList<QWidget*> Tpayundo_frm::OtherFormsToTranslate() { return {custrevert_qrfrm}; }

void Tpayundo_frm::ModuleSetup() {
  Tpayundo_dm& dm = *payundo_dm;
  QStringList types;
  for (int line = 0; line <= 4; ++line) types << MessageLine(line);
  dm.SetTypeNames(types);
  ui->DBGrid1->SetDataSource(dm.Suppliers);
  ui->DBGrid2->SetDataSource(dm.Statement);
  ui->DBGrid3->SetDataSource(dm.Undone);
  ui->DBGrid4->SetDataSource(dm.Distribution);
  for (THollenbyDBGrid* g : {ui->DBGrid1, ui->DBGrid2, ui->DBGrid3, ui->DBGrid4}) g->SetReadOnly(true);
  dm.Setup();
  // Del with no modifier on the statement grid acts as the undo button. Returning true marks the
  // key as handled; any other key, Shift+Del included, returns false.
  ui->DBGrid2->SetKeyHook([this](QKeyEvent* e) {
    if (e->key() != Qt::Key_Delete || e->modifiers() != Qt::NoModifier) return false;
    Button1Click();
    return true;
  });
  connect(ui->Button1, &QPushButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
  connect(ui->Button3, &QPushButton::clicked, this, GuardedSlot([this] { Button3Click(); }));
  connect(ui->PageControl1, &QTabWidget::currentChanged, this, GuardedSlot([this] { PageControl1Change(); }));
  connect(ui->PageControl2, &QTabWidget::currentChanged, this, GuardedSlot([this] { PageControl2Change(); }));
  ui->DBGrid1->setFocus();
}

void Tpayundo_frm::Button1Click() {
  TUndoRow row;
  if (!payundo_dm->CurrentTransaction(&row)) return;
  // Any answer but Yes leaves the row untouched.
  if (MessageDlg(MessageLine(kConfirm), TMsgKind::Warning, mbYes | mbNo, this) != mbYes) return;
  // The date is formatted before the undo so that the generic refusal text in the catch below can
  // use the row as it was selected.
  const QString date = DateText(row.Date, FormatSettings().ShortDateFormat);
  try {
    TLockWait wait;
    payundo_dm->UndoCurrent(wait);
  } catch (const EUndoRefused& e) {
    // SharedEntry and PeriodOutside name the entry's reference and date from the check; any other
    // refusal is reported with the selected row's invoice, reference and date.
    const TUndoCheck& c = e.Check;
    QString text;
    switch (c.Refusal) {
      case TUndoRefusal::SharedEntry:
        text = MessageLine(kSharedEntry).arg(c.Reference, DateText(c.Date, FormatSettings().ShortDateFormat));
        break;
      case TUndoRefusal::PeriodOutside:
        text = MessageLine(kPeriodOutside).arg(c.Reference, DateText(c.Date, FormatSettings().ShortDateFormat));
        break;
      default: text = MessageLine(kRefused).arg(row.Invoice, row.Ref, date); break;
    }
    MessageDlg(text, TMsgKind::Information, mbOK, this);
  }
  ui->DBGrid2->setFocus();
}

void Tpayundo_frm::Button3Click() {
  // Code and name are read once, before the preview, and are empty when no supplier is current.
  const QString code = payundo_dm->HasSupplier() ? payundo_dm->Sup->FieldByName(QStringLiteral("Sup_code")).AsString() : QString();
  const QString name = payundo_dm->HasSupplier() ? payundo_dm->Sup->FieldByName(QStringLiteral("Sup_name")).AsString() : QString();
  custrevert_qrfrm->SetHeader(LinkSection.CompanyName, LinkSection.UserDisplayName);
  // The [&] capture relies on PreviewChosenReport running the report before it returns.
  PreviewChosenReport(
      [&](const auto& action) {
        custrevert_qrfrm->Run(*payundo_dm->Db(), code, name,
                              [](const QString& type) { return payundo_dm->TypeName(type); }, action);
      },
      this);
}

void Tpayundo_frm::PageControl1Change() {
  // The amounts shown again in the supplier's currency (the grids keep the
  // texts of the rows they read).
  payundo_dm->SelectSupplierCurrency();
  for (TDataSource* s : {payundo_dm->Statement, payundo_dm->Undone, payundo_dm->Distribution})
    s->DataChanged(TDataChange::Reset);
  // If the sub-page was not already 0, setCurrentIndex fires PageControl2Change, which links the
  // lines too. The explicit call covers a sub-page that already stood at 0.
  if (static_cast<TPayundoPage>(ui->PageControl1->currentIndex()) == TPayundoPage::Undone) {
    ui->PageControl2->setCurrentIndex(0);
    payundo_dm->LinkDistribution();
  }
  FocusPageGrid();
}

void Tpayundo_frm::PageControl2Change() {
  payundo_dm->LinkDistribution();
  FocusPageGrid();
}

// The tab index is cast to TPayundoPage, so the tabs must stay in the enum's order. On the undone
// page, sub-page 0 holds the undone rows and any other sub-page holds the journal lines.
void Tpayundo_frm::FocusPageGrid() {
  switch (static_cast<TPayundoPage>(ui->PageControl1->currentIndex())) {
    case TPayundoPage::Suppliers: ui->DBGrid1->setFocus(); break;
    case TPayundoPage::Statement: ui->DBGrid2->setFocus(); break;
    case TPayundoPage::Undone: (ui->PageControl2->currentIndex() == 0 ? ui->DBGrid3 : ui->DBGrid4)->setFocus(); break;
  }
}
