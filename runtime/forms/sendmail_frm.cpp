/*
 * A form around an SMTP client, together with the readers of the mail settings. Every button goes
 * through Click, which hands any exception left after the form's own message to the application's
 * handler. Connect builds the server from the edits and the machine settings, reads the password
 * file when a user is given, and lets the user retype a host that the client rejected. Send
 * connects first when needed, then builds, checks and sends the message from the edits. The
 * client's status events become status-bar texts, and the form closes itself as soon as it is
 * shown.
 */
#include "runtime/forms/sendmail_frm.h"

#include <QDir>
#include <QFileDialog>
#include <QShowEvent>

#include "runtime/forms/dialogs.h"
#include "runtime/lang/intl_strings.h"
#include "runtime/lang/language_db.h"
#include "runtime/lang/translate.h"
#include "runtime/link/application.h"
#include "runtime/link/linku.h"
#include "runtime/settings/settings_store.h"
#include "ui_sendmail_frm.h"
#include "ui_sendmaildlg.h"

namespace {

// The form's own texts.
const char* const kConnectionFailed = "Connection Failed";
const char* const kConnectionRequired = "Connection Required. Connect?";
const char* const kInvalidHostTitle = "Invalid Host!";
const char* const kInvalidHostPrompt = "Specify a new host:";
const char* const kHeaderIncomplete = "Header Incomplete.";

QString Text(const char* text) { return QString::fromUtf8(text); }

// Message line n of the form in the user's language (holder "MailStrings"
// of the form in the runtime's language table): 0 to 3 the refusals of a
// password file, in the order of their reasons; 4 a message not sent. Empty
// when no table has the line.
constexpr int kNotSentLine = 4;
QString MailLine(QWidget* form, int n) {
  // Each call creates a holder on the form for the duration of the call and translates the whole
  // form to fill it, then reads line n, falling back to English.
  TIntlStrings holder(form);
  holder.setObjectName(QStringLiteral("MailStrings"));
  TranslateLibraryForm(form, kRuntimeLanguageCode);
  return MessageLineOrEnglish(holder.Strings(), n, kRuntimeLanguageCode, LinkSection.LangCode, form->objectName(),
                              holder.objectName());
}

// The refusal of a mail password file, with the file's path; the English
// text of the exception when no table has the line.
QString PasswordFileText(QWidget* form, const EMailPasswordFile& e) {
  // The exception's reason is the line number, 0 to 3, and %1 becomes the file's path.
  const QString line = MailLine(form, static_cast<int>(e.FileReason()));
  return line.isEmpty() ? e.Message() : line.arg(e.Path());
}

}  // namespace

TSendMailDlg::TSendMailDlg(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::SendMailDlg>()) {
  ui->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  TranslateLibraryForm(this, kRuntimeLanguageCode);
}

TSendMailDlg::~TSendMailDlg() = default;

Tsendmail_frm::Tsendmail_frm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::sendmail_frm>()) {
  ui->setupUi(this);
  TranslateLibraryForm(this, kRuntimeLanguageCode);
  // The handler captures the form; the destructor clears it before the client member is destroyed.
  client_.SetStatusHandler([this](const TSmtpStatus& s) { ShowStatus(s); });
  connect(ui->Button1, &QPushButton::clicked, this, [this] { Click(&Tsendmail_frm::Connect); });
  connect(ui->Button2, &QPushButton::clicked, this, [this] { Click(&Tsendmail_frm::Disconnect); });
  connect(ui->Button6, &QPushButton::clicked, this, [this] { Click(&Tsendmail_frm::Send); });
  connect(ui->Button3, &QPushButton::clicked, this, [this] { Click(&Tsendmail_frm::Verify); });
  connect(ui->Button7, &QPushButton::clicked, this, [this] { Click(&Tsendmail_frm::ExpandList); });
  connect(ui->Button5, &QPushButton::clicked, this, [this] { Click(&Tsendmail_frm::RemoveAttachment); });
  connect(ui->Button4, &QPushButton::clicked, this, [this] {
    // A cancelled file dialog gives an empty name, and nothing is added.
    const QString file = QFileDialog::getOpenFileName(this);
    if (!file.isEmpty()) AddAttachment(file);
  });
}

Tsendmail_frm::~Tsendmail_frm() { client_.SetStatusHandler({}); }

