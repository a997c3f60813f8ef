// Mail over SMTP against a server on 127.0.0.1 that keeps what it receives.

#include <gtest/gtest.h>

#include <QFile>

#include <arpa/inet.h>
#include <sys/stat.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "runtime/mail/mail_message.h"
#include "runtime/mail/smtp_client.h"
#include "tests/runtime/mail/smtp_test_server.h"
#include "tests/support/test_support.h"

namespace {

// Removes the "Date: " header line together with the line break before it, so two copies of a
// message built at different moments compare equal. For "A\r\nDate: x\r\nB", the removal starts at
// the "\r\n" after A and stops before the next "\r\n", which leaves "A\r\nB".
QByteArray WithoutDate(QByteArray data) {
  const qsizetype at = data.indexOf("\r\nDate: ");
  // Searching from at + 2 skips the line break in front of "Date: ", so the end found is the one
  // that closes the Date line.
  const qsizetype end = data.indexOf("\r\n", at + 2);
  return data.remove(at, end - at);
}

// Each test gets a fresh temporary directory for the attachment and password files it writes. The
// directory goes away with the fixture.
class MailTest : public ::testing::Test {
 protected:
  QTemporaryDir dir_;

  // Writes the bytes under the temporary directory and returns the full path. EXPECT_TRUE is used
  // rather than ASSERT_TRUE because gtest's fatal assertions need a function that returns void.
  QString WriteFile(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  // Builds the message the tests send: a non-ASCII sender name and subject, one recipient and one
  // attachment. Cc and Bcc each hold one empty entry, and the first test shows these add no
  // recipient. An empty To entry, by contrast, is refused in the header test.
  static TMailMessage Statement(const QString& to, const QString& attachment) {
    TMailMessage m;
    m.FromName = QStringLiteral("Société Nord");
    m.FromAddress = QStringLiteral("comptes@nord.example");
    m.To = {to};
    m.Cc = {QString()};
    m.Bcc = {QString()};
    m.Subject = QStringLiteral("Relevé de compte – décembre");
    // Sent as it is, the line holding a lone "." would end the SMTP DATA section. The first test
    // checks that it arrives intact, which needs the client to dot-stuff it and the server to undo
    // that.
    m.Body = QStringLiteral("Bonjour,\nVoici votre relevé.\n.\nMerci et à bientôt.\n");
    m.Attachments = {attachment};
    return m;
  }
};

TEST_F(MailTest, MessagesArriveExactlyEachWithItsOwnAttachment) {
  TTestSmtpServer server;
  std::vector<TSmtpEvent> events;
  TSmtpClient client;
  // Every status event is kept in order, so the count of successes and the first and last events
  // can be checked after Disconnect.
  client.SetStatusHandler([&](const TSmtpStatus& s) { events.push_back(s.Event); });
  client.Connect({QStringLiteral("127.0.0.1"), server.Port()});

  QByteArray binary;
  // The bytes 0, 7, 14 and so on, modulo 256, cover CR, LF and '.' among many other byte values in
  // a 5000-byte attachment.
  for (int i = 0; i < 5000; ++i) binary.append(static_cast<char>(i * 7 % 256));
  // Ending the file with the DATA terminator checks that attachment content cannot end the
  // transfer early.
  binary.append("\r\n.\r\n");
  const TMailMessage first = Statement(QStringLiteral("a@client.example"), WriteFile("stmtA.doc", binary));
  const TMailMessage second =
      Statement(QStringLiteral("b@client.example"), WriteFile("stmtB.doc", QByteArray("second file\r\n")));
  client.Send(first);
  client.Send(second);
  client.Disconnect();

  // Messages returns a copy taken under the server's mutex, so later activity on the server thread
  // does not change it.
  const auto received = server.Messages();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].MailFrom, QStringLiteral("comptes@nord.example"));
  EXPECT_EQ(received[0].Recipients, QStringList{QStringLiteral("a@client.example")});
  EXPECT_EQ(received[1].Recipients, QStringList{QStringLiteral("b@client.example")});

