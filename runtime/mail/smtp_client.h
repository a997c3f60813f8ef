#pragma once
// Sends mail over SMTP with libcurl on the calling (user-interface) thread,
// keeping the application's windows painted while it works: STARTTLS
// required, with the server's certificate checked, except for a server on
// this machine or when the settings say plain text is allowed; signs in
// when a user and a password are given (the password never in clear to
// another machine); every failure raised, never reported as sent.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "runtime/mail/mail_message.h"

struct TSmtpServer {
  QString Host;
  int Port = 25;
  // Mail (and any password) may cross the network unencrypted when the
  // server offers no STARTTLS. Off unless the settings say so in words
  // ("Email Without Encryption=Y"); a server on this machine never needs it.
  bool AllowUnencrypted = false;
  // Signs in (SMTP AUTH) when both are given. A password goes to another
  // machine only inside TLS, whatever AllowUnencrypted says.
  QString User;
  QByteArray Password;
  // The certificates that the server's must chain to (a PEM file); empty:
  // the system's trusted certificates.
  QString CaFile;
};

// The file that holds the password for signing in to the mail server:
// "mail-password" in the folder of the user's own settings file
// (TSettingsStore::UserPath), never in the settings themselves.
QString MailPasswordPath();

// The password in `path` (its first line, without the line end). A missing
// file gives an empty password: no sign-in. A file that another account can
// read (any permission for its group or others), that belongs to another
// account or that cannot be read raises EMailError naming the file, and
// nothing is sent.
QByteArray ReadMailPassword(const QString& path);

// Whether the host is this machine (a loopback name or address), where
// mail does not cross the network.
bool IsLocalMailHost(const QString& host);

// What the client reports while it works; the mail form turns these into
// its status texts.
enum class TSmtpEvent {
  Connected,         // the server answered
  Disconnected,
  HostResolved,
  SendingMessage,
  PacketSent,        // sent bytes of total
  EncodingStart,     // text = file name
  EncodingEnd,       // text = file name
  Success,
  Failure,           // text = reason
};

struct TSmtpStatus {
  TSmtpEvent Event;
  QString Text;
  qint64 Sent = 0;
  qint64 Total = 0;
};

// The server could not be reached or refused the message.
class ESmtpError : public EMailError {
 public:
  enum class Kind { InvalidHost, ConnectionFailed, Refused, Aborted, Other };
  ESmtpError(Kind kind, QString message);
  ~ESmtpError() override;
  Kind ErrorKind() const { return kind_; }

 private:
  Kind kind_;
};

class TSmtpClient {
 public:
  TSmtpClient();
  ~TSmtpClient();
  TSmtpClient(const TSmtpClient&) = delete;
  TSmtpClient& operator=(const TSmtpClient&) = delete;

  void SetStatusHandler(std::function<void(const TSmtpStatus&)> handler);

  // Checks that the server is reachable and keeps its address for Send.
  // Throws ESmtpError (ConnectionFailed) when it is not.
  void Connect(const TSmtpServer& server);
  void Disconnect();
  bool IsConnected() const;

  // Sends one message: checks it first (EMailError, nothing sent), then
  // delivers it to every recipient or throws ESmtpError.
  void Send(const TMailMessage& message);

  // Asks the server to verify a user name or address (VRFY).
  bool Verify(const QString& name);
  // Asks the server for the members of a mailing list (EXPN).
  QStringList ExpandList(const QString& list);

  // Abandons the transfer under way; Send then throws ESmtpError (Aborted).
  void Abort();

  // The server's last reply line, for messages.
  QString LastReply() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};
