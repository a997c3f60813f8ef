#include "purchasing/common/order_numbers.h"

#include <limits>

#include "runtime/db/db_error.h"
#include "runtime/db/db_internal.h"
#include "runtime/db/locked_write.h"
#include "runtime/db/work_table.h"

QString TakeOrderNumber(Table& ivctrl, TRetryWait& wait) {
  Database& db = ivctrl.Db();
  if (db.InTransaction() || db.Core().inScope)
    throw EDBEngineError(kDbInvalidRequest,
                         QStringLiteral("Order numbers are taken on a session of their own, outside any transaction."));
  // The edit re-reads the record under its lock: the cursor's record from
  // the number before serves to find it, so only the first number reads it
  // apart.
  if (ivctrl.IsEmpty())
    throw EDBEngineError(kDbNotFound, QStringLiteral("The company has no inventory control record (ivctrl)."));
  EditWithRetry(ivctrl, wait);
  try {
    TField& last = ivctrl.FieldByName(QStringLiteral("Ivctrl_po_number"));
    const qint64 next = static_cast<qint64>(last.AsInteger()) + 1;
    if (next > std::numeric_limits<qint32>::max())
      throw EDBEngineError(kDbInvalidRequest, QStringLiteral("The order numbers are used up."));
    last.SetAsInteger(next);
    ivctrl.Post();
    return QString::number(next);
  } catch (...) {
    if (ivctrl.State() == dsEdit) ivctrl.Cancel();
    throw;
  }
}

QString PrepareOrderLineTable(Database& company, Database& dataRoot, int sessionNo) {
  TTableDef def = dataRoot.TableDef(QStringLiteral("cfdet01"));
  def.Name = SessionTableName(QStringLiteral("cfdettmp"), sessionNo);
  // A stored line table of an earlier build goes: the lines live in the
  // session's memory now.
  if (!company.MemoryTableExists(def.Name) && company.TableExists(def.Name)) company.DropTable(def.Name);
  company.CreateMemoryTable(def);
  return def.Name;
}

void CopyOrderLine(Table& from, Table& to) {
  for (int i = 0; i < from.FieldCount(); ++i) {
    TField& source = from.Fields(i);
    if (source.FieldName().compare(QLatin1String("Cfdet_line"), Qt::CaseInsensitive) == 0) continue;
    if (TField* target = to.FindField(source.FieldName())) target->SetValue(source.Value());
  }
}
