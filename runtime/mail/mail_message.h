#pragma once
// An e-mail message and its MIME text: UTF-8 text and headers, attachments
// in base64. Header fields never take a line break from data, and recipient
// fields hold addresses only.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QStringList>

#include "runtime/settings/exception.h"

struct TMailMessage {
  QString FromName;
  QString FromAddress;
  QStringList To;
  QStringList Cc;
  QStringList Bcc;
  QString Subject;
  QString Body;
  QStringList Attachments;  // file paths
};

// A message that cannot be sent as it stands; nothing was sent.
class EMailError : public Exception {
 public:
  using Exception::Exception;
  ~EMailError() override;
};

// A plain address: local@domain, no spaces, brackets, commas or line breaks.
bool IsMailAddress(const QString& address);

// An address field as typed or stored (a supplier's, a client's, a
// recipient, a sender): blanks around it are ignored; nothing else is an
// empty field, one plain address is an address, anything else (a line break
// anywhere included) is bad. Every place that takes an address from a field
// judges it here.
enum class TMailField { Empty, Address, Bad };
TMailField CheckMailField(const QString& text);

// The "mailto:" link that opens a new message to `address` in the user's
// mail program: the address alone, percent-encoded as the link's path, so
// nothing in it can add recipients, headers or attachments. An address that
// is not plain (IsMailAddress) gives an invalid URL.
QUrl MailtoUrl(const QString& address);

// The recipients that receive the message: To, Cc and Bcc without the empty
// entries. Throws EMailError when an entry is not a plain address.
QStringList MailRecipients(const TMailMessage& message);

// Checks the message (sender, recipients, header texts, attachments
// readable) and throws EMailError with the reason when it cannot be sent.
void CheckMailMessage(const TMailMessage& message);

// The message as sent in the DATA phase, with CRLF line ends, before
// dot-stuffing. `boundary` and `messageId` are given so tests can compare bytes.
QByteArray BuildMimeMessage(const TMailMessage& message, const QDateTime& date, const QByteArray& boundary,
                            const QByteArray& messageId);

// A header word in RFC 2047 form when it is not plain ASCII.
QByteArray EncodeHeaderText(const QString& text);
