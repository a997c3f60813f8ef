/*
 * Sends mail built by BuildMimeMessage over SMTP through libcurl, and reads the optional password
 * file. Connect checks the server settings and tests that a connection can be made, then drops it;
 * Send, Verify and ExpandList each build their own handle with Impl::NewHandle and run it through
 * Impl::Perform, so every command connects again. Perform drives curl's multi interface while Qt
 * processes events, and the Debug and Progress callbacks record server replies, report upload
 * progress and carry an Abort into curl. Any failed transfer in Send or Connect goes through Fail,
 * which classifies it, reports it and throws ESmtpError; Verify and ExpandList return false or an
 * empty list instead.
 */
#include "runtime/mail/smtp_client.h"

#include <QRegularExpression>

#include <curl/curl.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/settings/settings_store.h"

ESmtpError::ESmtpError(Kind kind, QString message) : EMailError(std::move(message)), kind_(kind) {}
ESmtpError::~ESmtpError() = default;

namespace {

// curl_global_init runs once per process, the first time a handle is made, whichever thread gets
// there first.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TUpload {
  QByteArray data;
  qsizetype offset = 0;
};

// Copies at most what curl asks for from where the last call stopped; returning 0 tells curl the
// message is over. A 100-byte message with a 64-byte buffer goes as 64, then 36, then 0.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* up = static_cast<TUpload*>(user);
  const size_t n = std::min(size * count, static_cast<size_t>(up->data.size() - up->offset));
  std::memcpy(buffer, up->data.constData() + up->offset, n);
  up->offset += static_cast<qsizetype>(n);
  return n;
}

// Collects the server's VRFY or EXPN output; returning the full count tells curl all was taken.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  static_cast<QByteArray*>(user)->append(data, static_cast<qsizetype>(size * count));
  return size * count;
}

QByteArray ServerUrl(const TSmtpServer& server) {
  return "smtp://" + QUrl::toPercentEncoding(server.Host, ":[]") + ":" + QByteArray::number(server.Port);
}

}  // namespace

