/*
 * Turns a TMailMessage into the bytes of an e-mail and judges the address and header data that
 * goes into it. IsMailAddress and CheckMailField decide what an address is; MailRecipients and
 * CheckMailMessage apply that to the whole message and throw EMailError before anything is built.
 * BuildMimeMessage runs the check, writes the headers (non-ASCII text through EncodeHeaderText),
 * then a multipart/mixed body: the text as base64 of its CRLF form, then each attachment read from
 * disk as base64. Bcc never appears in the headers.
 */
#include "runtime/mail/mail_message.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

EMailError::~EMailError() = default;

namespace {

bool HasLineBreak(const QString& s) {
  return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

// Printable ASCII only: tab, control characters and anything above '~' fail, and an empty string
// passes.
bool IsPlainAscii(const QString& s) {
  for (QChar c : s)
    if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
  return true;
}

// Base64 in lines of at most 76 characters.
QByteArray Base64Lines(const QByteArray& data) {
  const QByteArray b64 = data.toBase64();
  QByteArray out;
  // 100 bytes give 136 base64 characters, written as a 76-character line and a 60-character line,
  // each ending in CRLF; empty data gives nothing.
  out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
  for (qsizetype i = 0; i < b64.size(); i += 76) {
    out += b64.mid(i, 76);
    out += "\r\n";
  }
  return out;
}

// Every line end becomes CRLF.
QByteArray CrlfText(const QString& text) {
  QString t = text;
  // CRLF is collapsed first so it cannot become two line ends: a CR LF b CR c turns into a LF b LF
  // c, then every LF into CRLF.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QByteArray out = t.toUtf8();
  out.replace("\n", "\r\n");
  return out;
}

QByteArray RfcDate(const QDateTime& date) {
  // The C locale keeps day and month names in English whatever the user's locale.
  const QLocale c = QLocale::c();
  // Seconds east of UTC become minutes, written as sign, hours and minutes: 3600 gives +0100,
  // -19800 gives -0530.
  const int offset = date.offsetFromUtc() / 60;
  const QString zone = QStringLiteral("%1%2%3")
                           .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                           .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                           .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
  return (c.toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

QByteArray AddressList(const QStringList& addresses) {
  QByteArrayList parts;
  for (const QString& a : addresses)
    if (!a.trimmed().isEmpty()) parts << a.trimmed().toLatin1();
  return parts.join(", ");
}

// The file name of an attachment, for the Content-Type and
// Content-Disposition headers (RFC 2231 when not plain ASCII).
QByteArray FileNameParameter(const char* name, const QString& fileName) {
  QByteArray safe = fileName.toUtf8();
  // Quoted only when plain ASCII with no quote or backslash; otherwise the name*= form, with every
  // byte outside letters, digits and -._~ percent-encoded.
  if (IsPlainAscii(fileName) && !fileName.contains(QLatin1Char('"')) && !fileName.contains(QLatin1Char('\\')))
    return QByteArray(name) + "=\"" + safe + "\"";
  return QByteArray(name) + "*=UTF-8''" + safe.toPercentEncoding();
}

// A display name of printable ASCII as an RFC 5322 quoted string: '"' and
// '\\' escaped, so that a name ending in a backslash cannot swallow the
// closing quote.
QByteArray QuotedString(const QString& text) {
  QByteArray out = "\"";
  // Callers pass plain ASCII only, so toLatin1 loses nothing; a name ending in one backslash gets
  // two before the closing quote.
  for (const char c : text.toLatin1()) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

}  // namespace

bool IsMailAddress(const QString& address) {
  // '@' is excluded from both sides, so exactly one is allowed: a@b matches, a@b@c does not.
  static const QRegularExpression plain(QStringLiteral(R"(^[^\s@<>(),;:"\[\]\\]+@[^\s@<>(),;:"\[\]\\]+$)"));
  return IsPlainAscii(address) && plain.match(address).hasMatch();
}

TMailField CheckMailField(const QString& text) {
  // The line-break test comes before trimming, so a trailing newline makes the field bad instead
  // of being trimmed away.
  if (HasLineBreak(text)) return TMailField::Bad;
  const QString plain = text.trimmed();
  if (plain.isEmpty()) return TMailField::Empty;
  return IsMailAddress(plain) ? TMailField::Address : TMailField::Bad;
}

QUrl MailtoUrl(const QString& address) {
  if (!IsMailAddress(address)) return QUrl();
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  url.setPath(address, QUrl::DecodedMode);
  return url;
}

QStringList MailRecipients(const TMailMessage& message) {
  QStringList all;
  // Order is To, Cc, then Bcc; duplicates are kept and entries returned trimmed.
  for (const QStringList* list : {&message.To, &message.Cc, &message.Bcc})
    for (const QString& entry : *list) {
      const TMailField field = CheckMailField(entry);
      if (field == TMailField::Empty) continue;
      if (field == TMailField::Bad) throw EMailError(QStringLiteral("Invalid recipient address: \"%1\"").arg(entry));
      all << entry.trimmed();
    }
  return all;
}

QByteArray EncodeHeaderText(const QString& text) {
  // The empty string counts as plain and is returned as it stands.
  if (IsPlainAscii(text)) return text.toLatin1();
  // Encoded words of at most 45 bytes of UTF-8 each, never splitting a character.
  QByteArrayList words;
  QByteArray chunk;
  // 45 bytes of UTF-8 become 60 base64 characters, 72 with the markers around them; sixteen 3-byte
  // characters give a full word of 45 bytes and a second of 3.
  for (qsizetype i = 0; i < text.size(); ++i) {
    QString ch = text.mid(i, 1);
    // A surrogate pair is taken whole so its four UTF-8 bytes stay in one word.
    if (text.at(i).isHighSurrogate() && i + 1 < text.size()) ch = text.mid(i++, 2);
    const QByteArray bytes = ch.toUtf8();
    if (chunk.size() + bytes.size() > 45) {
      words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
      chunk.clear();
    }
    chunk += bytes;
  }
  if (!chunk.isEmpty()) words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
  // CRLF and a space fold the header, one encoded word per continuation line.
  return words.join("\r\n ");
}

void CheckMailMessage(const TMailMessage& message) {
  if (CheckMailField(message.FromAddress) != TMailField::Address)
    throw EMailError(QStringLiteral("Invalid sender address: \"%1\"").arg(message.FromAddress));
  if (HasLineBreak(message.FromName) || HasLineBreak(message.Subject))
    throw EMailError(QStringLiteral("A header field of the message contains a line break."));
  // A bad entry already throws inside MailRecipients; this throws only when every entry is blank.
  if (MailRecipients(message).isEmpty()) throw EMailError(QStringLiteral("The message has no recipient."));
  for (const QString& path : message.Attachments) {
    QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
      throw EMailError(QStringLiteral("Cannot read the attachment \"%1\".").arg(path));
  }
}

QByteArray BuildMimeMessage(const TMailMessage& message, const QDateTime& date, const QByteArray& boundary,
                            const QByteArray& messageId) {
  CheckMailMessage(message);
  QByteArray out;
  const QByteArray from = message.FromAddress.trimmed().toLatin1();
  // The address alone, a quoted ASCII name, or an encoded name before it.
  if (message.FromName.trimmed().isEmpty())
    out += "From: " + from + "\r\n";
  else if (IsPlainAscii(message.FromName))
    out += "From: " + QuotedString(message.FromName) + " <" + from + ">\r\n";
  else
    out += "From: " + EncodeHeaderText(message.FromName) + " <" + from + ">\r\n";
  const QByteArray to = AddressList(message.To);
  if (!to.isEmpty()) out += "To: " + to + "\r\n";
  const QByteArray cc = AddressList(message.Cc);
  if (!cc.isEmpty()) out += "Cc: " + cc + "\r\n";
  out += "Subject: " + EncodeHeaderText(message.Subject) + "\r\n";
  out += "Date: " + RfcDate(date) + "\r\n";
  out += "Message-ID: <" + messageId + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
  out += "\r\n";

  out += "--" + boundary + "\r\n";
  out += "Content-Type: text/plain; charset=UTF-8\r\n";
  out += "Content-Transfer-Encoding: base64\r\n\r\n";
  out += Base64Lines(CrlfText(message.Body));

  for (const QString& path : message.Attachments) {
    QFile f(path);
    // Read again here, so a file that became unreadable after the check still throws, with nothing
    // returned.
    if (!f.open(QIODevice::ReadOnly)) throw EMailError(QStringLiteral("Cannot read the attachment \"%1\".").arg(path));
    const QString name = QFileInfo(path).fileName();
    out += "--" + boundary + "\r\n";
    out += "Content-Type: application/octet-stream; " + FileNameParameter("name", name) + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment; " + FileNameParameter("filename", name) + "\r\n\r\n";
    out += Base64Lines(f.readAll());
  }
  out += "--" + boundary + "--\r\n";
  return out;
}
