#pragma once
// The hidden mail form that modules fill and drive in code: connection and
// message fields, the SMTP client, the status texts, and the notice shown
// while a message goes out.

#include <QDialog>
#include <QStringList>
#include <memory>

#include "runtime/mail/smtp_client.h"

class TSettingsStore;

namespace Ui {
class sendmail_frm;
class SendMailDlg;
}  // namespace Ui

class TSendMailDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TSendMailDlg(QWidget* parent = nullptr);
  ~TSendMailDlg() override;

 private:
  std::unique_ptr<Ui::SendMailDlg> ui;
};

class Tsendmail_frm : public QDialog {
  Q_OBJECT
 public:
  explicit Tsendmail_frm(QWidget* parent = nullptr);
  ~Tsendmail_frm() override;

  std::unique_ptr<Ui::sendmail_frm> ui;  // the components, by their names

  // What the buttons do, callable from code. Each failure is shown as the
  // form's dialogs say (a message the server refused: its reason) and then
  // raised to the caller. "Connect" signs in as
  // the user ID (`Edit4`) with the password of the user's mail password
  // file (MailPasswordPath) when there is one; a password file that other
  // accounts can read is refused with its message, and nothing connects.
  void Connect();     // "Connect"
  void Disconnect();  // "Disconnect"
  void Send();        // "Send"
  void Verify();      // "Verify"
  void ExpandList();  // "Expand List"
  void AddAttachment(const QString& fileName);  // "Add", with the chosen file
  void RemoveAttachment();                      // "Remove"
  // The message of the fields as "Send" checks it (a sender, recipients,
  // header fields without line breaks, readable attachments), without a
  // connection: "Header Incomplete." shown and the error raised.
  void CheckMessage();

  // The text of the status bar.
  QString StatusText() const;

  TSmtpClient& Client() { return client_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowStatus(const TSmtpStatus& status);
  void SetStatus(const QString& text);
  TMailMessage Message() const;  // the message of the fields
  // Runs a button's action, showing an error that reaches it.
  void Click(void (Tsendmail_frm::*action)());

  TSmtpClient client_;
};

// The shared mail values of section "Settings" ("Email User", "Email Host",
// "Email Return"; empty when missing).
struct TMailSettings {
  QString User;
  QString Host;
  QString ReturnAddress;
  // "Email Without Encryption" is exactly "Y": mail may go to a remote
  // server that offers no STARTTLS (see TSmtpServer).
  bool AllowUnencrypted = false;
  // The user, the host and the return address are all set.
  bool Complete() const { return !User.isEmpty() && !Host.isEmpty() && !ReturnAddress.isEmpty(); }
};
TMailSettings ReadMailSettings(const TSettingsStore& store);
TMailSettings ReadMailSettings();  // the machine's settings

// A setting of several lines (a message body) of section "Settings": a
// stored value holds no line break, so the two characters "\n" in it stand
// for one. An empty or missing value has no lines.
QStringList ReadMailSettingLines(const TSettingsStore& store, const QString& key);
QStringList ReadMailSettingLines(const QString& key);  // the machine's settings

// The file of a mailed document, without its extension: `folder` + `prefix`
// + `key`, whose letters, digits, "-" and "_" are kept and every other
// character becomes "_", so the name never leaves the folder.
QString MailDocumentFile(const QString& folder, const QString& prefix, const QString& key);

// The connection fields as the modules fill them before "Connect": `Edit4`
// and `Edit5` (the sender's name) the user, `Edit1` the host, `Edit6` the
// return address.
void FillMailConnection(Tsendmail_frm& form, const TMailSettings& settings);
