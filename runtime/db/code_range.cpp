/*
 * A range with an end set becomes the cursor's range; otherwise a set start becomes a filter
 * condition.
 */
#include "runtime/db/code_range.h"

#include "runtime/db/table.h"

void SetCodeRange(Table& table, const QString& field, const QString& from, const QString& to, QStringList& conditions,
                  QVariantList& params) {
  if (!to.isEmpty()) {
    table.SetRange({from}, {to});
  } else if (!from.isEmpty()) {
    conditions << field + QStringLiteral(" >= ?");
    params << from;
  }
}
