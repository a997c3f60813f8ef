// The end-of-month procedure plug-in `monthclose`.

#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

#include "receivables/monthclose/monthclose_dm.h"
#include "receivables/monthclose/monthclose_frm.h"
#include "runtime/forms/data_source.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/print_form.h"
#include "runtime/forms/retry_notice.h"
#include "runtime/link/linku.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/link/plugin_loader.h"
#include "runtime/settings/regional.h"
#include "ui_monthclose_frm.h"

// The module's data module and main form, handed to RunPlugin at the end of this file. The form
// reaches the tables only through monthclose_dm, so it must be set before ModuleSetup or
// Button1Click runs.
Tmonthclose_dm* monthclose_dm = nullptr;
Tmonthclose_frm* monthclose_frm = nullptr;

namespace {

// Its handler is left at the default, and that same handler is the one the plug-in entry passes to
// RunPlugin.
const TMainFormConfig kConfig{.moduleCode = QStringLiteral("monthclose"), .helpContext = 211, .quickLinkButton = QString()};

// The message lines of monthclose.lang.
constexpr int kInvalidDate = 0;
constexpr int kProceedQuestion = 1;  // %1 the date, %2 and %3 the period before and after
constexpr int kDone = 2;             // %1 invoices and %2 rows purged, %3 the period now

// The session's short date format converted to a Qt pattern. TypedDate and SetDate both use it, so
// a date written by SetDate reads back through TypedDate.
QString SessionDateFormat() { return QtDateFormat(FormatSettings().ShortDateFormat); }

}  // namespace

Tmonthclose_dm::Tmonthclose_dm(QObject* owner) : TModuleData(owner) { setObjectName(QStringLiteral("monthclose_dm")); }
Tmonthclose_dm::~Tmonthclose_dm() = default;

// Table1 must be the control record, because AtYearEnd and Periods read it through that field. The
// order of the AddTable calls fixes which member holds which table.
void Tmonthclose_dm::CreateTables() {
  Table1 = AddTable(QStringLiteral("ctrl"));
  Table2 = AddTable(QStringLiteral("cli"));
  Table3 = AddTable(QStringLiteral("car"));
  Table4 = AddTable(QStringLiteral("carh"));
  slsm_table = AddTable(QStringLiteral("slsm"));
}

// True only when ctrl has a row and its period equals its number of periods, for example period 12
// of 12. An empty ctrl counts as not at year end.
bool Tmonthclose_dm::AtYearEnd() {
  Table1->First();
  return !Table1->Eof() && Table1->FieldByName(QStringLiteral("Ctrl_ar_period")).AsInteger() ==
                               Table1->FieldByName(QStringLiteral("Ctrl_periods")).AsInteger();
}

// The refresh comes first so that a change written since the table was opened is seen. An empty
// ctrl gives default-constructed periods, and the proceed question then shows those.
TMonthClosePeriods Tmonthclose_dm::Periods() {
  Table1->Refresh();
  Table1->First();
  return Table1->Eof() ? TMonthClosePeriods{} : MonthClosePeriods(*Table1);
}

// Builds the ledger's month close on this module's database at each call. `progress` receives step
// numbers, which the form's bar shows out of TMonthClose::kSteps.
TMonthCloseResult Tmonthclose_dm::Run(const QDate& endOfMonth, TRetryWait& wait, const TMonthClose::TProgress& progress) {
  return TMonthClose(*Db()).Run(endOfMonth, wait, progress);
}

// Memo2, the year-end notice, stays hidden until ModuleSetup decides. The bar's range 0 to kSteps
// matches the step numbers the run reports.
Tmonthclose_frm::Tmonthclose_frm() : TModuleMainForm(kConfig), ui(std::make_unique<Ui::monthclose_frm>()) {
  ui->setupUi(this);
  ui->Memo2->setVisible(false);
  ui->ProgressBar1->setRange(0, TMonthClose::kSteps);
  ui->ProgressBar1->setValue(0);
  connect(ui->Button1, &QPushButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
  connect(ui->PrintScreen_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { PrintFormImage(this); }));
}

