// The automatic purchase orders plug-in `autobuy`: one order for each
// chosen supplier whose products in a store have fallen below a target,
// written in one run, listed in a preview, and the module closed.

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

#include "purchasing/autobuy/autobuy_dm.h"
#include "purchasing/autobuy/autobuy_frm.h"
#include "purchasing/autobuy/autobuy_qrfrm.h"
#include "runtime/db/query.h"
#include "runtime/forms/db_controls.h"
#include "runtime/forms/db_grid.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/print_form.h"
#include "runtime/forms/retry_notice.h"
#include "runtime/lang/language_db.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/report/report_preview.h"
#include "runtime/settings/regional.h"
#include "ui_autobuy_frm.h"

Tautobuy_dm* autobuy_dm = nullptr;
// The same data module class, opened at the data root by the entry below. The order run receives
// both databases.
Tautobuy_dm* autobuy_root_dm = nullptr;
Tautobuy_frm* autobuy_frm = nullptr;
Tautobuy_qrfrm* autobuy_qrfrm = nullptr;

namespace {

// Converts a Latin-1 literal; it is used for field names, SQL and library names.
QString S(const char* s) { return QString::fromLatin1(s); }

// The message lines of autobuy.lang.
enum {
  // These values are line positions passed to MessageLine. A nonzero result of ChooseSupplier is
  // passed to MessageLine as it is.
  kNoStore = 0,          // the store does not exist
  kRunEnded = 1,         // the orders are written
  kNoSupplier = 2,       // the supplier does not exist
  kInvalidDate = 3,      // "Date" is not a date
  kSupplierChosen = 4,   // the supplier is already in the list
  kChooseSupplier = 5,   // Accept without a supplier
  kHeldElsewhere = 6,    // another workstation holds the work tables
  kNoHistoryYear = 7,    // "History": no year listed
  kNoHistoryTable = 8,   // "History": the year's table is missing (%1 the year)
  kPeriodOutOfRange = 9, // "History": the period is not 1 to 12 (%1)
  kNotWritten = 10,      // the run failed and wrote nothing (%1 why)
};

// The Enter key stops on the masked edits and on the radio groups' checked
// buttons.
bool IsAutobuyStop(const QWidget* w) {
  // Any line edit stops the Enter key. Among radio buttons only the checked one stops it, so Enter
  // lands once on each group.
  const auto* radio = qobject_cast<const QRadioButton*>(w);
  return qobject_cast<const QLineEdit*>(w) != nullptr || (radio && radio->isChecked());
}

// The session's short date format converted to Qt's form. It writes today into DateEdit and parses
// it back in Choice, so the two always agree.
QString SessionDateFormat() { return QtDateFormat(FormatSettings().ShortDateFormat); }

// Whether `w` is the supplier grid or inside it (its cell editors): the
// Enter key does nothing there.
bool InGrid(const QWidget* w) {
  // Walks up the parent chain, so a cell editor inside the grid also counts as the grid.
  for (; w; w = w->parentWidget())
    if (qobject_cast<const THollenbyDBGrid*>(w)) return true;
  return false;
}

// The grid's columns.
constexpr int kCodeColumn = 0, kDiscountColumn = 2;

}  // namespace

// The Enter key moves focus only outside the grid and stops at the controls IsAutobuyStop accepts.
const TMainFormConfig kAutobuyConfig{.moduleCode = QStringLiteral("autobuy"),
                                     .helpContext = 612,
                                     .handler = TModuleHandler::QuickLinkOnly,
                                     .editType = IsAutobuyStop,
                                     .navigateWhen = [] { return !InGrid(QApplication::focusWidget()); }};

Tautobuy_dm::Tautobuy_dm(QObject* owner, TDataFolder folder) : TModuleData(owner, folder) {}
Tautobuy_dm::~Tautobuy_dm() = default;