// Runs one member action and catches what it throws, so no exception passes back through Qt's
// signal delivery.
void Tsendmail_frm::Click(void (Tsendmail_frm::*action)()) {
  try {
    (this->*action)();
  } catch (...) {
    // The form's own dialogs have been shown; anything else goes to the
    // application's handler, as an exception of a button would.
    HandleApplicationException(std::current_exception());
  }
}

void Tsendmail_frm::Connect() {
  for (;;) {
    bool ok = false;
    // A port that is not a number becomes 0.
    TSmtpServer server{ui->Edit1->text().trimmed(), ui->Edit2->text().trimmed().toInt(&ok)};
    if (!ok) server.Port = 0;
    // Whether an unencrypted connection is allowed comes from the machine settings, not from the
    // form.
    server.AllowUnencrypted = ReadMailSettings().AllowUnencrypted;
    server.User = ui->Edit4->text().trimmed();
    // The password file is read only when a user name is given; without one, no password is set.
    if (!server.User.isEmpty()) {
      try {
        server.Password = ReadMailPassword(MailPasswordPath());
      } catch (const EMailPasswordFile& e) {
        MessageDlg(PasswordFileText(this, e), TMsgKind::Error, mbOK, this);
        // After the form's own message, the error goes on to Click.
        throw;
      }
    }
    try {
      client_.Connect(server);
      return;
    } catch (const ESmtpError& e) {
      if (e.ErrorKind() == ESmtpError::Kind::InvalidHost) {
        QString host = ui->Edit1->text();
        // A new host is tried only when the query is confirmed and its text differs from the edit.
        // For example, "mail.lan" retyped as "mail.local" loops round with the new host, while OK
        // on the same text ends with Connection Failed.
        if (InputQuery(Text(kInvalidHostTitle), Text(kInvalidHostPrompt), host, this) && host != ui->Edit1->text()) {
          ui->Edit1->setText(host);
          continue;
        }
      }
      MessageDlg(Text(kConnectionFailed), TMsgKind::Error, mbOK, this);
      throw;
    }
  }
}

void Tsendmail_frm::Disconnect() { client_.Disconnect(); }

void Tsendmail_frm::Send() {
  if (!client_.IsConnected()) {
    // Answering No stops the send with a ConnectionFailed error, which Click passes on.
    if (MessageDlg(Text(kConnectionRequired), TMsgKind::Confirmation, mbYes | mbNo, this) != mbYes)
      throw ESmtpError(ESmtpError::Kind::ConnectionFailed, Text(kConnectionFailed));
    Connect();
  }
  // The message is taken before CheckMessage, which builds its own copy from the same edits to
  // validate.
  const TMailMessage m = Message();
  CheckMessage();
  try {
    client_.Send(m);
  } catch (const ESmtpError& e) {
    // A message the server did not take (a recipient or the sign-in
    // refused, the server gone) is said here: to whom, and the reason.
    const QString line = MailLine(this, kNotSentLine);
    // Without the table's line, the text is the recipient and the server's message, as "%1: %2".
    const QString text = line.isEmpty() ? QStringLiteral("%1: %2") : line;
    MessageDlg(text.arg(ui->Edit7->text(), e.Message()), TMsgKind::Error, mbOK, this);
    throw;
  }
}

TMailMessage Tsendmail_frm::Message() const {
  TMailMessage m;
  m.FromAddress = ui->Edit6->text();
  m.FromName = ui->Edit5->text();
  m.Subject = ui->Edit10->text();
  // Each recipient field is one address, taken whole from its edit even when that edit is empty.
  m.To = {ui->Edit7->text()};
  m.Bcc = {ui->Edit9->text()};
  m.Cc = {ui->Edit8->text()};
  for (int i = 0; i < ui->ListBox1->count(); ++i) m.Attachments << ui->ListBox1->item(i)->text();
  m.Body = ui->Memo1->toPlainText();
  return m;
}

void Tsendmail_frm::CheckMessage() {
  try {
    CheckMailMessage(Message());
  } catch (const EMailError&) {
    MessageDlg(Text(kHeaderIncomplete), TMsgKind::Error, mbOK, this);
    throw;
  }
}

void Tsendmail_frm::Verify() {
  const QString name = ui->Edit3->text();
  MessageDlg(name + (client_.Verify(name) ? QStringLiteral(" verified") : QStringLiteral(" not verified")),
             TMsgKind::Information, mbOK, this);
}

