#include "tests/runtime/mail/smtp_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

int ListenOnLoopback(int& port, quint32 address = INADDR_LOOPBACK) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(address);
  addr.sin_port = 0;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

void SendAll(int fd, const QByteArray& data) {
  qsizetype done = 0;
  while (done < data.size()) {
    const ssize_t n = ::send(fd, data.constData() + done, static_cast<size_t>(data.size() - done), MSG_NOSIGNAL);
    if (n <= 0) return;
    done += n;
  }
}

QString AngleAddress(const QByteArray& arg) {
  const qsizetype lt = arg.indexOf('<');
  const qsizetype gt = arg.indexOf('>');
  if (lt < 0 || gt < lt) return QString::fromUtf8(arg.trimmed());
  return QString::fromUtf8(arg.mid(lt + 1, gt - lt - 1));
}

}  // namespace

TTestSmtpServer::TTestSmtpServer(QSet<QString> refused, quint32 address) : refused_(std::move(refused)) {
  listenFd_ = ListenOnLoopback(port_, address);
  thread_ = std::thread([this] { Run(); });
}

TTestSmtpServer::~TTestSmtpServer() {
  stop_ = true;
  thread_.join();
  ::close(listenFd_);
}

std::vector<TTestSmtpServer::Message> TTestSmtpServer::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

int TTestSmtpServer::ClosedPort() {
  int port = 0;
  const int fd = ListenOnLoopback(port);
  ::close(fd);
  return port;
}

void TTestSmtpServer::Run() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    ++connections_;
    Serve(fd);
    ::close(fd);
  }
}

void TTestSmtpServer::Serve(int fd) {
  SendAll(fd, "220 test ESMTP ready\r\n");
  QByteArray buffer;
  Message current;
  bool inData = false;
  while (!stop_) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return;
    buffer.append(chunk, n);
    for (;;) {
      if (inData) {
        const qsizetype end = buffer.indexOf("\r\n.\r\n");
        if (end < 0) break;
        QByteArray data = buffer.left(end + 2);
        buffer.remove(0, end + 5);
        data.replace("\r\n..", "\r\n.");
        if (data.startsWith("..")) data.remove(0, 1);
        current.Data = data;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          messages_.push_back(current);
        }
        current = Message{};
        inData = false;
        SendAll(fd, "250 queued\r\n");
        continue;
      }
      const qsizetype eol = buffer.indexOf("\r\n");
      if (eol < 0) break;
      const QByteArray line = buffer.left(eol);
      buffer.remove(0, eol + 2);
      const QByteArray verb = line.left(4).toUpper();
      const QByteArray arg = line.mid(5);
      if (verb == "EHLO" || verb == "HELO") {
        SendAll(fd, "250-test\r\n250 8BITMIME\r\n");
      } else if (verb == "MAIL") {
        current = Message{};
        current.MailFrom = AngleAddress(arg);
        SendAll(fd, "250 OK\r\n");
      } else if (verb == "RCPT") {
        const QString to = AngleAddress(arg);
        if (refused_.contains(to)) {
          SendAll(fd, "550 5.1.1 No such user\r\n");
        } else {
          current.Recipients << to;
          SendAll(fd, "250 OK\r\n");
        }
      } else if (verb == "DATA") {
        inData = true;
        SendAll(fd, "354 End data with <CR><LF>.<CR><LF>\r\n");
      } else if (verb == "VRFY") {
        SendAll(fd, refused_.contains(QString::fromUtf8(arg.trimmed())) ? "550 unknown\r\n" : "250 known\r\n");
      } else if (verb == "EXPN") {
        SendAll(fd, "250-Anne <anne@example.com>\r\n250 Paul <paul@example.com>\r\n");
      } else if (verb == "RSET" || verb == "NOOP") {
        SendAll(fd, "250 OK\r\n");
      } else if (verb == "QUIT") {
        SendAll(fd, "221 bye\r\n");
        return;
      } else {
        SendAll(fd, "502 not implemented\r\n");
      }
    }
  }
}