Tautobuy_frm::Tautobuy_frm() : TModuleMainForm(kAutobuyConfig), ui(std::make_unique<Ui::autobuy_frm>()) {
  ui->setupUi(this);
  ui->Store->PickFrom(ui->StoreList_btn);
  // The edit is hidden but still carries the run date: ModuleSetup writes today into it and Choice
  // reads it back.
  ui->DateEdit->setVisible(false);
  // Exit empties the list; leaving the module otherwise keeps it.
  connect(ui->Exit_btn, &QAbstractButton::pressed, this, [this] { leavingByExit_ = true; });
  connect(ui->Accept_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { AcceptClick(); }));
  connect(ui->PrintScreen_btn, &QAbstractButton::clicked, this, GuardedSlot([this] { PrintFormImage(this); }));
  // The filter watches the store edit losing focus; eventFilter then checks the store through
  // StoreExit.
  ui->Store->installEventFilter(this);
}

Tautobuy_frm::~Tautobuy_frm() = default;

QList<TModuleData*> Tautobuy_frm::DataModules() { return {autobuy_dm, autobuy_root_dm}; }

QList<QWidget*> Tautobuy_frm::OtherFormsToTranslate() { return {autobuy_qrfrm}; }

void Tautobuy_frm::ModuleSetup() {
  ui->DateEdit->setText(QDate::currentDate().toString(SessionDateFormat()));
  // The work tables are held for this session. If another workstation holds them, setup stops
  // before the grid is bound, leaving `work_` null.
  work_ = std::make_unique<TAutoOrderWork>(*autobuy_dm->Db());
  if (!work_->Acquire()) {
    work_.reset();
    MessageDlg(MessageLine(kHeldElsewhere), TMsgKind::Information, mbOK, this);
    // The exit is queued so that it runs after ModuleSetup has returned.
    QMetaObject::invokeMethod(this, [this] { Exit_btnClick(); }, Qt::QueuedConnection);
    return;
  }
  BindGrid();
  // The first store, selected.
  Query stores(*autobuy_dm->Db(), S("SELECT MIN(ivmag_store_number) AS store FROM ivmag"));
  stores.Open();
  if (!stores.IsNull(S("store"))) ui->Store->setText(QString::number(stores.AsInteger(S("store"))));
  ui->Store->setFocus();
  ui->Store->selectAll();
  // Focus changes are watched application-wide so GridFocusLeft can see focus leaving the grid.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) { GridFocusLeft(old, now); });
}

