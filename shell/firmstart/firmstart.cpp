// The company-creation option: adds a company to comp.db of the data folder
// and creates its folder with every company table. Two stations that add a
// company at once add two: the second waits (the record-in-use notice, with
// Cancel) until the first has made its company.

#include "runtime/db/database.h"
#include "runtime/db/db_settings.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/main_form_support.h"
#include "runtime/forms/retry_notice.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/settings/exception.h"
#include "shell/core/user_setup.h"

HOLLENBY_PLUGIN_ENTRY(link) {
  try {
    const QString dataDir = NativeFolder(link->DataDir);
    const TDbConfig config = DbConfigFromSettings();
    Database root(config, dataDir);
    TLockWait wait;
    AddCompany(root, config, dataDir,
               link->Language == 2 ? QStringLiteral("Ma compagnie") : QStringLiteral("My company"),
               [&] { return wait.Pause(); });
    return 1;
  } catch (const EAbandon&) {
    return -1;  // the wait was cancelled: nothing was added
  } catch (const Exception& e) {
    MessageDlg(e.Message(), TMsgKind::Error);
    return -1;
  }
}
