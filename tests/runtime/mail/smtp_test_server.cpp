/*
 * Runs an SMTP server for the tests on one background thread. The constructor optionally loads a
 * TLS context, binds a listening socket to a kernel-chosen port and starts Run. Run accepts one
 * connection at a time and hands it to Serve, which reads CRLF commands from a buffer, handles
 * DATA, STARTTLS and AUTH PLAIN, and records messages and sign-ins under mutex_ for the test
 * thread to read. Every wait polls for 50 ms, so setting stop_ in the destructor ends both loops
 * before the join. The free functions below read headers, parts and the subject back from received
 * bytes.
 */
#include "tests/runtime/mail/smtp_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

namespace {

// Binding port 0 lets the kernel pick a free port, which getsockname then reads back into port.
// Any failure of socket, bind or listen throws std::runtime_error. A backlog of 8 lets further
// clients wait while one connection is being served.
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

// One client's connection: plain, or inside TLS after STARTTLS.
struct TConn {
  int fd;
  // Null until STARTTLS. The socket itself is closed by Run, not here.
  SSL* ssl = nullptr;

  ~TConn() {
    if (ssl) {
      SSL_shutdown(ssl);
      SSL_free(ssl);
    }
  }

  // Loops because send and SSL_write may take only part of the buffer. MSG_NOSIGNAL keeps a client
  // that has gone from raising SIGPIPE. On an error the rest of the data is dropped silently.
  void SendAll(const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
      const int len = static_cast<int>(data.size() - done);
      const ssize_t n = ssl ? SSL_write(ssl, data.constData() + done, len)
                            : ::send(fd, data.constData() + done, static_cast<size_t>(len), MSG_NOSIGNAL);
      if (n <= 0) return;
      done += n;
    }
  }

  // Waits up to 50 ms for bytes; 0 when none came yet, -1 at the end.
  ssize_t Receive(char* buffer, size_t size) {
    // Bytes that OpenSSL has already decrypted do not show in poll on the socket, so poll is used
    // only when none are pending.
    if (!ssl || SSL_pending(ssl) == 0) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) return 0;
    }
    const ssize_t n = ssl ? SSL_read(ssl, buffer, static_cast<int>(size)) : ::recv(fd, buffer, size, 0);
    // Zero, which is end of stream, and an error both end the connection as -1.
    return n <= 0 ? -1 : n;
  }
};

QString AngleAddress(const QByteArray& arg) {
  const qsizetype lt = arg.indexOf('<');
  const qsizetype gt = arg.indexOf('>');
  if (lt < 0 || gt < lt) return QString::fromUtf8(arg.trimmed());
  return QString::fromUtf8(arg.mid(lt + 1, gt - lt - 1));
}

}  // namespace

TTestSmtpServer::TTestSmtpServer() : TTestSmtpServer(Options{}) {}

// The certificate is loaded before listening, so a bad file throws before any thread starts.
// STARTTLS is offered only when tls_ is set.
TTestSmtpServer::TTestSmtpServer(Options options) : options_(std::move(options)) {
  if (!options_.CertFile.isEmpty()) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, QFile::encodeName(options_.CertFile).constData()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, QFile::encodeName(options_.KeyFile).constData(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("the test server's certificate cannot be loaded");
    tls_ = ctx;
  }
  listenFd_ = ListenOnLoopback(port_, options_.Address);
  thread_ = std::thread([this] { Run(); });
}

// The thread is joined before the listening socket is closed, because Run polls that socket until
// it sees stop_.
TTestSmtpServer::~TTestSmtpServer() {
  stop_ = true;
  thread_.join();
  ::close(listenFd_);
  if (tls_) SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
}

// Copies under the mutex, since the server thread appends while tests read.
QStringList TTestSmtpServer::SignIns() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return signIns_;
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