Tmonthclose_frm::~Tmonthclose_frm() = default;

QList<TModuleData*> Tmonthclose_frm::DataModules() { return {monthclose_dm}; }

// Exactly one of the two memos is shown: Memo2 at year end, Memo1 otherwise. The date field starts
// at today, in the session's format.
void Tmonthclose_frm::ModuleSetup() {
  const bool yearEnd = monthclose_dm->AtYearEnd();
  ui->Memo1->setVisible(!yearEnd);
  ui->Memo2->setVisible(yearEnd);
  ui->Button1->setVisible(true);
  SetDate(QDate::currentDate());
  ui->date_field->setFocus();
}

// Returns an invalid QDate when the trimmed text does not match the session's format exactly.
QDate Tmonthclose_frm::TypedDate() const { return QDate::fromString(ui->date_field->text().trimmed(), SessionDateFormat()); }

void Tmonthclose_frm::SetDate(const QDate& date) { ui->date_field->setText(date.toString(SessionDateFormat())); }

// A focus-out of the date field is checked only when no run is on, date_fieldExit's own dialog is
// not up, and the focus did not leave for another window or a popup. The event always still goes
// to the base filter.
bool Tmonthclose_frm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->date_field && event->type() == QEvent::FocusOut && !running_ && !exiting_ && Activated()) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) Guarded([this] { date_fieldExit(); });
  }
  return TModuleMainForm::eventFilter(watched, event);
}

// The scope guard keeps exiting_ true while the dialog is up, and resets it even if MessageDlg
// throws. Without it, the focus-out the dialog causes would re-enter here.
void Tmonthclose_frm::date_fieldExit() {
  if (TypedDate().isValid()) return;
  exiting_ = true;
  const auto done = qScopeGuard([this] { exiting_ = false; });
  MessageDlg(MessageLine(kInvalidDate), TMsgKind::Information);
  SetDate(QDate::currentDate());
  // Back into the field once the focus change under way has ended.
  QMetaObject::invokeMethod(this, [this] { ui->date_field->setFocus(); }, Qt::QueuedConnection);
}

void Tmonthclose_frm::Button1Click() {
  // One question before anything is written.
  const TMonthClosePeriods periods = monthclose_dm->Periods();
  // The question shows the text as typed, with the periods before and after. Answering No leaves
  // everything untouched.
  const QString question = MessageLine(kProceedQuestion)
                               .arg(ui->date_field->text().trimmed())
                               .arg(periods.Before)
                               .arg(periods.After);
  if (MessageDlg(question, TMsgKind::Confirmation, mbYes | mbNo) != mbYes) return;
  // While the run goes, running_ and the disabled buttons block the date check and a second run.
  // The guard restores both even when Run throws.
  running_ = true;
  EnableButtons(false);
  const auto enable = qScopeGuard([this] {
    running_ = false;
    EnableButtons(true);
  });
  ui->ProgressBar1->setValue(0);
  TLockWait wait;
  // repaint() draws the bar at once, since no events are handled until Run returns.
  const TMonthCloseResult result = monthclose_dm->Run(TypedDate(), wait, [this](int step) {
    ui->ProgressBar1->setValue(step);
    ui->ProgressBar1->repaint();
  });
  MessageDlg(MessageLine(kDone).arg(result.PurgedInvoices).arg(result.PurgedRows).arg(result.PeriodAfter),
             TMsgKind::Information);
  // Done: the tables closed, the completion dialog once, the form closed.
  monthclose_dm->Disconnect();
  CallOutsideInt(QStringLiteral("donebox"), "Finished_Dialog", LinkSection);
  Exit_btnClick();
}

// Both globals are registered with RunPlugin, and date masks are switched on.
HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(monthclose_dm)},
                          .forms = {Form(monthclose_frm)},
                          .handler = EntryHandlerOf(kConfig.handler),
                          .maskEditDateMasks = true});
}