  // The bytes received are the bytes built, but for the Date line.
  const QByteArray data = received[0].Data;
  // The boundary is the text between the first pair of double quotes in Content-Type. The
  // Message-ID loses its angle brackets. The rebuild below then uses the very values the client
  // chose.
  const QByteArray boundary = MailHeaderValue(data, "Content-Type").split('"').value(1);
  const QByteArray id = MailHeaderValue(data, "Message-ID").mid(1).chopped(1);
  ASSERT_FALSE(boundary.isEmpty());
  // Rebuilding the first message with that boundary and id must give the received bytes exactly
  // once both Date lines are removed. Any change made by stuffing in transit would have to be
  // undone exactly by the server.
  EXPECT_EQ(WithoutDate(data), WithoutDate(BuildMimeMessage(first, QDateTime::currentDateTime(), boundary, id)));

  // French text and the attachment decode intact; each message has only its own file.
  EXPECT_EQ(QString::fromUtf8(MailPart(data, "text/plain")),
            QStringLiteral("Bonjour,\r\nVoici votre relevé.\r\n.\r\nMerci et à bientôt.\r\n"));
  // MailPart base64-decodes the part, so equality shows that all 5000 bytes and the trailing
  // terminator survive encoding and transfer.
  EXPECT_EQ(MailPart(data, "filename=\"stmtA.doc\""), binary);
  // Each Send builds from its own message only: neither attachment appears in the other message.
  EXPECT_FALSE(data.contains("stmtB.doc"));
  EXPECT_EQ(MailPart(received[1].Data, "filename=\"stmtB.doc\""), QByteArray("second file\r\n"));
  EXPECT_FALSE(received[1].Data.contains("stmtA.doc"));
  EXPECT_TRUE(data.contains("Subject: =?UTF-8?B?"));

  // There is one Success per message. The first event comes from Connect and the last from
  // Disconnect.
  EXPECT_EQ(std::count(events.begin(), events.end(), TSmtpEvent::Success), 2);
  EXPECT_EQ(events.front(), TSmtpEvent::HostResolved);
  EXPECT_EQ(events.back(), TSmtpEvent::Disconnected);
}

TEST_F(MailTest, RefusedRecipientAndUnreachableServerAreFailures) {
  // The server answers RCPT for this address with 550, so the client must report a refusal instead
  // of a sent message.
  TTestSmtpServer server({.Refused = {QStringLiteral("nobody@client.example")}});
  TSmtpClient client;
  bool failureReported = false;
  // Records whether a Failure status was reported as well as the exception.
  client.SetStatusHandler([&](const TSmtpStatus& s) { failureReported |= s.Event == TSmtpEvent::Failure; });
  client.Connect({QStringLiteral("127.0.0.1"), server.Port()});
  try {
    client.Send(Statement(QStringLiteral("nobody@client.example"), WriteFile("s.doc", "x")));
    FAIL() << "a refused recipient was reported as sent";
  } catch (const ESmtpError& e) {
    EXPECT_EQ(e.ErrorKind(), ESmtpError::Kind::Refused);
    // The server's reply code is carried into the error text.
    EXPECT_TRUE(e.Message().contains(QStringLiteral("550"))) << e.Message().toStdString();
  }
  EXPECT_TRUE(failureReported);
  // No message is queued, because the only recipient was refused.
  EXPECT_TRUE(server.Messages().empty());

  TSmtpClient offline;
  try {
    // ClosedPort bound a port and then closed it, so nothing listens there and Connect must throw
    // ConnectionFailed.
    offline.Connect({QStringLiteral("127.0.0.1"), TTestSmtpServer::ClosedPort()});
    FAIL() << "an unreachable server was reported as connected";
  } catch (const ESmtpError& e) {
    EXPECT_EQ(e.ErrorKind(), ESmtpError::Kind::ConnectionFailed);
  }
  EXPECT_FALSE(offline.IsConnected());
  // A client whose Connect failed still refuses to send.
  EXPECT_THROW(offline.Send(Statement(QStringLiteral("a@client.example"), WriteFile("t.doc", "x"))), ESmtpError);
}

