/*
 * Sign-on dialog whose password field turns each typed character to upper case as it is typed.
 * Each time the dialog is shown, the field is emptied and focused; the two accessors read the
 * typed password and whether "Use Standard Desktop" is ticked.
 */
#include "shell/deskmain/password_dlg.h"

#include <QCheckBox>
#include <QLineEdit>

#include "ui_password_dlg.h"

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TPasswordDlgForm>()) {
  ui_->setupUi(this);
  QLineEdit* password = ui_->Password;
  connect(password, &QLineEdit::textEdited, this, [password](const QString& text) {
    // setText moves the cursor to the end, so the position is put back. textEdited fires only for
    // the user's edits, not for setText, so this does not loop.
    const int pos = password->cursorPosition();
    password->setText(text.toUpper());
    password->setCursorPosition(pos);
  });
}

TPasswordDlg::~TPasswordDlg() = default;

QString TPasswordDlg::Password() const { return ui_->Password->text(); }
bool TPasswordDlg::StandardDesktop() const { return ui_->StandardDesktop->isChecked(); }

void TPasswordDlg::showEvent(QShowEvent* event) {
  ui_->Password->clear();
  ui_->Password->setFocus();
  QDialog::showEvent(event);
}
