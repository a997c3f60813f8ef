#pragma once
// The database engine's exception type and the engine error codes that the
// data layer raises. A code carries its category in the high byte and its
// sub-code in the low byte.

#include <QList>
#include <QString>
#include <exception>

#include "runtime/settings/exception.h"

inline constexpr int kDbConnectFailed = 0x2101;    // the database cannot be opened
inline constexpr int kDbBackendError = 0x2102;     // the backend refused a statement
inline constexpr int kDbConnectionLost = 0x2103;   // the server connection (or the database folder) is gone
inline constexpr int kDbRecordDeleted = 0x2204;    // the record was deleted by another session
inline constexpr int kDbNoCurrentRecord = 0x2205;  // the cursor is not on a record
inline constexpr int kDbNotFound = 0x2208;         // no such table, field or index
inline constexpr int kDbKeyViolation = 0x2601;     // 9729: duplicate key
inline constexpr int kDbFieldRequired = 0x2604;    // 9732: a required field is blank
inline constexpr int kDbInvalidRequest = 0x2701;   // wrong state, bad name, bad definition or value
inline constexpr int kDbOutOfRange = 0x2702;       // a total added to a field would leave the field's range
inline constexpr int kDbAlreadyExists = 0x2709;    // the table, field or index exists already
inline constexpr int kDbTableMismatch = 0x270A;    // a table's structure differs from its definition
inline constexpr int kDbRecordLocked = 0x2801;     // 10241: another session holds the record
inline constexpr int kDbTableLocked = 0x2803;      // 10243: the table is held by another session

// One engine error: category = code >> 8, sub-code = code & 0xFF.
struct TDBError {
  int Code = 0;
  QString Message;

  int Category() const { return Code >> 8; }
  int SubCode() const { return Code & 0xFF; }
};

// The engine's exception: an ordered list of errors, the last one carrying
// the code that callers act on. Its message is the messages of the list.
class EDBEngineError : public Exception {
 public:
  EDBEngineError(int code, const QString& message);
  explicit EDBEngineError(QList<TDBError> errors);
  ~EDBEngineError() override;
  EDBEngineError(const EDBEngineError&) = default;
  EDBEngineError& operator=(const EDBEngineError&) = default;

  const QList<TDBError>& Errors() const { return errors_; }
  int ErrorCount() const { return static_cast<int>(errors_.size()); }
  const TDBError& LastError() const { return errors_.back(); }
  int LastCode() const { return errors_.back().Code; }

 private:
  QList<TDBError> errors_;
};

// A table whose structure differs from its definition in a way that an
// upgrade does not change by itself. Field is empty when the primary keys
// differ; Stored is empty for a field that cannot be added.
class ETableMismatch : public EDBEngineError {
 public:
  ETableMismatch(QString table, QString field, QString stored, QString declared);
  ~ETableMismatch() override;
  ETableMismatch(const ETableMismatch&) = default;
  ETableMismatch& operator=(const ETableMismatch&) = default;

  QString Table;
  QString Field;
  QString Stored;
  QString Declared;
};

// Leaves a retry loop and abandons the operation that ran it, once the error
// has been shown or the user has cancelled the wait. Its message is empty:
// the module's exception handler shows nothing more for it.
class EAbandon : public Exception {
 public:
  EAbandon();
  ~EAbandon() override;
  EAbandon(const EAbandon&) = default;
  EAbandon& operator=(const EAbandon&) = default;
};

// The last engine error code of an exception, 0 when it is not an engine error.
int DBErrorCode(const std::exception_ptr& e);
