#include "runtime/forms/open_mailto.h"

#include <QDesktopServices>

#include "runtime/mail/mail_message.h"

namespace {
TUrlOpener& Opener() {
  static TUrlOpener opener;
  return opener;
}
}  // namespace

TUrlOpener SetUrlOpener(TUrlOpener opener) {
  TUrlOpener before = std::move(Opener());
  Opener() = std::move(opener);
  return before;
}

bool OpenUrl(const QUrl& url) {
  if (!url.isValid() || url.isEmpty()) return false;
  return Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
}

TMailtoResult OpenMailto(const QString& address) {
  if (address.contains(QLatin1Char('\r')) || address.contains(QLatin1Char('\n'))) return TMailtoResult::BadAddress;
  const QString plain = address.trimmed();
  const QUrl url = plain.isEmpty() ? QUrl(QStringLiteral("mailto:")) : MailtoUrl(plain);
  if (!url.isValid()) return TMailtoResult::BadAddress;
  return OpenUrl(url) ? TMailtoResult::Opened : TMailtoResult::NoMailProgram;
}
