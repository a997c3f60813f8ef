// The completion notice shown once at the end of a long procedure, in the
// session's language.

#include "runtime/forms/dialogs.h"
#include "runtime/link/plugin_entry.h"

HOLLENBY_LINK_ABI()

HOLLENBY_EXPORT int Finished_Dialog(const TLinkSection* link) {
  const bool french = link && link->Language == 2;
  MessageDlg(french ? QStringLiteral("Terminé.") : QStringLiteral("Finished."), TMsgKind::Information, mbOK);
  return -1;
}
