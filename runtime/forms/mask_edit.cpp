#include "runtime/forms/mask_edit.h"

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent) {}

TMaskEdit::~TMaskEdit() = default;

void TMaskEdit::SetEditMask(const QString& editMask) {
  editMask_ = editMask;
  setInputMask(QtInputMask(editMask));
}
