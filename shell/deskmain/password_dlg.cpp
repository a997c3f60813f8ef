#include "shell/deskmain/password_dlg.h"

#include "shell/deskmain/desk_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PasswordDlg"));
  setWindowTitle(QStringLiteral("Sign on"));
  auto* layout = new QFormLayout(this);
  auto* label = new QLabel(QStringLiteral("Enter password:"), this);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QStringLiteral("Label1"));
  password_ = new QLineEdit(this);
  password_->setObjectName(QStringLiteral("Password"));
  password_->setEchoMode(QLineEdit::Password);
  connect(password_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const int pos = password_->cursorPosition();
    password_->setText(text.toUpper());
    password_->setCursorPosition(pos);
  });
  layout->addRow(label, password_);
  standard_ = new QCheckBox(QStringLiteral("Use Standard Desktop"), this);
  standard_->setObjectName(QStringLiteral("StandardDesktop"));
  layout->addRow(standard_);
  layout->addRow(AddOkCancelButtons(this));
}

TPasswordDlg::~TPasswordDlg() = default;

QString TPasswordDlg::Password() const { return password_->text(); }
bool TPasswordDlg::StandardDesktop() const { return standard_->isChecked(); }

void TPasswordDlg::showEvent(QShowEvent* event) {
  password_->clear();
  password_->setFocus();
  QDialog::showEvent(event);
}
