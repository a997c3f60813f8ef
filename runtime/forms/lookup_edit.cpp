/*
 * A line edit that fills its text with a code returned by an outside library function, plus an
 * upper-case mode that any line edit can use. F2, a double click, the trailing picker action or a
 * linked button all go through PickFromEvent, which passes exceptions to the application's
 * handler. Pick then asks Lookup, which uses the shared static call when one is set and the
 * outside call otherwise. Only a non-empty result replaces the text.
 */
#include "runtime/forms/lookup_edit.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QStyle>
#include <QValidator>

#include "runtime/link/application.h"
#include "runtime/link/linku.h"
#include "runtime/link/plugin_loader.h"

namespace {

// One function-local static shared by every edit and by Lookup, so setting it changes every edit
// at once.
TLookupEdit::TLookupCall& LookupCall() {
  static TLookupEdit::TLookupCall call;
  return call;
}

QString OutsideLookup(const QString& library, const QString& function, bool numberResult) {
  const QByteArray symbol = function.toLatin1();
  if (!numberResult) return CallOutsideString(library, symbol.constData(), LinkSection);
  const int value = CallOutsideInt(library, symbol.constData(), LinkSection);
  // 0 means cancelled and becomes empty: 1200 gives "1200", 0 gives "".
  return value == 0 ? QString() : QString::number(value);
}

// Accepts every text in upper case: the line edit takes the changed text
// for what was typed, pasted or set.
class TUpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

}  // namespace

void SetUpperCaseCode(QLineEdit* edit, bool upper) {
  const QValidator* current = edit->validator();
  const bool isUpper = dynamic_cast<const TUpperCaseValidator*>(current) != nullptr;
  if (upper == isUpper) return;
  if (upper) {
    edit->setValidator(new TUpperCaseValidator(edit));
    // Text already in the edit is converted here; setText runs only when that changes it.
    if (const QString upperText = edit->text().toUpper(); upperText != edit->text()) edit->setText(upperText);
  } else {
    edit->setValidator(nullptr);
    // Reached only when the edit's validator is a TUpperCaseValidator; it is detached from the
    // edit before it is deleted.
    delete current;
  }
}

TLookupEdit::TLookupEdit(QWidget* parent) : QLineEdit(parent) {
  action_ = addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
  action_->setObjectName(QStringLiteral("pickerAction"));
  connect(action_, &QAction::triggered, this, [this] { PickFromEvent(); });
}

TLookupEdit::~TLookupEdit() = default;

bool TLookupEdit::HasPickerButton() const { return action_->isVisible(); }
void TLookupEdit::SetPickerButton(bool shown) { action_->setVisible(shown); }

bool TLookupEdit::UpperCase() const { return dynamic_cast<const TUpperCaseValidator*>(validator()) != nullptr; }
void TLookupEdit::SetUpperCase(bool upper) { SetUpperCaseCode(this, upper); }

void TLookupEdit::SetLookupCall(TLookupCall call) { LookupCall() = std::move(call); }

QString TLookupEdit::Lookup(const QString& library, const QString& function, bool numberResult) {
  return LookupCall() ? LookupCall()(library, function, numberResult) : OutsideLookup(library, function, numberResult);
}

bool TLookupEdit::Pick() {
  if (library_.isEmpty()) return false;
  const QString code = Lookup(library_, function_, numberResult_);
  if (code.isEmpty()) return false;
  setText(code);
  emit Picked(text());
  return true;
}

void TLookupEdit::PickFrom(QAbstractButton* button) {
  connect(button, &QAbstractButton::clicked, this, [this] {
    PickFromEvent();
    // Focus goes back to the edit even when nothing was picked.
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
  // Only an unmodified F2 picks; the keypad flag is ignored. Shift+F2 or Ctrl+F2 go on to
  // QLineEdit.
  if (event->key() == Qt::Key_F2 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    event->accept();
    PickFromEvent();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TLookupEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  // The base handler is not called, so QLineEdit's double-click word selection does not happen.
  event->accept();
  PickFromEvent();
}
