/*
 * Routes every URL through one replaceable opener, which falls back to QDesktopServices when none
 * is set, and builds the "mailto:" link for a message to one address.
 */
#include "runtime/forms/open_mailto.h"

#include <QDesktopServices>

#include "runtime/forms/dialogs.h"
#include "runtime/forms/main_form.h"
#include "runtime/mail/mail_message.h"

namespace {
TUrlOpener& Opener() {
  static TUrlOpener opener;
  return opener;
}
}  // namespace

TUrlOpener SetUrlOpener(TUrlOpener opener) {
  // Moves the current opener out and returns it, so a test can put it back with a second call.
  TUrlOpener before = std::move(Opener());
  Opener() = std::move(opener);
  return before;
}

bool OpenUrl(const QUrl& url) {
  if (!url.isValid() || url.isEmpty()) return false;
  // An empty opener means the system's handler.
  return Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
}

TMailtoResult OpenMailto(const QString& address) {
  const TMailField field = CheckMailField(address);
  if (field == TMailField::Bad) return TMailtoResult::BadAddress;
  // An empty field gives a bare "mailto:" link, which opens a blank message; any other field gives
  // the trimmed address.
  const QUrl url = field == TMailField::Empty ? QUrl(QStringLiteral("mailto:")) : MailtoUrl(address.trimmed());
  return OpenUrl(url) ? TMailtoResult::Opened : TMailtoResult::NoMailProgram;
}

void OpenMailtoOrSay(const TModuleMainForm& form, const QString& address, int badLine, int noProgramLine,
                     QWidget* parent) {
  switch (OpenMailto(address)) {
    case TMailtoResult::Opened: return;
    case TMailtoResult::BadAddress: MessageDlg(form.MessageLine(badLine), TMsgKind::Information, mbOK, parent); return;
    case TMailtoResult::NoMailProgram:
      MessageDlg(form.MessageLine(noProgramLine), TMsgKind::Information, mbOK, parent);
      return;
  }
}