void Tsendmail_frm::ExpandList() {
  // Each member the server returns is appended as a line of Memo2.
  for (const QString& member : client_.ExpandList(ui->Edit11->text())) ui->Memo2->appendPlainText(member);
}

void Tsendmail_frm::AddAttachment(const QString& fileName) { ui->ListBox1->addItem(fileName); }

void Tsendmail_frm::RemoveAttachment() {
  // With no current row takeItem gives null, and deleting null does nothing.
  delete ui->ListBox1->takeItem(ui->ListBox1->currentRow());
}

QString Tsendmail_frm::StatusText() const { return ui->StatusBar1->currentMessage(); }

void Tsendmail_frm::SetStatus(const QString& text) { ui->StatusBar1->showMessage(text); }

void Tsendmail_frm::ShowStatus(const TSmtpStatus& s) {
  switch (s.Event) {
    case TSmtpEvent::Connected: SetStatus(QStringLiteral("Connected")); break;
    case TSmtpEvent::Disconnected: SetStatus(QStringLiteral("Disconnected")); break;
    case TSmtpEvent::HostResolved: SetStatus(QStringLiteral("Host Resolved")); break;
    case TSmtpEvent::SendingMessage: SetStatus(QStringLiteral("Sending message")); break;
    case TSmtpEvent::PacketSent:
      // Example: 2048 bytes of a 8192-byte total gives "2048 bytes of 8192 sent".
      SetStatus(QStringLiteral("%1 bytes of %2 sent").arg(s.Sent).arg(s.Total));
      break;
    case TSmtpEvent::EncodingStart: SetStatus(QStringLiteral("Encoding ") + s.Text); break;
    case TSmtpEvent::EncodingEnd: SetStatus(QStringLiteral("Finished encoding ") + s.Text); break;
    case TSmtpEvent::Success: SetStatus(QStringLiteral("Success")); break;
    case TSmtpEvent::Failure: SetStatus(QStringLiteral("Failure")); break;
  }
}

void Tsendmail_frm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A container, never meant to stay on screen: it closes when it is shown.
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void Tsendmail_frm::closeEvent(QCloseEvent* event) {
  // Closing aborts whatever the client is doing.
  client_.Abort();
  QDialog::closeEvent(event);
}

TMailSettings ReadMailSettings(const TSettingsStore& store) {
  const QString section = QStringLiteral("Settings");
  // The fields in order are user, host, return address, and whether unencrypted mail is allowed,
  // which is true only for exactly "Y".
  return TMailSettings{store.ReadString(section, QStringLiteral("Email User")),
                       store.ReadString(section, QStringLiteral("Email Host")),
                       store.ReadString(section, QStringLiteral("Email Return")),
                       store.ReadString(section, QStringLiteral("Email Without Encryption")) == QLatin1String("Y")};
}

TMailSettings ReadMailSettings() { return ReadMailSettings(TSettingsStore::Machine()); }

QStringList ReadMailSettingLines(const TSettingsStore& store, const QString& key) {
  const QString value = store.ReadString(QStringLiteral("Settings"), key);
  // An empty value gives no lines rather than one empty line.
  if (value.isEmpty()) return {};
  // The separator is the two characters backslash and n, not a line break: a stored "a\nb" gives
  // "a" and "b".
  return value.split(QStringLiteral("\\n"));
}

QStringList ReadMailSettingLines(const QString& key) { return ReadMailSettingLines(TSettingsStore::Machine(), key); }

QString MailDocumentFile(const QString& folder, const QString& prefix, const QString& key) {
  QString name = prefix;
  for (const QChar ch : key) {
    const bool kept = (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ||
                      (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ||
                      (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('-') ||
                      ch == QLatin1Char('_');
    // Any character other than an ASCII letter, a digit, '-' or '_' becomes '_', so the key cannot
    // add a folder to the name. For example, prefix "doc_" and key "A/b.c" give doc_A_b_c in
    // `folder`.
    name += kept ? ch : QLatin1Char('_');
  }
  return QDir(folder).filePath(name);
}

void FillMailConnection(Tsendmail_frm& form, const TMailSettings& settings) {
  form.ui->Edit4->setText(settings.User);
  form.ui->Edit1->setText(settings.Host);
  // The user fills both the sign-in edit (Edit4) and the sender's name (Edit5), and the return
  // address becomes the sender's address (Edit6).
  form.ui->Edit5->setText(settings.User);
  form.ui->Edit6->setText(settings.ReturnAddress);
}