TEST_F(MailTest, HeaderInjectionIsRefusedBeforeAnythingIsSent) {
  TTestSmtpServer server;
  TSmtpClient client;
  client.Connect({QStringLiteral("127.0.0.1"), server.Port()});
  // Send opens a connection of its own for each message, as the sign-in test's three sign-ins
  // show. An unchanged count after all the faults therefore shows that every check runs before a
  // connection opens.
  const int connectionsAfterConnect = server.Connections();
  const QString attachment = WriteFile("s.doc", "x");
  // Each fault breaks one field of an otherwise valid message: an embedded line break, two
  // addresses in one entry, a display name, a trailing newline, an empty To, or an attachment path
  // that does not exist.
  const std::function<void(TMailMessage&)> faults[] = {
      [](TMailMessage& m) { m.To = {QStringLiteral("a@client.example\r\nRCPT TO:<x@evil.example>")}; },
      [](TMailMessage& m) { m.Cc = {QStringLiteral("a@client.example, b@client.example")}; },
      [](TMailMessage& m) { m.Bcc = {QStringLiteral("Anne <a@client.example>")}; },
      [](TMailMessage& m) { m.Subject = QStringLiteral("Relevé\r\nBcc: x@evil.example"); },
      [](TMailMessage& m) { m.FromName = QStringLiteral("Nord\nX-Evil: 1"); },
      [](TMailMessage& m) { m.FromAddress = QStringLiteral("comptes@nord.example\n"); },
      [](TMailMessage& m) { m.To = {QString()}; },
      [&](TMailMessage& m) { m.Attachments = {attachment + QStringLiteral(".missing")}; },
  };
  for (const auto& fault : faults) {
    TMailMessage m = Statement(QStringLiteral("a@client.example"), attachment);
    fault(m);
    EXPECT_THROW(client.Send(m), EMailError);
  }
  EXPECT_EQ(server.Connections(), connectionsAfterConnect);
  EXPECT_TRUE(server.Messages().empty());
}

TEST_F(MailTest, SenderNamesAreQuotedOrEncoded) {
  const QString attachment = WriteFile("n.doc", "x");
  // Each case pairs a sender name with the From header expected. Quotes and backslashes are
  // escaped with a backslash inside a quoted string, and a trailing backslash is escaped too. A
  // name made only of blanks leaves the bare address, and a non-ASCII name becomes an encoded
  // word.
  const struct {
    const char* name;
    const char* header;
  } cases[] = {
      {"Nord", "\"Nord\" <comptes@nord.example>"},
      {"Nord\\", "\"Nord\\\\\" <comptes@nord.example>"},  // a trailing backslash stays inside
      {"Le \"Nord\"", "\"Le \\\"Nord\\\"\" <comptes@nord.example>"},
      {"A\\\"B", "\"A\\\\\\\"B\" <comptes@nord.example>"},
      {"  ", "comptes@nord.example"},
      {"Soci\xc3\xa9t\xc3\xa9", "=?UTF-8?B?U29jacOpdMOp?= <comptes@nord.example>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMailMessage m = Statement(QStringLiteral("a@client.example"), attachment);
    m.FromName = QString::fromUtf8(c.name);
    // Building directly with a fixed boundary and id needs no server, and only the From header is
    // compared.
    const QByteArray data = BuildMimeMessage(m, QDateTime::currentDateTime(), "b", "id@x");
    EXPECT_EQ(MailHeaderValue(data, "From"), QByteArray(c.header));
  }
}

TEST_F(MailTest, VerifyAndExpandAskTheServer) {
  // "ghost" is in the refused set, so VRFY for it gets 550 and Verify returns false. Any other
  // name gets 250.
  TTestSmtpServer server({.Refused = {QStringLiteral("ghost")}});
  TSmtpClient client;
  client.Connect({QStringLiteral("127.0.0.1"), server.Port()});
  EXPECT_TRUE(client.Verify(QStringLiteral("anne")));
  EXPECT_FALSE(client.Verify(QStringLiteral("ghost")));
  // The server answers EXPN with a fixed two-line reply. ExpandList must gather both lines of that
  // multi-line reply and keep each name with its address.
  EXPECT_EQ(client.ExpandList(QStringLiteral("staff")),
            (QStringList{QStringLiteral("Anne <anne@example.com>"), QStringLiteral("Paul <paul@example.com>")}));
}

}  // namespace

