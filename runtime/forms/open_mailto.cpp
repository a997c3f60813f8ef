#include "runtime/forms/open_mailto.h"

#include <QDesktopServices>
#include <QUrl>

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

TMailtoResult OpenMailto(const QString& address) {
  if (address.contains(QLatin1Char('\r')) || address.contains(QLatin1Char('\n'))) return TMailtoResult::BadAddress;
  const QString plain = address.trimmed();
  const QUrl url = plain.isEmpty() ? QUrl(QStringLiteral("mailto:")) : MailtoUrl(plain);
  if (!url.isValid()) return TMailtoResult::BadAddress;
  const bool opened = Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
  return opened ? TMailtoResult::Opened : TMailtoResult::NoMailProgram;
}