void Tautobuy_frm::BindGrid() {
  // The data source is bound to the work supplier table, so it must be detached before `work_` is
  // released (see FreeModuleObjects).
  suppliers_ = new TDataSource(this, &work_->Suppliers());
  new TDateField(suppliers_, S("DateRequired"));
  new TDateField(suppliers_, S("DatePromised"));
  SetDateFieldMasks(suppliers_, FormatSettings().ShortDateFormat);
  THollenbyDBGrid* grid = ui->DBGrid1;
  grid->SetDataSource(suppliers_);
  grid->SetReadOnly(false);
  grid->SetReadOnlyColumns({S("Sup_name")});
  grid->SetEllipsisColumns({S("Sup_code")});
  grid->SetUpperCaseColumns({S("Sup_code")});
  grid->setColumnHidden(3, true);  // Phone
  // Returning true swallows the key. Escape is always swallowed before the grid handles it. F2
  // opens the picker only in the code column or to its left.
  grid->SetKeyHook([this, grid](QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) return true;  // swallowed
    if (e->key() == Qt::Key_F2 && grid->CurrentColumn() <= kCodeColumn) {
      Guarded([this] { PickSupplier(); });
      return true;
    }
    return false;
  });
  connect(grid, &THollenbyDBGrid::EditButtonClick, this, GuardedSlot([this] { PickSupplier(); }));
  connect(grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& at) {
    if (at.column() == kCodeColumn) Guarded([this] { PickSupplier(); });
  });
  // The discount of a row without a code sends the focus back to the code.
  connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this, grid](const QModelIndex& now, const QModelIndex&) {
            // Reaching the discount column on a row with no code queues a move back to the code
            // column, so the move runs after the current selection change has finished.
            if (now.column() != kDiscountColumn || !work_) return;
            if (!work_->Suppliers().FieldByName(S("Sup_code")).AsString().isEmpty()) return;
            QMetaObject::invokeMethod(
                this, [grid, now] { grid->setCurrentIndex(now.siblingAtColumn(kCodeColumn)); }, Qt::QueuedConnection);
          });

  TDataSetEvents& ev = suppliers_->Events();
  // `rowCode_` holds the code the row had when it was reached, and is empty for a row being
  // inserted. OnValidate compares against it and passes it to ChooseSupplier as the code being
  // replaced.
  ev.AfterScroll = [this] {
    const Table& t = work_->Suppliers();
    rowCode_ = t.State() == dsInsert ? QString() : work_->Suppliers().FieldByName(S("Sup_code")).AsString();
  };
  ev.AfterInsert = [this] { rowCode_.clear(); };
  // After a cancel, the row's stored code is back in place, so it becomes the code to compare with
  // again.
  ev.AfterCancel = [this] { rowCode_ = work_->Suppliers().FieldByName(S("Sup_code")).AsString(); };
  ev.BeforeDelete = [this] {
    // Throwing EAbandon when the user declines cancels the deletion. If the user confirms, the
    // work tables forget the supplier before its row goes.
    if (MessageDlg(RuntimeMessageLine(S("DBNavigator"), S("NavigatorStrings"), 0), TMsgKind::Confirmation,
                   mbOK | mbCancel, this) != mbOK)
      throw EAbandon();
    work_->Forget(work_->Suppliers().FieldByName(S("Sup_code")).AsString());
  };
  // An empty or unchanged code does nothing. Otherwise ChooseSupplier decides, using today's date:
  // 0 accepts the code and records it as the row's code. Any other value is shown as a message
  // line, the value is refused by throwing EAbandon, and a queued RestartRow replaces the row once
  // the edit has unwound.
  suppliers_->Binding(S("Sup_code"))->OnValidate = [this](TField& f) {
    const QString code = f.AsString();
    if (code.isEmpty() || code == rowCode_) return;
    const int said = work_->ChooseSupplier(code, rowCode_, QDate::currentDate());
    if (said == 0) {
      rowCode_ = code;
      return;
    }
    MessageDlg(MessageLine(said), TMsgKind::Information, mbOK, this);
    QMetaObject::invokeMethod(this, [this] { Guarded([this] { RestartRow(); }); }, Qt::QueuedConnection);
    throw EAbandon();
  };
}

// Drops any half-typed row, opens a new one and puts the focus in its code cell; there is nothing
// to do once the data source is gone.
void Tautobuy_frm::RestartRow() {
  if (!suppliers_) return;
  if (suppliers_->State() == dsEdit || suppliers_->State() == dsInsert) suppliers_->Cancel();
  suppliers_->Insert();
  ui->DBGrid1->setFocus();
  const QModelIndex at = ui->DBGrid1->currentIndex();
  if (at.isValid()) ui->DBGrid1->setCurrentIndex(at.siblingAtColumn(kCodeColumn));
}

// Ignored while a run is in progress. A cancelled pick changes nothing. In browse state an empty
// list gets a new row; otherwise the current row is edited, so its code is replaced. The row is
// posted only if it ends up with a code.
void Tautobuy_frm::PickSupplier() {
  if (!suppliers_ || running_) return;
  const QString code = TLookupEdit::Lookup(S("vendpick"), S("PickSupplierCode"));
  if (code.isEmpty()) return;
  Table& t = work_->Suppliers();
  if (t.State() == dsBrowse) {
    if (t.IsEmpty()) suppliers_->Insert();
    else suppliers_->Edit();
  }
  suppliers_->Binding(S("Sup_code"))->Assign(code);
  if (suppliers_->State() != dsBrowse && !t.FieldByName(S("Sup_code")).AsString().isEmpty()) suppliers_->Post();
  suppliers_->Refresh();
}