bool IsLocalMailHost(const QString& host) {
  const QString h = host.trimmed();
  if (h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  // Any dotted form starting with 127 matches; the other numbers are not range-checked.
  static const QRegularExpression loopback4(QStringLiteral(R"(^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$)"));
  return h == QLatin1String("::1") || h == QLatin1String("[::1]") || loopback4.match(h).hasMatch();
}

QString MailPasswordPath() {
  return QFileInfo(TSettingsStore::UserPath()).dir().filePath(QStringLiteral("mail-password"));
}

QByteArray ReadMailPassword(const QString& path) {
  // Opened first and checked through the descriptor, so the file checked is
  // the file read.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    // No file means no password, so NewHandle signs in with nothing and no error is raised.
    if (errno == ENOENT) return {};
    throw EMailError(QStringLiteral("The mail password file %1 cannot be read (%2): nothing was sent.")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
  }
  struct stat st {};
  QString refusal;
  // Checked in order: a regular file, owned by the effective user, with no group or other
  // permission bits.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    refusal = QStringLiteral("The mail password file %1 is not a file: nothing was sent.").arg(path);
  else if (st.st_uid != ::geteuid())
    refusal = QStringLiteral("The mail password file %1 belongs to another account: nothing was sent. "
                             "Keep your own copy, readable by you only.").arg(path);
  else if ((st.st_mode & 077) != 0)
    refusal = QStringLiteral("The mail password file %1 can be read by other accounts: nothing was sent. "
                             "Make it readable by you only (chmod 600 %1) and change the password.").arg(path);
  QByteArray content;
  if (refusal.isEmpty()) {
    char chunk[1024];
    ssize_t n;
    while (content.size() < 4096 && (n = ::read(fd, chunk, sizeof chunk)) > 0) content.append(chunk, n);
  }
  ::close(fd);
  // The descriptor is closed before a refusal is thrown.
  if (!refusal.isEmpty()) throw EMailError(refusal);
  const qsizetype eol = content.indexOf('\n');
  // Only the first line counts, with a CR before the LF dropped: secret CR LF and more gives
  // secret.
  QByteArray password = eol < 0 ? content : content.left(eol);
  if (password.endsWith('\r')) password.chop(1);
  content.fill('\0');
  return password;
}

struct TSmtpClient::Impl {
  // The stored password is overwritten with zeros when the client goes.
  ~Impl() { server.Password.fill('\0'); }

  std::function<void(const TSmtpStatus&)> status;
  TSmtpServer server;
  bool connected = false;
  bool aborted = false;
  QString lastReply;
  QString errorReply;  // the first 4xx or 5xx reply of the transfer

  void Report(TSmtpEvent e, const QString& text = {}, qint64 sent = 0, qint64 total = 0) {
    if (status) status({e, text, sent, total});
  }

  static int Debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    if (type == CURLINFO_HEADER_IN) {
      auto* self = static_cast<Impl*>(user);
      const QString line = QString::fromUtf8(data, static_cast<qsizetype>(size)).trimmed();
      // Returns 0 in every case, as curl requires of this callback.
      if (line.isEmpty()) return 0;
      self->lastReply = line;
      // A later 2xx line leaves the first refusal in place, while lastReply always follows the
      // newest line.
      if (self->errorReply.isEmpty() && (line.startsWith(QLatin1Char('4')) || line.startsWith(QLatin1Char('5'))))
        self->errorReply = line;
    }
    return 0;
  }

  static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    auto* self = static_cast<Impl*>(user);
    if (ultotal > 0 && ulnow > 0) self->Report(TSmtpEvent::PacketSent, {}, ulnow, ultotal);
    // A nonzero return makes curl stop the transfer with CURLE_ABORTED_BY_CALLBACK, so Abort also
    // takes effect inside curl.
    return self->aborted ? 1 : 0;
  }

  // A handle set up for the server; the caller adds what the command needs.
  CURL* NewHandle() {
    GlobalInit();
    CURL* h = curl_easy_init();
    if (!h) throw ESmtpError(ESmtpError::Kind::Other, QStringLiteral("The mail library could not start."));
    curl_easy_setopt(h, CURLOPT_URL, ServerUrl(server).constData());
    // A stripped STARTTLS must not send the mail, nor a password, in clear
    // without a word.
    const bool signIn = !server.User.isEmpty() && !server.Password.isEmpty();
    // A remote host with AllowUnencrypted but a user and password still requires TLS; a local host
    // may always fall back to plain text.
    const bool plainAllowed = IsLocalMailHost(server.Host) || (server.AllowUnencrypted && !signIn);
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(plainAllowed ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!server.CaFile.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, QFile::encodeName(server.CaFile).constData());
    if (signIn) {
      curl_easy_setopt(h, CURLOPT_USERNAME, server.User.toUtf8().constData());
      curl_easy_setopt(h, CURLOPT_PASSWORD, server.Password.constData());
    }
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 20L);
    // A transfer slower than 1 byte a second for 60 seconds is stopped.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Verbose mode is what makes curl call Debug with each reply line.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &Impl::Debug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);
    // Progress is called only when this is 0.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Impl::Progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    return h;
  }

  // Runs the transfer while the application keeps painting its windows.
  CURLcode Perform(CURL* h) {
    // The per-transfer state is reset here, so an Abort made before this transfer has no effect on
    // it.
    aborted = false;
    lastReply.clear();
    errorReply.clear();
    CURLM* multi = curl_multi_init();
    curl_multi_add_handle(multi, h);
    int running = 1;
    CURLcode result = CURLE_OK;
    while (running > 0) {
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
      if (running == 0) break;
      // Waits at most 50 ms so windows keep painting; user input stays queued until the transfer
      // ends.
      curl_multi_poll(multi, nullptr, 0, 50, nullptr);
      if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      if (aborted) {
        result = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
    }
    int left = 0;
    // curl's own result, when it reports one, replaces the loop's; after a break before completion
    // the loop's value stands.
    while (CURLMsg* msg = curl_multi_info_read(multi, &left))
      if (msg->msg == CURLMSG_DONE) result = msg->data.result;
    curl_multi_remove_handle(multi, h);
    curl_multi_cleanup(multi);
    return result;
  }

  [[noreturn]] void Fail(CURLcode code) {
    // A 4xx or 5xx reply means the server refused what was asked, whatever
    // curl made of it (a refused recipient comes back as a send error).
    const bool refused = !errorReply.isEmpty();
    ESmtpError::Kind kind = ESmtpError::Kind::Other;
    // Abort wins over a refusal, a refusal over the curl code: a send error with a 550 reply
    // recorded is Refused, its text curl's message followed by the reply.
    if (code == CURLE_ABORTED_BY_CALLBACK)
      kind = ESmtpError::Kind::Aborted;
    else if (refused)
      kind = ESmtpError::Kind::Refused;
    else if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_URL_MALFORMAT)
      kind = ESmtpError::Kind::InvalidHost;
    else if (code == CURLE_COULDNT_CONNECT || code == CURLE_OPERATION_TIMEDOUT)
      kind = ESmtpError::Kind::ConnectionFailed;
    QString text = QString::fromUtf8(curl_easy_strerror(code));
    if (kind == ESmtpError::Kind::Refused) text += QStringLiteral(": ") + errorReply;
    Report(TSmtpEvent::Failure, text);
    throw ESmtpError(kind, text);
  }
};

TSmtpClient::TSmtpClient() : d_(std::make_unique<Impl>()) {}
TSmtpClient::~TSmtpClient() = default;

void TSmtpClient::SetStatusHandler(std::function<void(const TSmtpStatus&)> handler) { d_->status = std::move(handler); }

