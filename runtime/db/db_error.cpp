#include "runtime/db/db_error.h"

#include <QStringList>

namespace {

QString JoinMessages(const QList<TDBError>& errors) {
  QStringList lines;
  for (const TDBError& e : errors) lines << e.Message;
  return lines.join(QLatin1Char('\n'));
}

QList<TDBError> NonEmpty(QList<TDBError> errors) {
  if (errors.isEmpty()) errors.append({kDbBackendError, QStringLiteral("Database error.")});
  return errors;
}

}  // namespace

EDBEngineError::EDBEngineError(int code, const QString& message)
    : EDBEngineError(QList<TDBError>{{code, message}}) {}

EDBEngineError::EDBEngineError(QList<TDBError> errors)
    : Exception(JoinMessages(NonEmpty(errors))), errors_(NonEmpty(std::move(errors))) {}

EDBEngineError::~EDBEngineError() = default;

EAbandon::EAbandon() : Exception(QString()) {}

EAbandon::~EAbandon() = default;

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