void Tautobuy_frm::GridFocusLeft(QWidget* old, QWidget* now) {
  // Acts only when focus moves from inside the grid to another widget of this window. The post or
  // cancel is queued so the grid finishes its own focus handling first.
  if (!suppliers_ || !old || !now || now->window() != this || !InGrid(old) || InGrid(now)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!suppliers_) return;
        if (suppliers_->State() != dsEdit && suppliers_->State() != dsInsert) return;
        try {
          // A pending row without a code is dropped and one with a code is posted. Errors of type
          // Exception from that step are not reported here.
          if (work_->Suppliers().FieldByName(S("Sup_code")).AsString().isEmpty()) suppliers_->Cancel();
          else suppliers_->Post();
        } catch (const Exception&) {
        }
      },
      Qt::QueuedConnection);
}

bool Tautobuy_frm::eventFilter(QObject* watched, QEvent* event) {
  // The store is not checked during a run, while StoreExit's own message holds the focus
  // (`checking_`), without work tables, or before activation. Focus lost to a window switch or a
  // popup, or moved to Exit, Help or the store list, does not trigger the check either.
  if (watched == ui->Store && event->type() == QEvent::FocusOut && !running_ && !checking_ && work_ && Activated()) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    const QWidget* next = QApplication::focusWidget();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && next != ui->Exit_btn &&
        next != ui->Help_btn && next != ui->StoreList_btn)
      Guarded([this] { StoreExit(); });
  }
  return TModuleMainForm::eventFilter(watched, event);
}

void Tautobuy_frm::StoreExit() {
  bool ok = false;
  // Text that is not a number is checked as store 0. For example, "12a" fails toInt and queries
  // store 0.
  const int store = ui->Store->text().trimmed().toInt(&ok);
  Query q(*autobuy_dm->Db(), S("SELECT COUNT(*) AS n FROM ivmag WHERE ivmag_store_number = :store"));
  q.SetParam(S("store"), ok ? store : 0);
  q.Open();
  if (q.AsInteger(S("n")) > 0) return;
  // `checking_` stays set while the message box takes the focus, so that focus loss does not run
  // this check again; the scope guard clears it on every return.
  checking_ = true;
  const auto done = qScopeGuard([this] { checking_ = false; });
  MessageDlg(MessageLine(kNoStore), TMsgKind::Information, mbOK, this);
  QMetaObject::invokeMethod(this, [this] { ui->Store->setFocus(); }, Qt::QueuedConnection);
}

// When neither of the other radio buttons is checked, the target falls back to Minimum and the
// cost to Standard. The date may come out invalid; AcceptClick checks it.
TAutoOrderChoice Tautobuy_frm::Choice() const {
  TAutoOrderChoice c;
  c.Store = ui->Store->text().trimmed().toInt();
  c.Date = QDate::fromString(ui->DateEdit->text().trimmed(), SessionDateFormat());
  c.Today = QDate::currentDate();
  c.Target = ui->ToMaximum->isChecked()   ? TProposalTarget::Maximum
             : ui->ToHistory->isChecked() ? TProposalTarget::History
                                          : TProposalTarget::Minimum;
  c.Cost = ui->LastCost->isChecked()      ? TProposalCost::Last
           : ui->AverageCost->isChecked() ? TProposalCost::Average
                                          : TProposalCost::Standard;
  c.CompanyCode = LinkSection.CompanyCode;
  return c;
}

void Tautobuy_frm::ShowRefusal(const EAutoOrderRefused& e) {
  switch (e.Reason()) {
    case EAutoOrderRefused::TReason::NoHistoryYear:
      MessageDlg(MessageLine(kNoHistoryYear), TMsgKind::Information, mbOK, this);
      break;
    case EAutoOrderRefused::TReason::NoHistoryTable:
      // Only the missing-table and out-of-range refusals put the refusal's detail into the
      // message's %1.
      MessageDlg(MessageLine(kNoHistoryTable).arg(e.Detail()), TMsgKind::Information, mbOK, this);
      break;
    case EAutoOrderRefused::TReason::PeriodOutOfRange:
      MessageDlg(MessageLine(kPeriodOutOfRange).arg(e.Detail()), TMsgKind::Information, mbOK, this);
      break;
  }
}

