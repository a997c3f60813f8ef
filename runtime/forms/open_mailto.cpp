#include "runtime/forms/open_mailto.h"

#include <QDesktopServices>
#include <QUrl>

#include "runtime/mail/mail_message.h"

TMailtoResult OpenMailto(const QString& address) {
  const QString plain = address.trimmed();
  const QUrl url = plain.isEmpty() ? QUrl(QStringLiteral("mailto:")) : MailtoUrl(plain);
  if (!url.isValid()) return TMailtoResult::BadAddress;
  return QDesktopServices::openUrl(url) ? TMailtoResult::Opened : TMailtoResult::NoMailProgram;
}
