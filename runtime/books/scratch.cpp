/*
 * Declares the per-session `virmem` table and registers it among the data root's tables through a
 * static TRootTables. It also puts one session's row into edit mode, creating the row first when
 * it is missing and accepting a concurrent insert of the same key.
 */
#include "runtime/books/scratch.h"

#include "runtime/db/db_error.h"
#include "runtime/db/locked_write.h"
#include "runtime/db/root_schema.h"

TTableDef VirmemTableDef() {
  TTableDef def{QStringLiteral("virmem"),
                {{QStringLiteral("Session_id"), TFieldType::Long}, {QStringLiteral("Session_lock"), TFieldType::Logical}},
                {QStringLiteral("Session_id")},
                {}};
  // The 24 money fields follow the key and lock fields, so Curr_1 is the third field.
  for (int i = 1; i <= 24; ++i) def.Fields << TFieldDef{QStringLiteral("Curr_%1").arg(i), TFieldType::Money};
  return def;
}

void EditSessionScratch(Table& virmem, int sessionNo, TRetryWait& wait) {
  if (sessionNo < 0) throw EDBEngineError(kDbInvalidRequest, QStringLiteral("Invalid session number: %1.").arg(sessionNo));
  if (!virmem.Active()) virmem.Open();
  // A pending insert or edit is dropped so that FindKey and Append start from browse state.
  if (virmem.State() != dsBrowse) virmem.Cancel();
  // With no index name set, FindKey looks up by the primary key Session_id.
  if (!virmem.IndexName().isEmpty()) virmem.SetIndexName(QString());
  if (!virmem.FindKey({sessionNo})) {
    virmem.Append();
    virmem.FieldByName(QStringLiteral("Session_id")).SetAsInteger(sessionNo);
    try {
      virmem.Post();
    } catch (const EDBEngineError& e) {
      // Another module of the same session added it meanwhile.
      virmem.Cancel();
      // Only a duplicate key means the row now exists; any other failure propagates.
      if (e.LastCode() != kDbKeyViolation) throw;
    }
    // Whether the row was appended here or by the other module, it must now be found.
    if (!virmem.FindKey({sessionNo}))
      throw EDBEngineError(kDbRecordDeleted, QStringLiteral("The scratch row of session %1 was deleted.").arg(sessionNo));
  }
  EditWithRetry(virmem, wait);
}

namespace {

// One scratch row per running session, at the data root.
const TRootTables kScratchRootTables([] { return QList<TTableDef>{VirmemTableDef()}; });

}  // namespace
