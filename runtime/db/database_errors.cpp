#include "runtime/db/database_internal.h"

// ---------------------------------------------------------------- errors

bool IsBusyError(TDbBackend backend, const QSqlError& error) {
  if (backend == TDbBackend::PostgreSQL) return false;
  const QString code = error.nativeErrorCode();
  return code == QLatin1String("5") || code == QLatin1String("517") ||
         error.databaseText().contains(QLatin1String("database is locked"));
}

void ThrowSqlError(TDbBackend backend, const QSqlError& error, const QString& context) {
  const QString code = error.nativeErrorCode();
  const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
  const QString where = context.isEmpty() ? QString() : QStringLiteral(" Table: %1.").arg(context);
  if (backend == TDbBackend::PostgreSQL) {
    if (code == QLatin1String("23505")) throw EDBEngineError(kDbKeyViolation, QStringLiteral("Key violation.") + where);
    if (code == QLatin1String("23502"))
      throw EDBEngineError(kDbFieldRequired, QStringLiteral("Field value required.") + where);
    if (code == QLatin1String("55P03"))
      throw EDBEngineError(kDbRecordLocked, QStringLiteral("Record locked by another user or program.") + where);
    // The server chose this transaction as a deadlock's victim and rolled it
    // back (two inserts of the same new keys): like a held record, the
    // write starts again outside (TLockedWrite).
    if (code == QLatin1String("40P01"))
      throw EDBEngineError(kDbRecordLocked, QStringLiteral("Record locked by another user (deadlock).") + where);
  } else {
    if (text.contains(QLatin1String("UNIQUE constraint failed")) || text.contains(QLatin1String("PRIMARY KEY must be unique")))
      throw EDBEngineError(kDbKeyViolation, QStringLiteral("Key violation.") + where);
    if (text.contains(QLatin1String("NOT NULL constraint failed")))
      throw EDBEngineError(kDbFieldRequired, QStringLiteral("Field value required.") + where);
    if (IsBusyError(backend, error))
      throw EDBEngineError(kDbTableLocked, QStringLiteral("The database is busy: another session is writing.") + where);
  }
  throw EDBEngineError(kDbBackendError, QStringLiteral("Database error: %1%2").arg(text.trimmed(), where));
}

namespace {

// libpq's own words for a connection that is gone; it gives no SQL state
// when the server went away between two statements.
bool PgConnectionLost(const QSqlError& error) {
  const QString state = error.nativeErrorCode();
  if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") || state == QLatin1String("57P02") ||
      state == QLatin1String("57P03"))
    return true;
  if (error.type() == QSqlError::ConnectionError) return true;
  const QString text = error.databaseText() + QLatin1Char(' ') + error.driverText();
  static const char* const kSigns[] = {"server closed the connection", "no connection to the server",
                                       "terminating connection", "could not send data to server",
                                       "could not receive data from server", "connection to server",
                                       "SSL SYSCALL error", "SSL connection has been closed"};
  for (const char* sign : kSigns)
    if (text.contains(QLatin1String(sign), Qt::CaseInsensitive)) return true;
  return false;
}

}  // namespace

bool TDbCore::ConnectionLost(const QSqlError& error) const {
  if (!db.isOpen()) return true;  // a reconnection that failed left it closed
  if (IsPg()) return PgConnectionLost(error);
  // A folder on a share that went away: the open file may still answer
  // reads, but what fails is a lost database, not an engine error.
  return !QFileInfo::exists(QDir(folder).filePath(config.SqliteFileName));
}

void TDbCore::RequireFolder() const {
  if (IsPg()) return;
  if (folderFile.isEmpty()) folderFile = QDir(folder).filePath(config.SqliteFileName);
  if (QFileInfo::exists(folderFile)) return;
  throw EDBEngineError(kDbConnectionLost, QStringLiteral("The database folder %1 cannot be reached.").arg(folder));
}

void TDbCore::Fail(const QSqlError& error, const QString& context) const {
  if (ConnectionLost(error)) {
    // The server (or the folder) went away: the kept connections to it are
    // gone too.
    lost = true;
    DropIdleConnections();
  }
  if (lost)
    throw EDBEngineError(kDbConnectionLost, IsPg() ? QStringLiteral("The connection to the database server was lost.")
                                                   : QStringLiteral("The database folder %1 cannot be reached.").arg(folder));
  ThrowSqlError(config.Backend, error, context);
}
