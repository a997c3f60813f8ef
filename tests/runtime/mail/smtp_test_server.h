#pragma once
// A small SMTP server on 127.0.0.1 for the tests: it answers the commands a
// client sends, refuses the recipients it is told to, and keeps every
// message it receives (after dot-unstuffing). It may offer STARTTLS with a
// certificate of the test's own and require a sign-in (AUTH PLAIN).

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class TTestSmtpServer {
 public:
  struct Message {
    QString MailFrom;
    QStringList Recipients;
    QByteArray Data;
    bool OverTls = false;
  };

  struct Options {
    QSet<QString> Refused;
    quint32 Address = 0x7f000001;  // IPv4, host byte order
    // PEM files: STARTTLS is offered when both are given.
    QString CertFile;
    QString KeyFile;
    // When a user is given, AUTH is offered and MAIL needs a sign-in.
    QByteArray User;
    QByteArray Password;
    // false: a message keeps its sender and recipients, not its data (a
    // benchmark's hundreds of messages).
    bool KeepData = true;
  };

  TTestSmtpServer();
  explicit TTestSmtpServer(Options options);
  ~TTestSmtpServer();

  int Port() const { return port_; }
  int Connections() const { return connections_; }
  std::vector<Message> Messages() const;
  // What came with each AUTH command ("user:password", or "" for a sign-in
  // in another form), and whether it came inside TLS.
  QStringList SignIns() const;
  int SignInsInClear() const { return signInsInClear_; }

  // A port on 127.0.0.1 where nothing listens.
  static int ClosedPort();

 private:
  void Run();
  void Serve(int fd);

  Options options_;
  void* tls_ = nullptr;  // SSL_CTX
  std::atomic<int> signInsInClear_{0};
  QStringList signIns_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  std::thread thread_;
};

// Reading a received message: the value of header `name` (its first line);
// the base64 content of the MIME part whose headers contain `marker`; the
// subject with its encoded words decoded.
QByteArray MailHeaderValue(const QByteArray& data, const QByteArray& name);
QByteArray MailPart(const QByteArray& data, const QByteArray& marker);
QString MailSubject(const QByteArray& data);
