// The company-creation option: adds a company to comp.db of the data folder
// and creates its folder with every company table.

#include "runtime/db/database.h"
#include "runtime/db/db_settings.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/main_form_support.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/settings/exception.h"
#include "shell/core/user_setup.h"

HOLLENBY_PLUGIN_ENTRY(link) {
  try {
    const QString dataDir = NativeFolder(link->DataDir);
    const TDbConfig config = DbConfigFromSettings();
    Database root(config, dataDir);
    AddCompany(root, config, dataDir,
               link->Language == 2 ? QStringLiteral("Ma compagnie") : QStringLiteral("My company"));
    return 1;
  } catch (const Exception& e) {
    MessageDlg(e.Message(), TMsgKind::Error);
    return -1;
  }
}
