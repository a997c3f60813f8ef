#include "runtime/forms/lookup_edit.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QStyle>

#include "runtime/link/application.h"
#include "runtime/link/linku.h"
#include "runtime/link/plugin_loader.h"

namespace {

TLookupEdit::TLookupCall& LookupCall() {
  static TLookupEdit::TLookupCall call;
  return call;
}

QString OutsideLookup(const QString& library, const QString& function, bool numberResult) {
  const QByteArray symbol = function.toLatin1();
  if (!numberResult) return CallOutsideString(library, symbol.constData(), LinkSection);
  const int value = CallOutsideInt(library, symbol.constData(), LinkSection);
  return value == 0 ? QString() : QString::number(value);
}

}  // namespace

TLookupEdit::TLookupEdit(QWidget* parent) : QLineEdit(parent) {
  action_ = addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
  action_->setObjectName(QStringLiteral("pickerAction"));
  connect(action_, &QAction::triggered, this, [this] { PickFromEvent(); });
}

TLookupEdit::~TLookupEdit() = default;

bool TLookupEdit::HasPickerButton() const { return action_->isVisible(); }
void TLookupEdit::SetPickerButton(bool shown) { action_->setVisible(shown); }

void TLookupEdit::SetLookupCall(TLookupCall call) { LookupCall() = std::move(call); }

QString TLookupEdit::Lookup(const QString& library, const QString& function, bool numberResult) {
  return LookupCall() ? LookupCall()(library, function, numberResult) : OutsideLookup(library, function, numberResult);
}

bool TLookupEdit::Pick() {
  const QString code = Lookup(library_, function_, numberResult_);
  if (code.isEmpty()) return false;
  setText(code);
  emit Picked(code);
  return true;
}

void TLookupEdit::PickFrom(QAbstractButton* button) {
  connect(button, &QAbstractButton::clicked, this, [this] {
    PickFromEvent();
    setFocus();
  });
}

void TLookupEdit::PickFromEvent() {
  try {
    Pick();
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
}

void TLookupEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F2 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    event->accept();
    PickFromEvent();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TLookupEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  PickFromEvent();
}
