/*
 * Routes every message box and input box either to a test hook or to Qt's dialogs, and swaps the
 * translator behind Qt's standard texts. The hook lives in one function-local static, so
 * SetDialogHook affects every later MessageDlg and InputQuery. An empty function sends them back
 * to QMessageBox and QInputDialog.
 */
#include "runtime/forms/dialogs.h"

#include "runtime/settings/detached.h"

#include <QApplication>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace {

std::function<TDialogAnswer(const TDialogRequest&)>& Hook() {
  static std::function<TDialogAnswer(const TDialogRequest&)> hook;
  return hook;
}

}  // namespace

bool UseQtStandardTexts(const QString& langCode) {
  // Only one translator for these texts is installed at a time. The previous one is removed before
  // a new language is tried, so a failed load leaves Qt's texts in English.
  static QTranslator* installed = nullptr;
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
  }
  if (langCode.isEmpty() || langCode == QStringLiteral("en")) return true;
  auto* translator = new QTranslator;
  if (!translator->load(QStringLiteral("qtbase_") + langCode, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  installed = translator;
  return true;
}

void SetDialogHook(std::function<TDialogAnswer(const TDialogRequest&)> hook) { Hook() = std::move(hook); }

int MessageDlg(const QString& text, TMsgKind kind, int buttons, QWidget* parent) {
  if (Hook()) {
    TDialogRequest r;
    r.Kind = kind;
    r.Title = QApplication::applicationName();
    r.Text = DetachedString(text);
    r.Buttons = buttons;
    return Hook()(r).Button;
  }
  // Each bit of `buttons` maps to its Qt button. For example, mbOK | mbCancel gives a box with Ok
  // and Cancel, and the button chosen comes back as the matching mb value.
  QMessageBox::StandardButtons qtButtons;
  if (buttons & mbOK) qtButtons |= QMessageBox::Ok;
  if (buttons & mbYes) qtButtons |= QMessageBox::Yes;
  if (buttons & mbNo) qtButtons |= QMessageBox::No;
  if (buttons & mbCancel) qtButtons |= QMessageBox::Cancel;
  if (buttons & mbRetry) qtButtons |= QMessageBox::Retry;
  if (buttons & mbClose) qtButtons |= QMessageBox::Close;
  QMessageBox::Icon icon = QMessageBox::Information;
  switch (kind) {
    case TMsgKind::Information: icon = QMessageBox::Information; break;
    case TMsgKind::Warning: icon = QMessageBox::Warning; break;
    case TMsgKind::Error: icon = QMessageBox::Critical; break;
    case TMsgKind::Confirmation: icon = QMessageBox::Question; break;
  }
  QMessageBox box(icon, QApplication::applicationName(), QString(), qtButtons,
                  parent ? parent : QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);  // messages carry data: never markup
  box.setText(text);
  switch (box.exec()) {
    case QMessageBox::Yes: return mbYes;
    case QMessageBox::No: return mbNo;
    case QMessageBox::Cancel: return mbCancel;
    case QMessageBox::Retry: return mbRetry;
    case QMessageBox::Close: return mbClose;
    // Ok, and any result not mapped above, comes back as mbOK.
    default: return mbOK;
  }
}

bool InputQuery(const QString& title, const QString& prompt, QString& value, QWidget* parent) {
  if (Hook()) {
    TDialogRequest r;
    r.RequestType = TDialogRequest::Type::Input;
    r.Title = DetachedString(title);
    r.Text = DetachedString(prompt);
    r.Buttons = mbOK | mbCancel;
    r.Value = DetachedString(value);
    const TDialogAnswer a = Hook()(r);
    // Any answer but mbOK counts as Cancel and leaves `value` as it was.
    if (a.Button != mbOK) return false;
    value = a.Value;
    return true;
  }
  bool ok = false;
  const QString entered = QInputDialog::getText(parent ? parent : QApplication::activeWindow(), title, prompt,
                                                QLineEdit::Normal, value, &ok);
  // `value` changes only when the user accepted the box.
  if (ok) value = entered;
  return ok;
}
