// An option started from the quick-link window: says what it received.

#include "runtime/link/application.h"
#include "runtime/link/plugin_entry.h"
#include "tests/outside/navpad/plugins/report.h"

HOLLENBY_PLUGIN_ENTRY(link) {
  Report(QStringLiteral("launched"), link->CompanyCode);
  Report(QStringLiteral("launched_parameter"), link->Parameter);
  return -1;
}
