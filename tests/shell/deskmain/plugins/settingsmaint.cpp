// The settings maintenance of the system manager, a module outside this
// system, standing in for it in the desktop's tests: writes the value of
// HB_DESK_TEST_INTL as the North-American wording switch.

#include "runtime/link/plugin_entry.h"
#include "runtime/settings/settings_store.h"

HOLLENBY_PLUGIN_ENTRY(link) {
  (void)link;
  TSettingsStore::Machine().WriteString(QStringLiteral("Settings"), QStringLiteral("intl"),
                                        qEnvironmentVariable("HB_DESK_TEST_INTL"));
  return 1;
}