void Tautobuy_frm::AcceptClick() {
  // Nothing happens without work tables or during a run.
  if (!work_ || running_) return;
  // The row being typed counts once it is posted.
  if (suppliers_->State() == dsEdit || suppliers_->State() == dsInsert) {
    if (work_->Suppliers().FieldByName(S("Sup_code")).AsString().isEmpty()) suppliers_->Cancel();
    else suppliers_->Post();
  }
  // Without any chosen supplier, nothing runs and the focus goes back to the grid.
  if (work_->ChosenCodes().isEmpty()) {
    MessageDlg(MessageLine(kChooseSupplier), TMsgKind::Information, mbOK, this);
    ui->DBGrid1->setFocus();
    return;
  }
  const TAutoOrderChoice choice = Choice();
  if (!choice.Date.isValid()) {
    MessageDlg(MessageLine(kInvalidDate), TMsgKind::Information, mbOK, this);
    return;
  }
  // `running_` and the disabled buttons block a second run and the picker while this one runs. The
  // scope guard undoes both on every return, including the error returns below.
  running_ = true;
  EnableButtons(false);
  ui->Accept_btn->setEnabled(false);
  const auto enable = qScopeGuard([this] {
    running_ = false;
    EnableButtons(true);
    ui->Accept_btn->setEnabled(true);
  });
  TLockWait wait;
  TAutoOrderRun run(*autobuy_dm->Db(), *autobuy_root_dm->Db());
  try {
    run.Run(choice, wait, [this](int done, int total) {
      // The range is set again on each call because each call brings the total. The repaint makes
      // the bar update during the synchronous run.
      ui->ProgressBar1->setRange(0, total);
      ui->ProgressBar1->setValue(done);
      ui->ProgressBar1->repaint();
    });
  } catch (const EAutoOrderRefused& e) {
    ShowRefusal(e);
    return;
  } catch (const EAbandon&) {
    return;  // the lock notice's Cancel: nothing written
  } catch (const std::exception& e) {
    // Any other failure is reported with its text, and the list and module stay open.
    MessageDlg(MessageLine(kNotWritten).arg(QString::fromUtf8(e.what())), TMsgKind::Error, mbOK, this);
    return;
  }
  // Written: the list previewed, the end said, the work tables emptied and
  // the module closed, whatever the preview does.
  try {
    autobuy_qrfrm->SetHeader(LinkSection.CompanyName, LinkSection.UserDisplayName);
    autobuy_qrfrm->Run(*autobuy_dm->Db(), choice.Date,
                       [this](TReport& r) { PreviewReport(r, LinkSection.PrinterIndex.toInt(), this); });
  } catch (const std::exception& e) {
    // A failed preview is only logged, so the end message, the emptying and the exit still follow.
    qWarning("The list of automatic orders was not shown: %s", e.what());
  }
  MessageDlg(MessageLine(kRunEnded), TMsgKind::Information, mbOK, this);
  work_->EmptyAll();
  // The flag makes FreeModuleObjects empty the supplier list as well.
  leavingByExit_ = true;
  Exit_btnClick();
}

void Tautobuy_frm::FreeModuleObjects() {
  // The supplier list is emptied only when leaving through Exit or after a run; otherwise it is
  // kept in the work tables. A failure to empty it is only logged.
  if (work_ && leavingByExit_) {
    try {
      work_->EmptySuppliers();
    } catch (const std::exception& e) {
      qWarning("The list of suppliers was not emptied: %s", e.what());
    }
  }
  if (suppliers_) {
    // The data source is detached before `work_` is released because it points at the work
    // supplier table.
    suppliers_->SetDataSet(nullptr);
    suppliers_ = nullptr;
  }
  work_.reset();
}

HOLLENBY_PLUGIN_ENTRY(link) {
  // The data-root module is created on demand as a global owned by the application, rather than by
  // the form.
  auto atRoot = [] { return new Tautobuy_dm(QCoreApplication::instance(), TDataFolder::DataRoot); };
  return RunPlugin(link, {.dataModules = {DataModule(autobuy_dm), ModuleGlobal<Tautobuy_dm>(autobuy_root_dm, atRoot)},
                          .forms = {Form(autobuy_frm), Form(autobuy_qrfrm)},
                          .handler = EntryHandlerOf(kAutobuyConfig.handler),
                          .maskEditDateMasks = true});
}
