/*
 * A line edit that selects all its text whenever it gains focus. When a mouse click brought the
 * focus, that click's press, moves and release are swallowed so they cannot place the cursor, and
 * the release selects everything again.
 */
#include "runtime/forms/amount_edit.h"

#include <algorithm>

#include <QFocusEvent>
#include <QMouseEvent>

TAmountEdit::TAmountEdit(QWidget* parent) : QLineEdit(parent) {}
TAmountEdit::~TAmountEdit() = default;

void TAmountEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  clickedIn_ = event->reason() == Qt::MouseFocusReason;
  selectAll();
}

void TAmountEdit::mousePressEvent(QMouseEvent* event) {
  if (clickedIn_) {
    event->accept();
    return;
  }
  QLineEdit::mousePressEvent(event);
}

void TAmountEdit::mouseMoveEvent(QMouseEvent* event) {
  if (clickedIn_) {
    event->accept();
    return;
  }
  QLineEdit::mouseMoveEvent(event);
}

void TAmountEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (clickedIn_) {
    clickedIn_ = false;
    event->accept();
    selectAll();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

QSize TAmountEdit::minimumSizeHint() const {
  QSize size = QLineEdit::minimumSizeHint();
  // A fixed allowance for frame and margins, added to the width of the widest amount text.
  constexpr int kFrameAndMargins = 14;
  const int text = fontMetrics().horizontalAdvance(QStringLiteral("-99,999,999.99"));
  size.setWidth(std::max(size.width(), text + kFrameAndMargins));
  return size;
}