// Connections are served one after another, and each one that is accepted adds to the count tests
// compare.
void TTestSmtpServer::Run() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The timeout lets the loop check stop_ every 50 ms when no client arrives.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    ++connections_;
    Serve(fd);
    ::close(fd);
  }
}

void TTestSmtpServer::Serve(int fd) {
  TConn conn{fd};
  const auto SendAll = [&conn](int, const QByteArray& data) { conn.SendAll(data); };
  SendAll(fd, "220 test ESMTP ready\r\n");
  QByteArray buffer;
  Message current;
  // The parser's state for the whole connection: inData while a message body is being read,
  // signedIn after a successful AUTH, and awaitingAuth after a 334 prompt.
  bool inData = false;
  bool signedIn = false;
  bool awaitingAuth = false;
  while (!stop_) {
    char chunk[4096];
    const ssize_t n = conn.Receive(chunk, sizeof chunk);
    // A poll timeout returns 0 and loops back to check stop_. A negative value means the client
    // has gone.
    if (n == 0) continue;
    if (n < 0) return;
    buffer.append(chunk, n);
    // Handles every complete command or body in the buffer, then waits for more bytes.
    for (;;) {
      if (inData) {
        // The body ends at CRLF "." CRLF. It keeps its own final CRLF (end + 2) while the buffer
        // drops all 5 terminator bytes. For "a\r\n.\r\n", end is 1, the data is "a\r\n" and 6
        // bytes are removed.
        const qsizetype end = buffer.indexOf("\r\n.\r\n");
        if (end < 0) break;
        QByteArray data = buffer.left(end + 2);
        buffer.remove(0, end + 5);
        // Dot-unstuffing: a doubled dot at the start of a line loses one dot, the first line
        // included.
        data.replace("\r\n..", "\r\n.");
        if (data.startsWith("..")) data.remove(0, 1);
        if (options_.KeepData) current.Data = data;
        current.OverTls = conn.ssl != nullptr;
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
      // "MAIL FROM:<a@x>" gives the verb "MAIL" and the argument "FROM:<a@x>", because the
      // argument starts after the four letters and one space.
      const QByteArray verb = line.left(4).toUpper();
      const QByteArray arg = line.mid(5);
      if (verb == "EHLO" || verb == "HELO") {
        QByteArray reply = "250-test\r\n";
        // STARTTLS is offered only on a plain connection with a context loaded. AUTH is offered
        // only when a user is configured.
        if (tls_ && !conn.ssl) reply += "250-STARTTLS\r\n";
        if (!options_.User.isEmpty()) reply += "250-AUTH PLAIN\r\n";
        SendAll(fd, reply + "250 8BITMIME\r\n");
      } else if (line.toUpper() == "STARTTLS" && tls_ && !conn.ssl) {
        SendAll(fd, "220 go ahead\r\n");
        conn.ssl = SSL_new(static_cast<SSL_CTX*>(tls_));
        SSL_set_fd(conn.ssl, fd);
        if (SSL_accept(conn.ssl) != 1) return;  // the client refused the certificate
        // Bytes that arrived in clear after STARTTLS are dropped, so nothing sent before the
        // handshake is read as a command inside TLS.
        buffer.clear();
      } else if (awaitingAuth || (verb == "AUTH" && !options_.User.isEmpty())) {
        // AUTH PLAIN, its answer ("\0user\0password" in base64) on the line
        // or on the next one.
        const QList<QByteArray> words = arg.split(' ');
        // "AUTH PLAIN" alone gets an empty 334 prompt, and the next line, whatever it holds, is
        // taken as the answer. That is why awaitingAuth is tested before any verb.
        if (!awaitingAuth && words.value(0).toUpper() == "PLAIN" && words.size() == 1) {
          awaitingAuth = true;
          SendAll(fd, "334 \r\n");
          continue;
        }
        const QByteArray answer = awaitingAuth ? line : words.value(1);
        const bool plain = awaitingAuth || words.value(0).toUpper() == "PLAIN";
        awaitingAuth = false;
        // The decoded answer splits at NUL bytes into three parts, and the second and third give
        // "user:password". Any other mechanism or shape is recorded as "".
        const QList<QByteArray> parts = QByteArray::fromBase64(answer).split('\0');
        const QByteArray given = plain && parts.size() == 3 ? parts[1] + ":" + parts[2] : QByteArray();
        {
          std::lock_guard<std::mutex> lock(mutex_);
          signIns_ << QString::fromUtf8(given);
        }
        if (!conn.ssl) ++signInsInClear_;
        // Each AUTH replaces the previous result, so a later failed attempt signs the client out
        // again.
        signedIn = given == options_.User + ":" + options_.Password;
        SendAll(fd, signedIn ? "235 2.7.0 Authentication successful\r\n" : "535 5.7.8 Authentication failed\r\n");
      } else if (verb == "MAIL" && !options_.User.isEmpty() && !signedIn) {
        SendAll(fd, "530 5.7.0 Authentication required\r\n");
      } else if (verb == "MAIL") {
        current = Message{};
        current.MailFrom = AngleAddress(arg);
        SendAll(fd, "250 OK\r\n");
      } else if (verb == "RCPT") {
        const QString to = AngleAddress(arg);
        // A refused recipient is not added, so a message whose only recipient was refused has
        // none.
        if (options_.Refused.contains(to)) {
          SendAll(fd, "550 5.1.1 No such user\r\n");
        } else {
          current.Recipients << to;
          SendAll(fd, "250 OK\r\n");
        }
      } else if (verb == "DATA") {
        inData = true;
        SendAll(fd, "354 End data with <CR><LF>.<CR><LF>\r\n");
      } else if (verb == "VRFY") {
        // VRFY compares the trimmed argument with the refused set.
        SendAll(fd, options_.Refused.contains(QString::fromUtf8(arg.trimmed())) ? "550 unknown\r\n" : "250 known\r\n");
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

// The regular expression is multi-line and anchored at a line start, and only the first match
// counts. The Latin-1 round trip keeps each byte as one character.
QByteArray MailHeaderValue(const QByteArray& data, const QByteArray& name) {
  const QRegularExpression re(QStringLiteral("(?m)^%1: ([^\r\n]*)").arg(QString::fromLatin1(name)));
  return re.match(QString::fromLatin1(data)).captured(1).toLatin1();
}

// Finds the marker, skips to the blank line ending that part's headers, and takes everything up to
// the next "\r\n--" boundary line. Line breaks are removed before base64 decoding. An absent
// marker gives an empty result.
QByteArray MailPart(const QByteArray& data, const QByteArray& marker) {
  const qsizetype at = data.indexOf(marker);
  if (at < 0) return {};
  const qsizetype start = data.indexOf("\r\n\r\n", at) + 4;
  const qsizetype end = data.indexOf("\r\n--", start);
  QByteArray b64 = data.mid(start, end - start);
  b64.replace("\r\n", "");
  return QByteArray::fromBase64(b64);
}

QString MailSubject(const QByteArray& data) {
  // The header with its folded lines.
  const QRegularExpression header(QStringLiteral("(?m)^Subject: ((?:[^\r\n]*)(?:\r\n[ \t][^\r\n]*)*)"));
  // The capture includes folded continuation lines, those that start with a space or tab.
  const QString value = header.match(QString::fromLatin1(data)).captured(1);
  const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([^?]*)\\?="));
  QByteArray utf8;
  bool encoded = false;
  // Bytes from all encoded words are joined before UTF-8 decoding, so a character split across two
  // words comes back whole. A subject with no encoded word is returned as it is, folds included.
  for (auto it = word.globalMatch(value); it.hasNext();) {
    utf8 += QByteArray::fromBase64(it.next().captured(1).toLatin1());
    encoded = true;
  }
  return encoded ? QString::fromUtf8(utf8) : value;
}