void TSmtpClient::Connect(const TSmtpServer& server) {
  // Cleared first, so a failed Connect leaves the client disconnected.
  d_->connected = false;
  if (server.Host.trimmed().isEmpty() || server.Port <= 0 || server.Port > 65535)
    throw ESmtpError(ESmtpError::Kind::InvalidHost, QStringLiteral("No mail server is set."));
  d_->server = server;
  CURL* h = d_->NewHandle();
  // Only the connection is set up and then dropped; the server settings stored above serve every
  // later command.
  curl_easy_setopt(h, CURLOPT_CONNECT_ONLY, 1L);
  const CURLcode rc = d_->Perform(h);
  curl_easy_cleanup(h);
  if (rc != CURLE_OK) d_->Fail(rc);
  d_->Report(TSmtpEvent::HostResolved);
  d_->connected = true;
  d_->Report(TSmtpEvent::Connected);
}

void TSmtpClient::Disconnect() {
  // Only the flag changes and nothing goes over the network; a second call reports nothing.
  if (!d_->connected) return;
  d_->connected = false;
  d_->Report(TSmtpEvent::Disconnected);
}

bool TSmtpClient::IsConnected() const { return d_->connected; }

void TSmtpClient::Send(const TMailMessage& message) {
  if (!d_->connected)
    throw ESmtpError(ESmtpError::Kind::ConnectionFailed, QStringLiteral("Not connected to a mail server."));
  // Bad recipients throw here, before any network use; Bcc addresses are included, so they receive
  // the message.
  const QStringList recipients = MailRecipients(message);
  const QByteArray boundary = "=_" + QUuid::createUuid().toByteArray(QUuid::Id128);
  const QByteArray messageId = QUuid::createUuid().toByteArray(QUuid::Id128) + "@" +
                               message.FromAddress.section(QLatin1Char('@'), 1).toLatin1();
  // All starts are reported, then the whole message is built, then all ends.
  for (const QString& path : message.Attachments) d_->Report(TSmtpEvent::EncodingStart, QFileInfo(path).fileName());
  TUpload upload{BuildMimeMessage(message, QDateTime::currentDateTime(), boundary, messageId)};
  for (const QString& path : message.Attachments) d_->Report(TSmtpEvent::EncodingEnd, QFileInfo(path).fileName());

  CURL* h = d_->NewHandle();
  const QByteArray from = "<" + message.FromAddress.trimmed().toLatin1() + ">";
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
  curl_slist* rcpt = nullptr;
  for (const QString& r : recipients) rcpt = curl_slist_append(rcpt, ("<" + r.toLatin1() + ">").constData());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadUpload);
  curl_easy_setopt(h, CURLOPT_READDATA, &upload);
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.data.size()));
  d_->Report(TSmtpEvent::SendingMessage);
  const CURLcode rc = d_->Perform(h);
  // The recipient list is freed only after Perform, since curl keeps using it during the transfer.
  curl_slist_free_all(rcpt);
  curl_easy_cleanup(h);
  if (rc != CURLE_OK) d_->Fail(rc);
  d_->Report(TSmtpEvent::Success);
}

bool TSmtpClient::Verify(const QString& name) {
  if (!d_->connected || name.trimmed().isEmpty() || name.contains(QLatin1Char('\r')) ||
      name.contains(QLatin1Char('\n')))
    return false;
  CURL* h = d_->NewHandle();
  // With recipients set, no upload and no custom request, curl issues VRFY; the rejected CR and LF
  // cannot add commands to it.
  curl_slist* rcpt = curl_slist_append(nullptr, name.trimmed().toUtf8().constData());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
  QByteArray body;
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  const CURLcode rc = d_->Perform(h);
  curl_slist_free_all(rcpt);
  curl_easy_cleanup(h);
  // Any failure gives false instead of an exception; LastReply holds the server's last line.
  return rc == CURLE_OK;
}

QStringList TSmtpClient::ExpandList(const QString& list) {
  QStringList members;
  if (!d_->connected || list.trimmed().isEmpty() || list.contains(QLatin1Char('\r')) ||
      list.contains(QLatin1Char('\n')))
    return members;
  CURL* h = d_->NewHandle();
  curl_slist* rcpt = curl_slist_append(nullptr, list.trimmed().toUtf8().constData());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "EXPN");
  QByteArray body;
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  const CURLcode rc = d_->Perform(h);
  curl_slist_free_all(rcpt);
  curl_easy_cleanup(h);
  if (rc != CURLE_OK) return members;
  for (const QByteArray& raw : body.split('\n')) {
    QByteArray line = raw.trimmed();
    // The 4-character code prefix is cut from each 25x line: 250-Ann <a@b> gives Ann <a@b>; other
    // lines are kept as they are.
    if (line.size() > 4 && line.startsWith("25")) line = line.mid(4).trimmed();
    if (!line.isEmpty()) members << QString::fromUtf8(line);
  }
  return members;
}

// Seen by Perform's loop within about 50 ms and by curl through Progress, only during a transfer.
void TSmtpClient::Abort() { d_->aborted = true; }

// The newest line of the last transfer; empty after one with no reply.
QString TSmtpClient::LastReply() const { return d_->lastReply; }
