/*
 * Opens tables and adds an index to the "car" table while keeping the user informed of failures.
 * OpenTable turns any exception into an error box and closes the form. CreateCarIndex retries
 * while the table is locked.
 */
#include "runtime/forms/db_retry.h"

#include "runtime/forms/dialogs.h"


#include "runtime/db/db_error.h"
#include "runtime/forms/db_texts.h"
#include "runtime/link/linku.h"

QString OpenTableErrorText(const QString& tableName, int language, TOpenTableBuild build) {
  return DbTexts::OpenTableError(tableName, language, build == TOpenTableBuild::B);
}

bool OpenTable(Table& table, int language, QWidget* form, TOpenTableBuild build) {
  try {
    table.Open();
    return true;
  } catch (...) {
  }
  MessageDlg(OpenTableErrorText(table.TableName(), language, build), TMsgKind::Error, mbOK, form);
  if (form) form->close();
  return false;
}

void CreateCarIndex(const QString& indexName, const QString& fields, Database& db, TRetryWait* wait) {
  TIndexDef index{indexName, {}, 0};
  for (const QString& f : fields.split(QLatin1Char(','), Qt::SkipEmptyParts)) index.Fields << f.trimmed();
  TLockWait standard;
  TRetryWait& pause = wait ? *wait : standard;
  bool told = false;
  // Only the two lock codes loop. The notice is shown on the first lock only, and a false Pause
  // (the wait cancelled or ended) gives up without the index.
  for (;;) {
    try {
      db.AddIndex(QStringLiteral("car"), index);
      return;
    } catch (const EDBEngineError& e) {
      if (e.LastCode() != kDbTableLocked && e.LastCode() != kDbRecordLocked) return;
    } catch (const Exception&) {
      return;
    }
    if (!told) {
      told = true;
      MessageDlg(DbTexts::TableInUseWait(LinkSection.Language), TMsgKind::Information);
    }
    if (!pause.Pause()) return;
  }
}
