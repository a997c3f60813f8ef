/*
 * A QLineEdit that keeps its mask in the suite's notation, applies the Qt mask converted from it,
 * and widens its minimum size to fit that mask.
 */
#include "runtime/forms/mask_edit.h"

#include <algorithm>

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent) {}

TMaskEdit::~TMaskEdit() = default;

void TMaskEdit::SetEditMask(const QString& editMask) {
  editMask_ = editMask;
  setInputMask(QtInputMask(editMask));
  // The new mask changes the width the line edit needs, so layouts are told to ask again.
  updateGeometry();
}

QSize TMaskEdit::minimumSizeHint() const {
  QSize size = QLineEdit::minimumSizeHint();
  if (inputMask().isEmpty()) return size;
  // The mask's places in digits' width, the text margins and the frame.
  constexpr int kFrameAndMargins = 14;
  // Example: for 8 places with '9' at 7 pixels wide, 56 plus 14 gives a minimum width of 70.
  const int text = fontMetrics().horizontalAdvance(QString(maxLength(), QLatin1Char('9')));
  size.setWidth(std::max(size.width(), text + kFrameAndMargins));
  return size;
}
