#pragma once
// A small SMTP server on 127.0.0.1 for the tests: it answers the commands a
// client sends, refuses the recipients it is told to, and keeps every
// message it receives (after dot-unstuffing).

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
  };

  // Listens on 127.0.0.1, or on `address` (IPv4, host byte order).
  explicit TTestSmtpServer(QSet<QString> refused = {}, quint32 address = 0x7f000001);
  ~TTestSmtpServer();

  int Port() const { return port_; }
  int Connections() const { return connections_; }
  std::vector<Message> Messages() const;

  // A port on 127.0.0.1 where nothing listens.
  static int ClosedPort();

 private:
  void Run();
  void Serve(int fd);

  QSet<QString> refused_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  std::thread thread_;
};
