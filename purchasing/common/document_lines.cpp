/*
 * Helpers for purchasing document lines: telling a non-stock line (" n " counts as one) and
 * zeroing the numeric fields of a record being filled.
 */
#include "purchasing/common/document_lines.h"

bool NonStockLine(const QString& lineCode) {
  const QString c = lineCode.trimmed();
  return c.isEmpty() || c.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0;
}

void ZeroNumberFields(Table& table, int from) {
  for (int i = from; i < table.FieldCount(); ++i) {
    TField& f = table.Fields(i);
    switch (f.DataType()) {
      case TFieldType::Short:
      case TFieldType::Long:
      case TFieldType::Number:
      // Money fields are set through SetAsInteger too; text, date and other types keep their
      // values.
      case TFieldType::Money: f.SetAsInteger(0); break;
      default: break;
    }
  }
}
