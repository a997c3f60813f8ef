/*
 * Builds the engine's exceptions. An error list is never left empty, and its joined messages
 * become the exception's text. A table mismatch gets a message chosen by which of its parts are
 * empty, and the last engine code can be read back from a captured exception.
 */
#include "runtime/db/db_error.h"

#include <QStringList>

namespace {

QString JoinMessages(const QList<TDBError>& errors) {
  QStringList lines;
  for (const TDBError& e : errors) lines << e.Message;
  return lines.join(QLatin1Char('\n'));
}

// An empty list gets one generic backend error, so LastError and LastCode always have an element
// to read.
QList<TDBError> NonEmpty(QList<TDBError> errors) {
  if (errors.isEmpty()) errors.append({kDbBackendError, QStringLiteral("Database error.")});
  return errors;
}

}  // namespace

EDBEngineError::EDBEngineError(int code, const QString& message)
    : EDBEngineError(QList<TDBError>{{code, message}}) {}

// The base is built first, from the by-value copy, so moving `errors` into errors_ afterwards
// leaves the message intact.
EDBEngineError::EDBEngineError(QList<TDBError> errors)
    : Exception(JoinMessages(NonEmpty(errors))), errors_(NonEmpty(std::move(errors))) {}

EDBEngineError::~EDBEngineError() = default;

namespace {

// An empty field means the primary keys differ, and an empty stored type means the field is
// missing.
QString MismatchMessage(const QString& table, const QString& field, const QString& stored, const QString& declared) {
  if (field.isEmpty())
    return QStringLiteral("Table %1 has the primary key (%2) where this program defines (%3).").arg(table, stored, declared);
  if (stored.isEmpty())
    return QStringLiteral("Table %1 lacks the field %2 (%3), which cannot be added to an existing table.").arg(table, field, declared);
  return QStringLiteral("Table %1: the field %2 is %3 where this program defines %4.").arg(table, field, stored, declared);
}

}  // namespace

ETableMismatch::ETableMismatch(QString table, QString field, QString stored, QString declared)
    : EDBEngineError(kDbTableMismatch, MismatchMessage(table, field, stored, declared)),
      Table(std::move(table)),
      Field(std::move(field)),
      Stored(std::move(stored)),
      Declared(std::move(declared)) {}

ETableMismatch::~ETableMismatch() = default;

EAbandon::EAbandon() : Exception(QString()) {}

EAbandon::~EAbandon() = default;

// The exception is rethrown to test its type, and a null pointer or any other exception type gives
// 0.
int DBErrorCode(const std::exception_ptr& e) {
  if (!e) return 0;
  try {
    std::rethrow_exception(e);
  } catch (const EDBEngineError& err) {
    return err.LastCode();
  } catch (...) {
    return 0;
  }
}
