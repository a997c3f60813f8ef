#include "runtime/forms/amount_edit.h"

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
