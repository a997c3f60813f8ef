/*
 * A masked line edit that maps a Qt input mask to positions, which are editable and which are
 * required, and uses that map for focus, validation and cursor keys. On focus in it saves the text
 * and tints the background; on focus out it restores the palette colour. If a changed value leaves
 * a required position blank, it shows an error and then puts the focus back on the first gap.
 * Home, End, Shift/Ctrl+Delete and Escape use the same map to keep the cursor on editable
 * positions or restore the saved text.
 */
#include "runtime/forms/hollenby_mask_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>

#include "runtime/forms/dialogs.h"

// Each character up to the first ';' takes one position unless it is a case switch or group sign;
// for example ">AA-99;_" gives Editable [1,1,0,1,1], and every editable one is also required.
TMaskPositions MaskPositions(const QString& qtInputMask) {
  TMaskPositions p;
  // The mask ends at the first unescaped ';'.
  for (qsizetype i = 0; i < qtInputMask.size(); ++i) {
    const QChar c = qtInputMask.at(i);
    if (c == QLatin1Char(';')) break;
    // An escaped character is a literal: it takes one fixed position, and the character after the
    // backslash is skipped.
    if (c == QLatin1Char('\\')) {
      ++i;
      p.Editable.push_back(false);
      p.Required.push_back(false);
      continue;
    }
    if (QStringLiteral("<>![]{}").contains(c)) continue;  // case switches and groups take no position
    const bool editable = QStringLiteral("AaNnXx90Dd#HhBb").contains(c);
    p.Editable.push_back(editable);
    // Lowercase letters and "0", "#" are editable but optional; only the uppercase set and "9" are
    // required.
    p.Required.push_back(editable && QStringLiteral("ANX9DHB").contains(c));
  }
  return p;
}

int NextEditablePosition(const TMaskPositions& positions, int from) {
  const int n = static_cast<int>(positions.Editable.size());
  for (int i = qMax(from, 0); i < n; ++i)
    if (positions.Editable[static_cast<size_t>(i)]) return i;
  // With none at or after `from`, it searches backwards from the last position below `from`.
  for (int i = qMin(from, n) - 1; i >= 0; --i)
    if (positions.Editable[static_cast<size_t>(i)]) return i;
  return -1;
}

int FirstMissingPosition(const TMaskPositions& positions, const QString& text, QChar blank) {
  for (size_t i = 0; i < positions.Required.size(); ++i) {
    if (!positions.Required[i]) continue;
    const qsizetype at = static_cast<qsizetype>(i);
    // A required position counts as missing when the text is too short there, or holds the blank
    // character or a space.
    if (at >= text.size() || text.at(at) == blank || text.at(at) == QLatin1Char(' ')) return static_cast<int>(i);
  }
  return -1;
}

QString InvalidMaskInputMessage() {
  return QStringLiteral("Invalid input value.  Use escape key to abandon changes");
}

THollenbyCustomMaskEdit::THollenbyCustomMaskEdit(QWidget* parent)
    : TMaskEdit(parent), onExitColor_(QApplication::palette().color(QPalette::Base)) {}

THollenbyCustomMaskEdit::~THollenbyCustomMaskEdit() = default;

THollenbyMaskEdit::~THollenbyMaskEdit() = default;

QChar THollenbyCustomMaskEdit::Blank() const {
  const QString mask = inputMask();
  const qsizetype semi = mask.lastIndexOf(QLatin1Char(';'));
  // Uses the character after the last ';', so "99/99;_" gives '_'; with no such character it falls
  // back to a space.
  return semi >= 0 && semi + 1 < mask.size() ? mask.at(semi + 1) : QLatin1Char(' ');
}

bool THollenbyCustomMaskEdit::IsComplete() const {
  if (inputMask().isEmpty()) return true;
  return FirstMissingPosition(MaskPositions(inputMask()), displayText(), Blank()) < 0;
}

void THollenbyCustomMaskEdit::SetBackground(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Base, color);
  setPalette(p);
}

void THollenbyCustomMaskEdit::focusInEvent(QFocusEvent* event) {
  TMaskEdit::focusInEvent(event);
  // Saved so that Escape can restore the value the edit had on entry.
  textOnEnter_ = text();
  SetBackground(FocusColor());
}

void THollenbyCustomMaskEdit::focusOutEvent(QFocusEvent* event) {
  TMaskEdit::focusOutEvent(event);
  SetBackground(QApplication::palette().color(QPalette::Base));
  // A changed value that leaves required positions blank keeps the focus.
  if (!inputMask().isEmpty() && isModified() && !IsComplete() && event->reason() != Qt::ActiveWindowFocusReason &&
      event->reason() != Qt::PopupFocusReason) {
    MessageDlg(InvalidMaskInputMessage(), TMsgKind::Error, mbOK, this);
    // Queued so the focus is taken back only after the focus change that triggered this event has
    // finished.
    QMetaObject::invokeMethod(this, &THollenbyCustomMaskEdit::ReturnToFirstMissing, Qt::QueuedConnection);
  }
}

void THollenbyCustomMaskEdit::ReturnToFirstMissing() {
  setFocus(Qt::OtherFocusReason);
  const int at = FirstMissingPosition(MaskPositions(inputMask()), displayText(), Blank());
  if (at >= 0) setSelection(at, 1);
}

void THollenbyCustomMaskEdit::keyPressEvent(QKeyEvent* event) {
  if (inputMask().isEmpty()) {
    TMaskEdit::keyPressEvent(event);
    return;
  }
  const TMaskPositions positions = MaskPositions(inputMask());
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
      event->accept();
      return;
    case Qt::Key_Home:
    case Qt::Key_End: {
      if (shift) break;
      int target = NextEditablePosition(positions, 0);
      if (event->key() == Qt::Key_End)
        target = NextEditablePosition(positions, static_cast<int>(positions.Editable.size()));
      // End puts the cursor after the last editable position: for "(999)" that is position 3, so
      // the cursor goes to 4.
      if (target >= 0) setCursorPosition(event->key() == Qt::Key_End ? target + 1 : target);
      event->accept();
      return;
    }
    case Qt::Key_Delete:
      if (shift || ctrl) {
        // Not a deletion: the text stays, the cursor goes back to an editable position.
        const int at = NextEditablePosition(positions, cursorPosition());
        if (at >= 0) setCursorPosition(at);
        event->accept();
        return;
      }
      break;
    case Qt::Key_Escape:
      // The reset key: the value as it was when the edit took the focus.
      if (isModified()) {
        setText(textOnEnter_);
        setModified(false);
        event->accept();
        return;
      }
      // An unmodified edit passes Escape on to the base class.
      break;
    default:
      break;
  }
  TMaskEdit::keyPressEvent(event);
}
