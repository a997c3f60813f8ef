/*
 * Supplies entry-window helpers built on the main form. Dates are read and written in the
 * session's short date picture. Focus is put back through a queued call after the current focus
 * change, with FocusReturning reporting the pending return. Further helpers test where the focus
 * is going, show refusal messages, open mail links and caption the window with the session period.
 */
#include "ledger/ledger_form.h"

#include <QApplication>
#include <QLineEdit>

#include "runtime/forms/data_source.h"
#include "runtime/forms/open_mailto.h"
#include "runtime/forms/print_form.h"
#include "runtime/lang/language_db.h"
#include "runtime/settings/regional.h"

namespace {

// The date picture of the session as a Qt date format.
QString SessionDateFormat() { return QtDateFormat(FormatSettings().ShortDateFormat); }

}  // namespace

TLedgerForm::~TLedgerForm() = default;

bool TLedgerForm::MayDropTypedWork(bool typed) {
  return !typed || MessageDlg(RuntimeMessageLine(QStringLiteral("LedgerForm"), QStringLiteral("LedgerStrings"), 0),
                              TMsgKind::Confirmation, mbYes | mbNo) == mbYes;
}

std::optional<QDate> TLedgerForm::DateOf(const QLineEdit* edit) {
  // The trimmed text must match the session picture exactly; anything else gives none.
  const QDate d = QDate::fromString(edit->text().trimmed(), SessionDateFormat());
  if (!d.isValid()) return std::nullopt;
  return d;
}

void TLedgerForm::SetDate(QLineEdit* edit, const QDate& date) { edit->setText(date.toString(SessionDateFormat())); }

void TLedgerForm::FocusBack(QWidget* w, bool selectAll) {
  if (!w) return;
  // Only the latest target is kept: a second FocusBack before the queued call runs replaces it,
  // and the later queued call finds nothing pending. QPointer drops a target that was destroyed
  // meanwhile.
  pendingFocus_ = w;
  pendingSelect_ = selectAll;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (pendingFocus_) {
          pendingFocus_->setFocus();
          if (auto* edit = qobject_cast<QLineEdit*>(pendingFocus_.data()); edit && pendingSelect_) edit->selectAll();
        }
        // The target is cleared only after setFocus, so field exits triggered by this very focus
        // change still see FocusReturning.
        pendingFocus_ = nullptr;
      },
      Qt::QueuedConnection);
}

bool TLedgerForm::MovingTo(std::initializer_list<const QWidget*> controls) {
  // The application's current focus widget is taken as the control being entered. No focus widget
  // means false.
  const QWidget* next = QApplication::focusWidget();
  for (const QWidget* c : controls)
    if (next && next == c) return true;
  return false;
}

bool TLedgerForm::Inside(const QWidget* focus, const QWidget* w) {
  for (const QWidget* p = focus; p; p = p->parentWidget())
    if (p == w) return true;
  return false;
}

bool TLedgerForm::MovingToTag13() {
  QWidget* next = QApplication::focusWidget();
  // A missing or non-numeric Tag property reads as 0.
  return next && next->property("Tag").toInt() == 13;
}

void TLedgerForm::Refuse(int messageLine, TMsgKind kind, QWidget* focus, const QString& subject) {
  MessageDlg(subject.isEmpty() ? MessageLine(messageLine) : MessageLine(messageLine).arg(subject), kind);
  FocusBack(focus);
}

void TLedgerForm::MailTo(const QString& address, int badAddressLine, int noMailProgramLine) {
  OpenMailtoOrSay(*this, address, badAddressLine, noMailProgramLine, nullptr);
}

void TLedgerForm::ShowPeriodCaption(Table& periods, const TPeriodCaptionLines& lines, int period) {
  setWindowTitle(SessionPeriodCaption(periods, MessageLine(lines.Caption), period, lines.PlainZero));
}

int TLedgerForm::ChangePeriod(Tperiod_frm& dialog, Table& ctrl, Table& periods, TLedger ledger,
                              const TPeriodCaptionLines& lines, int period) {
  ctrl.First();
  // The ledger's own period is read from the control's first record before the dialog changes the
  // session period.
  const bool zeroLedgerPeriod = lines.ChangeOnZero && LedgerPeriod(ctrl, ledger) == 0;
  period = ChangeSessionPeriod(dialog, period);
  // In the zero case the caption is built from message lines alone, without reading period names.
  if (zeroLedgerPeriod)
    setWindowTitle(ZeroLedgerPeriodCaption(MessageLine(lines.Caption), MessageLine(lines.AfterZero), period));
  else
    ShowPeriodCaption(periods, lines, period);
  return period;
}