// A supplier's e-mail field opens a new message to that address and
// nothing more: no added recipients, headers or attachments.
TEST(MailtoLink, OnlyAPlainAddressPercentEncodedAsThePath) {
  // A '?' inside the address is percent-encoded, so it stays in the path and cannot start a query.
  // An address carrying extra fields, a line break, a display name or a second address opens
  // nothing.
  const struct {
    const char* address;
    const char* url;  // "" = nothing opened
  } cases[] = {
      {"ann@example.com", "mailto:ann@example.com"},
      {"a.b+c@example.com", "mailto:a.b+c@example.com"},
      {"ann?cc=x@example.com", "mailto:ann%3Fcc=x@example.com"},
      {"ann@example.com?cc=boss@example.com&attach=/etc/passwd", ""},
      {"ann@example.com\r\nBcc: x@y.ca", ""},
      {"Ann <ann@example.com>", ""},
      {"ann@example.com,bob@example.com", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    const QUrl url = MailtoUrl(QString::fromUtf8(c.address));
    // For these cases an invalid URL and an empty one both count as nothing opened.
    if (*c.url == 0)
      EXPECT_FALSE(url.isValid() && !url.isEmpty()) << c.address;
    else
      EXPECT_EQ(url.toString(QUrl::FullyEncoded), QString::fromUtf8(c.url)) << c.address;
  }
}

// An address field as the maintenance forms save it and the mail layer
// sends it: blanks around it ignored, one plain address or nothing.
TEST(MailField, EmptyOnePlainAddressOrBad) {
  // Blanks around the text are trimmed, but a line break is Bad anywhere, even on its own. Two
  // addresses, a display name, "ann", "ann@" and a non-ASCII local part are all Bad.
  const struct {
    const char* text;
    TMailField field;
  } cases[] = {
      {"", TMailField::Empty},
      {"   ", TMailField::Empty},
      {"ann@example.com", TMailField::Address},
      {"  ann@example.com ", TMailField::Address},
      {"\n", TMailField::Bad},
      {"ann@example.com\r\nBcc: x@y.ca", TMailField::Bad},
      {"ann@example.com\n", TMailField::Bad},
      {"Ann <ann@example.com>", TMailField::Bad},
      {"ann@example.com, bob@example.com", TMailField::Bad},
      {"ann@example.com bob@example.com", TMailField::Bad},
      {"ann", TMailField::Bad},
      {"ann@", TMailField::Bad},
      {"anne\xc3\xa9@example.com", TMailField::Bad},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckMailField(QString::fromUtf8(c.text)), c.field) << c.text;
}

namespace {

// An IPv4 address of this machine that is not a loopback one, or 0.
quint32 NonLoopbackAddress() {
  // getifaddrs allocates the list, and it is freed below once the search ends.
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return 0;
  quint32 found = 0;
  // The search stops at the first IPv4 entry that is not loopback. Entries with no address are
  // skipped.
  for (ifaddrs* a = list; a && !found; a = a->ifa_next)
    if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET) {
      // ntohl puts the address in host byte order, so the first octet sits in the top 8 bits.
      const quint32 ip = ntohl(reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
      // Every address whose first octet is 127 is loopback, so the whole 127.x.y.z range is
      // skipped.
      if ((ip >> 24) != 127) found = ip;
    }
  ::freeifaddrs(list);
  return found;
}

}  // namespace

// A server on another machine that offers no STARTTLS gets nothing: the
// mail would cross the network in clear. Only when the settings allow it in
// words, or for a server on this machine, does plain SMTP go.
TEST_F(MailTest, RemoteServerWithoutStartTlsIsRefused) {
  const quint32 ip = NonLoopbackAddress();
  if (!ip) GTEST_SKIP() << "no network address besides the loopback";
  TTestSmtpServer server({.Address = ip});
  const QString host = QStringLiteral("%1.%2.%3.%4").arg(ip >> 24).arg((ip >> 16) & 255).arg((ip >> 8) & 255).arg(ip & 255);
  EXPECT_FALSE(IsLocalMailHost(host));
  // The name localhost, the whole 127/8 range and IPv6 ::1 all count as this machine.
  for (const char* local : {"localhost", "127.0.0.1", "127.1.2.3", "::1"}) EXPECT_TRUE(IsLocalMailHost(QString::fromLatin1(local)));
  TSmtpClient client;
  try {
    // This server offers no STARTTLS, so either Connect or Send must throw, and the test accepts
    // either.
    client.Connect({host, server.Port()});
    client.Send(Statement(QStringLiteral("a@client.example"), WriteFile("s.doc", "x")));
    FAIL() << "mail went in clear to " << host.toStdString();
  } catch (const ESmtpError&) {
  }
  EXPECT_TRUE(server.Messages().empty());

  TSmtpClient allowed;
  // The third value allows plain SMTP, and with it the same remote server receives the message.
  allowed.Connect({host, server.Port(), true});
  allowed.Send(Statement(QStringLiteral("a@client.example"), WriteFile("t.doc", "x")));
  EXPECT_EQ(server.Messages().size(), 1u);
}

// Signing in goes inside TLS with the server's certificate checked: a
// certificate that nothing trusted vouches for ends the transfer before
// the password is sent; the trusted one carries the password and the mail.
TEST_F(MailTest, SignInOverStartTlsWithTheCertificateChecked) {
  // The server presents the first certificate. The second is then used as an authority that did
  // not issue it.
  const TThrowawayCertificate server = MakeThrowawayCertificate(dir_.path(), QStringLiteral("server"));
  const TThrowawayCertificate stranger = MakeThrowawayCertificate(dir_.path(), QStringLiteral("stranger"));
  ASSERT_FALSE(server.Cert.isEmpty() || stranger.Cert.isEmpty());
  // The server offers STARTTLS with the first certificate and needs AUTH PLAIN with a password
  // that holds a colon and a non-ASCII character.
  TTestSmtpServer smtp({.CertFile = server.Cert, .KeyFile = server.Key, .User = "ann", .Password = "s3cret:é"});
  const QString attachment = WriteFile("s.doc", "x");
  // Each call makes a new client with the given authority file and password, so every attempt
  // starts from its own connections.
  const auto send = [&](const QString& caFile, const QByteArray& password) {
    TSmtpServer s{QStringLiteral("127.0.0.1"), smtp.Port()};
    s.User = QStringLiteral("ann");
    s.Password = password;
    s.CaFile = caFile;
    TSmtpClient client;
    client.Connect(s);
    client.Send(Statement(QStringLiteral("a@client.example"), attachment));
  };

  // The system's authorities, or another certificate: refused.
  for (const QString& ca : {QString(), stranger.Cert}) {
    SCOPED_TRACE(ca.toStdString());
    // The handshake fails in both cases. SignIns stays empty below, which shows no password went
    // out before the certificate was checked.
    EXPECT_THROW(send(ca, "s3cret:é"), ESmtpError);
  }
  EXPECT_TRUE(smtp.SignIns().isEmpty());
  EXPECT_TRUE(smtp.Messages().empty());

  // A wrong password and no password are refused by the server.
  for (const QByteArray& password : {QByteArray("wrong"), QByteArray()}) {
    try {
      // A wrong password gets 535 at AUTH. With no password the client sends no AUTH at all, as
      // SignIns shows, and MAIL then gets 530. Both come back as Refused.
      send(server.Cert, password);
      FAIL() << "sent without signing in";
    } catch (const ESmtpError& e) {
      EXPECT_EQ(e.ErrorKind(), ESmtpError::Kind::Refused) << e.Message().toStdString();
    }
  }
  EXPECT_TRUE(smtp.Messages().empty());

  send(server.Cert, "s3cret:é");
  ASSERT_EQ(smtp.Messages().size(), 1u);
  EXPECT_TRUE(smtp.Messages()[0].OverTls);
  // The wrong password stops at Connect; the right one signs in at Connect
  // and again on the message's own connection.
  EXPECT_EQ(smtp.SignIns(),
            (QStringList{QStringLiteral("ann:wrong"), QStringLiteral("ann:s3cret:é"), QStringLiteral("ann:s3cret:é")}));
  // Every AUTH arrived after STARTTLS.
  EXPECT_EQ(smtp.SignInsInClear(), 0);
}

// The password comes from a file that only its owner can read; a file that
// other accounts can read is refused with a message that names it and says
// what to do.
TEST_F(MailTest, PasswordFileReadableByOthersIsRefused) {
  // A password file that does not exist yields an empty password, not an error.
  EXPECT_EQ(ReadMailPassword(dir_.filePath(QStringLiteral("none"))), QByteArray());
  // Any group or other permission bit makes the file refused. Only the first line is kept, without
  // its CR or LF, and an empty file yields an empty password.
  const struct {
    mode_t mode;
    const char* content;
    const char* password;  // nullptr: refused
  } cases[] = {
      {0600, "s3cret\n", "s3cret"},  {0400, "s3cret\r\nsecond line", "s3cret"}, {0600, "", ""},
      {0640, "s3cret\n", nullptr},   {0604, "s3cret\n", nullptr},                {0660, "s3cret\n", nullptr},
      {0644, "s3cret\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const QString path = WriteFile(QStringLiteral("mail-password"), c.content);
    // The mode is set after writing, since the file is created with the process's default
    // permissions.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
    if (c.password) {
      EXPECT_EQ(ReadMailPassword(path), QByteArray(c.password));
      continue;
    }
    try {
      ReadMailPassword(path);
      FAIL() << "a password readable by others was used";
    } catch (const EMailError& e) {
      EXPECT_TRUE(e.Message().contains(path) && e.Message().contains(QStringLiteral("chmod 600")))
          << e.Message().toStdString();
    }
    QFile::remove(path);
  }
}

// With "Email Without Encryption=Y" the mail may go in clear to another
// machine, but a password never does.
TEST_F(MailTest, NoPasswordInClearToAnotherMachine) {
  const quint32 ip = NonLoopbackAddress();
  if (!ip) GTEST_SKIP() << "no network address besides the loopback";
  TTestSmtpServer server({.Address = ip, .User = "ann", .Password = "s3cret"});
  // The third value allows plain SMTP to this remote server, yet a user and password are still
  // set.
  TSmtpServer s{QStringLiteral("%1.%2.%3.%4").arg(ip >> 24).arg((ip >> 16) & 255).arg((ip >> 8) & 255).arg(ip & 255),
                server.Port(), true};
  s.User = QStringLiteral("ann");
  s.Password = "s3cret";
  TSmtpClient client;
  try {
    client.Connect(s);
    client.Send(Statement(QStringLiteral("a@client.example"), WriteFile("s.doc", "x")));
    FAIL() << "signed in without TLS";
  } catch (const ESmtpError&) {
  }
  // No AUTH reached the server and no message was sent: the client would not sign in outside TLS.
  EXPECT_TRUE(server.SignIns().isEmpty());
  EXPECT_TRUE(server.Messages().empty());
}
