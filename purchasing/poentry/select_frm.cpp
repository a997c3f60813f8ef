/*
 * Runs the product-proposal dialog. Each button and the F2 key of the line code go through the
 * guard given at construction. Ok checks the line code with LineCodeValid, then calls Select with
 * the current Choice and a callback that drives the progress bar. Leaving the line code re-checks
 * it, except when the focus moves to a button or away from the window. done clears the line code
 * at every close.
 */
#include "purchasing/poentry/select_frm.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include "runtime/forms/dialogs.h"
#include "runtime/forms/lookup_edit.h"
#include "ui_select_frm.h"

TSelect_frm::TSelect_frm(QWidget* parent, TGuard guard)
    : QDialog(parent), ui(std::make_unique<Ui::select_frm>()), guard_(std::move(guard)) {
  ui->setupUi(this);
  ui->Edit1->installEventFilter(this);
  connect(ui->Button1, &QPushButton::clicked, this, [this] { guard_([this] { OkClick(); }); });
  connect(ui->Button2, &QPushButton::clicked, this, [this] { guard_([this] { CancelClick(); }); });
  connect(ui->Button3, &QPushButton::clicked, this, [this] { guard_([this] { ListClick(); }); });
}

TSelect_frm::~TSelect_frm() = default;

TProposalChoice TSelect_frm::Choice() const {
  return {ui->Edit1->text().trimmed(), ui->UseMax->isChecked() ? TProposalTarget::Maximum : TProposalTarget::Minimum,
          ui->LastCost->isChecked() ? TProposalCost::Last : TProposalCost::Standard};
}

bool TSelect_frm::CheckLineCode() {
  // With no LineCodeValid set, every code passes; otherwise the trimmed text is judged, so an
  // empty code passes only if the validator accepts it.
  if (!LineCodeValid || LineCodeValid(ui->Edit1->text().trimmed())) return true;
  // The message box takes the focus, which sends a FocusOut to the line code; checking_ keeps
  // eventFilter from checking a second time and showing the message twice.
  checking_ = true;
  MessageDlg(InvalidLineCodeText, TMsgKind::Information, mbOK, this);
  checking_ = false;
  // Once the focus change under way has ended.
  QTimer::singleShot(0, ui->Edit1, [edit = ui->Edit1] { edit->setFocus(Qt::OtherFocusReason); });
  return false;
}

void TSelect_frm::OkClick() {
  if (!CheckLineCode()) return;
  for (QPushButton* b : {ui->Button1, ui->Button2, ui->Button3}) b->setEnabled(false);
  const auto enable = [this] {
    for (QPushButton* b : {ui->Button1, ui->Button2, ui->Button3}) b->setEnabled(true);
  };
  // If Select throws, the buttons are enabled again before the exception goes on; the dialog is
  // accepted only when Select returns.
  try {
    if (Select) Select(Choice(), [this](int done, int total) { Progress(done, total); });
  } catch (...) {
    enable();
    throw;
  }
  enable();
  accept();
}

void TSelect_frm::CancelClick() { reject(); }

void TSelect_frm::ListClick() {
  const QString code = TLookupEdit::Lookup(QStringLiteral("classpick"), QStringLiteral("GetLineCd"));
  // Only the first three characters of the picked code are kept, e.g. a pick of "ABC123" puts
  // "ABC" in the line code.
  if (!code.isEmpty()) ui->Edit1->setText(code.left(3));
  ui->Edit1->setFocus(Qt::OtherFocusReason);
}

void TSelect_frm::Progress(int done, int total) {
  // A total of 0 sets a maximum of 1, so 0 of 0 shows an empty bar rather than QProgressBar's busy
  // indicator for a 0..0 range.
  if (ui->ProgressBar1->maximum() != total) ui->ProgressBar1->setMaximum(std::max(total, 1));
  ui->ProgressBar1->setValue(done);
  // The selection runs inside OkClick without returning to the event loop, so the bar is repainted
  // at once.
  if (isVisible()) ui->ProgressBar1->repaint();
}

void TSelect_frm::keyPressEvent(QKeyEvent* event) {
  // Enter moves on as Tab does, except on a button, which it presses.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && !qobject_cast<QPushButton*>(focusWidget())) {
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TSelect_frm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->Edit1) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2) {
      guard_([this] { ListClick(); });
      return true;
    }
    if (event->type() == QEvent::FocusOut && !checking_ && isVisible()) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      const QWidget* next = QApplication::focusWidget();
      // No check when the window or a pop-up takes the focus, or when a button does: Cancel and
      // List must work with a bad code, and Ok checks on its own.
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && next != ui->Button2 &&
          next != ui->Button3 && next != ui->Button1)
        guard_([this] { CheckLineCode(); });
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TSelect_frm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Every showing starts with an empty bar and the focus on the line code.
  ui->ProgressBar1->setValue(0);
  ui->Edit1->setFocus(Qt::OtherFocusReason);
}

void TSelect_frm::done(int result) {
  // Every close, by Ok, Cancel or otherwise, clears the line code; the target and cost choices
  // stay as they were.
  ui->Edit1->clear();
  QDialog::done(result);
}
