// An option of a module outside this system, standing in for it in the
// desktop's tests: appends what it received to the file named by
// HB_DESK_TEST_REPORT and returns HB_DESK_TEST_RESULT (1 when unset).

#include <QFile>
#include <QTextStream>

#include "runtime/link/plugin_entry.h"

HOLLENBY_PLUGIN_ENTRY(link) {
  QFile f(qEnvironmentVariable("HB_DESK_TEST_REPORT"));
  if (f.open(QIODevice::Append | QIODevice::Text))
    QTextStream(&f) << "module=" << QStringLiteral(HOLLENBY_MODULE_NAME) << " company=" << link->CompanyCode
                    << " user=" << link->UserDisplayName << " session=" << link->SessionNo
                    << " parameter=" << link->Parameter << '\n';
  bool ok = false;
  const int result = qEnvironmentVariableIntValue("HB_DESK_TEST_RESULT", &ok);
  return ok ? result : 1;
}
