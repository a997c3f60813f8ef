// A module that puts money and the runtime's enums into QVariants and
// reports what it read back; the caller then uses the same types after the
// library is gone.

#include <QVariant>

#include "runtime/forms/data_source.h"
#include "runtime/forms/db_controls.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/settings/currency.h"
#include "tests/runtime/link/plugins/plugin_report.h"

HOLLENBY_PLUGIN_ENTRY(link) {
  TakeReportParameter(link);
  const QVariant money = QVariant::fromValue(Currency::FromCount(123450));
  const QVariant copy = money;
  Report(QStringLiteral("money"), copy.value<Currency>().ToString());
  Report(QStringLiteral("button"), QString::number(QVariant::fromValue(nbLast).value<TNavigateBtn>()));
  Report(QStringLiteral("change"),
         QString::number(static_cast<int>(QVariant::fromValue(TDataChange::Record).value<TDataChange>())));
  return 1;
}
