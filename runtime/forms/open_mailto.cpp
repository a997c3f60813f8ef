#include "runtime/forms/open_mailto.h"

#include <QDesktopServices>

#include "runtime/mail/mail_message.h"

namespace {

std::function<bool(const QUrl&)>& UrlOpener() {
  static std::function<bool(const QUrl&)> opener;
  return opener;
}

}  // namespace

void SetUrlOpener(std::function<bool(const QUrl&)> opener) { UrlOpener() = std::move(opener); }

bool OpenUrl(const QUrl& url) {
  if (!url.isValid() || url.isEmpty()) return false;
  if (UrlOpener()) return UrlOpener()(url);
  return QDesktopServices::openUrl(url);
}

TMailtoResult OpenMailto(const QString& address) {
  if (address.contains(QLatin1Char('\r')) || address.contains(QLatin1Char('\n'))) return TMailtoResult::BadAddress;
  const QString plain = address.trimmed();
  const QUrl url = plain.isEmpty() ? QUrl(QStringLiteral("mailto:")) : MailtoUrl(plain);
  if (!url.isValid()) return TMailtoResult::BadAddress;
  return OpenUrl(url) ? TMailtoResult::Opened : TMailtoResult::NoMailProgram;
}
