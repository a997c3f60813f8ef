#pragma once
// Internals shared by the sources of the data layer; not part of its
// interface.

#include <QHash>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/db/database.h"
#include "runtime/db/lock_file.h"
#include "runtime/settings/detached.h"

class Table;
class Query;
struct TLockedCount;

// Refuses a request: throws the engine error `code` with `message`.
[[noreturn]] inline void Refuse(int code, const QString& message) { throw EDBEngineError(code, message); }

// How the data layer builds a work table now (TTableDef::Work).
inline constexpr int kWorkTableBuild = 1;

// A table's definition as hb_tables keeps it, with the build of a work
// table (none when 0), and read back.
QByteArray StoredTableDefJson(const TTableDef& def, int workBuild);
TTableDef TableDefFromStoredJson(const QByteArray& json, int& workBuild);

// A table as one session sees it while it is open: its definition and the
// SQL pieces built from it once.
struct TTableMeta {
  TTableDef def;
  QString key;             // stored (lower-case) name
  qint64 tableId = 0;      // id in hb_tables
  qint64 lockId = 0;       // id of the table in record and table locks
  QString sqlName;         // quoted table name
  QString rowidCol;        // quoted row id column (the autoincrement field when there is one)
  int autoincField = -1;
  QStringList cols;        // quoted field columns, in field order
  QVector<bool> notNull;   // text fields, the autoincrement field and primary-key fields
  QString selectList;      // row id column, then every field column
  // Kept beside a work table's stored definition: the build it was last
  // brought to (kWorkTableBuild); 0 for one built by an older program,
  // which Database::EmptyTable brings up to date once.
  int workBuild = 0;
  // PostgreSQL: the edit lock's statement and the update's lock clause,
  // built once the table first needs them (they name its lock class).
  mutable QString editLockSql;
  mutable QString passLockSql;
};

// A table of the session's memory (Database::CreateMemoryTable): its
// records by row id, and the last row id given.
struct TMemoryRows {
  std::shared_ptr<TTableMeta> meta;
  std::map<qint64, QList<QVariant>> rows;
  qint64 lastRowid = 0;
};

enum class TUndoKind { Update, Insert, Delete };

// One write of a local transaction and what undoes it.
struct TUndo {
  std::shared_ptr<const TTableMeta> meta;
  TUndoKind kind;
  qint64 rowid = 0;
  QList<QVariant> before;  // the record before an update or a delete
};

struct TRowLockState {
  const void* editor = nullptr;  // the cursor that has the record in edit
  bool heldByTxn = false;        // written in the local transaction: held to its end
  bool heldForWrite = false;     // taken for a locked write (TLockedWrite): held to its end
  bool scoped = false;           // PostgreSQL: a lock of the atomic write, which its end releases
  bool hasFresh = false;         // `fresh` holds the record as read with its lock
  bool shared = false;           // held shared (TLockedWrite::LockShared): other shared holders go on
  QList<QVariant> fresh;
};

using TRowKey = QPair<qint64, qint64>;  // lock id of the table, row id

// PostgreSQL: the object of a table's batch key: every record lock of the
// table holds it shared, a batch lock exclusively.
inline constexpr int kPgBatchKey = -4;

// The first 64 bits of the text's SHA-1 (advisory lock keys).
quint64 Hash64(const QString& text);

// The refusals of a record of `table` that another session holds
// (kDbRecordLocked) or has deleted (kDbRecordDeleted).
[[noreturn]] void RefuseRecordLocked(const QString& table);
[[noreturn]] void RefuseRecordDeleted(const QString& table);

// PostgreSQL, inside TAtomicWrite::Together: a write held back to go with
// the others in one statement. `sql` ends with "RETURNING <row id> AS
// hb_id"; `done` gets the row ids it wrote, in ascending order, once they
// are sent (not called when its cursor closed meanwhile).
struct TGatheredWrite {
  Table* table = nullptr;
  QString key;  // names `sql` for the statement cache: table, then the statement's own key
  QString sql;
  QVariantList values;
  qint64 updatedRowid = 0;  // an update: the record it changes
  size_t rows = 0;          // an insert: the rows it writes (an update: at least one)
  // Told the new row ids; not called once `table` is closed (null).
  std::function<void(std::vector<qint64>&)> done;
};

// What a kept connection prepared and read on one schema (PostgreSQL): its
// statements and table definitions, for the next session on that schema.
struct TSchemaCache {
  QHash<QString, std::shared_ptr<QSqlQuery>> stmts;
  QHash<QString, QStringList> stmtParams;
  QHash<QString, std::pair<QByteArray, std::shared_ptr<TTableMeta>>> metas;
  quint64 metasSeen = 0;  // DefinitionChangesIn(schema) when the metas were good
};

// Table definitions changed by the process's sessions in `place` (a
// PostgreSQL schema, a SQLite folder), counted: definitions that a session
// or a kept connection read before the count moved are read again.
quint64 DefinitionChangesIn(const QString& place);

struct TDbCore {
  TDbConfig config;
  QString folder;
  TSqlDialect dialect;
  QString schema;  // PostgreSQL
  QString conn;
  QSqlDatabase db;
  std::unique_ptr<TLockFile> lockFile;  // SQLite: record and table locks
  // The set-up locks (Database::TSetUpLock): SQLite holds each one's file
  // while it is held.
  int setUpFd[2] = {-1, -1};
  bool setUpHeld[2] = {false, false};

  QHash<TRowKey, TRowLockState> rowLocks;
  QHash<qint64, QPair<int, int>> tableLocks;  // lock id: shared and exclusive opens
  // Batch locks held (lock id of the table), and those taken inside the
  // local transaction, which its end releases.
  QSet<qint64> batchLocks;
  QSet<qint64> txnBatchLocks;
  QList<TRowKey> deferred;                    // released inside the atomic scope
  // The last record whose lock was refused because another session holds
  // it (a locked write waits for it outside before it starts again).
  std::optional<TRowKey> refusedRow;
  // PostgreSQL: records appended in the local transaction inside the atomic
  // write, locked together before it commits (nobody sees them before).
  QList<TRowKey> pendingTxnLocks;
  bool flushEachCommit = true;  // SQLite: synchronous=FULL, else NORMAL
  // The SQLite statement that makes each commit wait for the disk or not.
  // Without a flush only in WAL mode, where the next flushed commit of any
  // session flushes the shared log with it and a power failure can lose the
  // last commits but never the file's consistency; a rollback journal
  // always flushes.
  QString SqliteSyncPragma(bool flush) const {
    return QStringLiteral("PRAGMA synchronous=") +
           (flush || config.RollbackJournal ? QLatin1String("FULL") : QLatin1String("NORMAL"));
  }
  bool inTransaction = false;
  std::vector<TUndo> undo;
  bool inScope = false;
  // PostgreSQL, while a locked write (TLockedWrite) outside any local
  // transaction has its atomic write open: record locks taken now belong to
  // the SQL transaction (the server releases them with its commit or
  // rollback, so no unlock is sent) and are taken with the record's re-read
  // in one statement.
  bool scopedLocks = false;
  qint64 statements = 0;  // statements sent to the backend (benchmarks)
  // PostgreSQL, inside TAtomicWrite::Together: posts are held back here and
  // sent together before the next statement, at the end of the block, or
  // at the commit. `gatherLost`: a block failed (its writes held back are
  // dropped), so the atomic write may only roll back.
  bool gathering = false;
  bool gatherLost = false;
  // SQLite: records appended together (Table::AppendRecords) inside the
  // atomic write failed part way, so it may only roll back, unless a
  // savepoint that began before them is rolled back.
  bool appendBroken = false;
  std::vector<TGatheredWrite> gathered;
  QHash<QString, QString> gatheredSql;  // the statement of a list of keys
  bool Gathers() const { return gathering && inScope && IsPg(); }
  // Holds a write back; an update of a record already held back sends
  // those first (one statement cannot change a row twice).
  void Gather(TGatheredWrite write);
  // Sends the writes held back in one statement (a data-modifying WITH),
  // then tells each its row ids; a write that wrote fewer rows than it
  // should raises its engine error.
  // Removes every row of a stored table, by TRUNCATE on PostgreSQL when
  // `truncate` (DELETE otherwise), and tells the session's open cursors.
  void EmptyRows(const TTableMeta& meta, bool truncate);
  void FlushGathered();
  size_t scopeUndoMark = 0;
  int savepointSeq = 0;
  QSet<Table*> tables;
  QSet<Query*> queries;
  QHash<QString, std::shared_ptr<QSqlQuery>> stmts;
  QHash<QString, QStringList> stmtParams;  // the names a query last bound to a kept statement
  // Table definitions as read from hb_tables, once per connection (they go
  // with the connection into the pool); dropped whenever this session
  // changes a table, and not used while it does (inDdl). Each description
  // is kept with the stored definition it was built from, so a definition
  // read again and found unchanged is not built again.
  QHash<QString, std::pair<QByteArray, std::shared_ptr<TTableMeta>>> metas;
  // DefinitionChangesIn(DefinitionsPlace()) when `metas` were last good:
  // a change that any session of the process makes to a table there drops
  // them too.
  quint64 metasSeen = 0;
  QString DefinitionsPlace() const { return IsPg() ? schema : folder; }
  // The same for the other schemas a kept connection served (they go back
  // with it into the pool).
  QHash<QString, TSchemaCache> otherSchemas;
  bool inDdl = false;
  // The session's memory tables, by stored name.
  QHash<QString, std::shared_ptr<TMemoryRows>> memoryTables;
  std::shared_ptr<TMemoryRows> MemoryTable(const QString& table) const {
    return memoryTables.isEmpty() ? nullptr : memoryTables.value(TableKey(table));
  }
  mutable bool lost = false;  // the connection was found gone: it is not kept
  // Statements run through Exec or ExecDirect other than a SELECT: the
  // session's writes, transaction ends and schema changes. A cursor tells
  // by it whether records it read are still as the session left them.
  qint64 changes = 0;

  bool IsPg() const { return config.Backend == TDbBackend::PostgreSQL; }
  // One more statement sent (a round trip on PostgreSQL), counted for the
  // session and the process.
  void CountStatement();

  // The engine error of a failed statement: kDbConnectionLost when the
  // server connection is gone (or, on SQLite, the database file with its
  // folder), else what ThrowSqlError says.
  [[noreturn]] void Fail(const QSqlError& error, const QString& context = QString()) const;
  bool ConnectionLost(const QSqlError& error) const;
  // SQLite: raises kDbConnectionLost when the database file is no longer at
  // its path (its folder on a share went away, or was moved): the open file
  // would go on taking writes that nobody sees. Called before every write.
  void RequireFolder() const;
  mutable QString folderFile;  // SQLite: the database file RequireFolder looks for

  // Statements prepared once per session and kept; every cursor and query
  // of the session with the same text shares one (each use binds all its
  // values and reads its result to the end).
  // `bounded`: a statement whose rows are few by its own text (a cursor's
  // window under its LIMIT, one record, a count): on PostgreSQL its result
  // comes whole in one reply, not row by row (a reply and an allocation per
  // row); an unbounded read (a query) keeps the row-by-row reply, so its
  // memory does not grow with its rows.
  QSqlQuery& Stmt(const QString& sql);
  std::shared_ptr<QSqlQuery> SharedStmt(const QString& sql, bool bounded = false);
  // Runs a kept statement that returns nothing (BEGIN, COMMIT, PRAGMA).
  void Run(const QString& sql);
  // A fresh prepared statement on the main connection.
  std::shared_ptr<QSqlQuery> Prepare(const QString& sql, bool bounded = false);

  // Runs a prepared statement: retries while SQLite reports the database
  // busy, throws the engine error for any other failure. `context` names
  // the table for messages.
  void Exec(QSqlQuery& q, const QString& context = QString());
  // The next row of a statement's result: false at its end. A read that
  // stopped on an error (the server failed part way through the rows, the
  // connection went) raises it, so a short result is never taken for a
  // whole one.
  bool Next(QSqlQuery& q, const QString& context = QString()) const;
  void ExecDirect(const QString& sql, const QString& context = QString());

  // DDL and catalogue changes: one transaction, serialised between sessions.
  void RunDdl(const std::function<void()>& body);
  // `lockFree`: for a cursor that takes no locks (a read-only list), which
  // needs only the fields and indexes: a definition already read is kept on
  // SQLite too.
  std::shared_ptr<TTableMeta> LoadMeta(const QString& table, bool lockFree = false);

  // Record locks. AcquireRowLock throws kDbRecordLocked when another session
  // holds the record, or another cursor of this session has it in edit; a
  // null editor takes the lock without putting the record in edit.
  // `withRecord`: the caller reads the record next (TakeFresh); on
  // PostgreSQL the lock and the read then go in one round trip.
  void AcquireRowLock(const TTableMeta& meta, qint64 rowid, const void* editor, bool withRecord = false);
  // kDbRecordLocked for a record that another session holds, remembered as
  // `refusedRow`.
  [[noreturn]] void RefuseHeldRow(const TTableMeta& meta, qint64 rowid);
  void ReleaseRowLock(qint64 lockId, qint64 rowid, const void* editor);
  void HoldForTransaction(qint64 lockId, qint64 rowid);
  void ReleaseLock(const TRowKey& key);
  // ReleaseLock of each; PostgreSQL outside an atomic write sends one
  // statement for all the records it lets go.
  void ReleaseLocks(const QList<TRowKey>& keys);
  // PostgreSQL: the locks of pendingTxnLocks, held to the end of the local
  // transaction, in one statement. A record another session holds already
  // stays unlocked, as when it is locked on its own.
  void TakePendingTxnLocks();
  // Forgets the lock of a record in edit without telling the backend (its
  // connection is gone); a lock of the local transaction stays.
  void ForgetEditLock(qint64 lockId, qint64 rowid, const void* editor);
  bool PgAdvisory(const QString& function, qint64 cls, qint64 obj);
  // PostgreSQL, outside any atomic write: waits up to `ms` for the record's
  // lock in the server's queue (no polling) and takes it (null editor);
  // false when it is still held. SQLite: false at once.
  bool WaitRowLock(qint64 lockId, qint64 rowid, int ms);
  // PostgreSQL inside a locked write: takes the record's lock for the rest
  // of the transaction, never waiting, and reads the record in the same
  // statement (kept as `fresh` for the Edit that follows); kDbRecordLocked
  // when another session holds it. A record that is gone is locked without
  // a copy, so the Edit finds it gone.
  void LockAndReadScoped(const TTableMeta& meta, qint64 rowid, const void* editor);
  // PostgreSQL, a lock of the session (released by an unlock): takes the
  // record's lock and reads the record in one statement, the copy kept as
  // `fresh` for the Edit that follows when it is known to be the last
  // committed one; kDbRecordLocked when another session holds it.
  void LockAndReadSession(const TTableMeta& meta, qint64 rowid, const void* editor);
  // PostgreSQL outside any SQL transaction (and outside any local one, or
  // in one that `commits` with this write): the record's lock is the
  // session's for `editor` alone, so the statement that writes the record
  // can take it over for its own transaction (PassLockToStatementSql, the
  // end of a WHERE clause that binds the row id; it binds nothing); the
  // caller then forgets the lock (ForgetEditLock) once the row was written.
  bool EditLockEndsWithStatement(const TTableMeta& meta, qint64 rowid, const void* editor, bool commits = false) const;
  const QString& PassLockToStatementSql(const TTableMeta& meta) const;
  // After such a statement failed: its unlocks are not undone with it, so
  // the session takes the record back when it no longer holds it. False
  // when another session took it meanwhile (the caller forgets the lock).
  bool KeepLockAfterFailedStatement(const TTableMeta& meta, qint64 rowid);
  // PostgreSQL inside a locked write: a record this session holds with a
  // lock of its own (waited for outside the write) passes to the
  // transaction's lock, read in the same statement, so the end of the
  // write releases it and no unlock is sent. False when it stays as it was.
  bool MoveLockIntoScope(const TTableMeta& meta, qint64 rowid, const TLockedCount* count = nullptr,
                         std::optional<qint64>* counted = nullptr);
  // The record as read with its lock, once, for an Edit of this session.
  bool TakeFresh(qint64 lockId, qint64 rowid, QList<QVariant>* values);
  bool TryBackendRowLock(qint64 lockId, qint64 rowid);
  void BackendRowUnlock(qint64 lockId, qint64 rowid, bool shared = false);

  // Table locks: shared while a table is open, exclusive to change its
  // structure; throws kDbTableLocked when another session conflicts.
  void LockTable(qint64 lockId, bool exclusive);
  // The backend's part of a table lock: false when another session conflicts.
  bool GrantTableLock(qint64 lockId, bool exclusive);
  void UnlockTable(qint64 lockId, bool exclusive);

  // Batch locks (Database::TryLockBatch). PostgreSQL: the advisory key
  // (table, -2), which every record lock of the table also takes, shared.
  bool TryBatchLock(qint64 lockId);
  void BatchUnlock(qint64 lockId);
  // PostgreSQL, outside any atomic write: waits up to `ms` for the batch
  // lock in the server's queue (new record locks of the table queue behind
  // it meanwhile) and takes it; false when it is still refused. SQLite:
  // false at once.
  bool WaitBatchLock(qint64 lockId, int ms);

  void EndScope();
  void InvalidateTables(bool cancelEdits);
  // False when the backend may still hold some (its answer failed).
  bool ReleaseAllLocks();
};

// The field values of a row read as "row id, then every field" (the
// select list of TTableMeta), decoded as stored.
QList<QVariant> DecodeRecord(const QSqlQuery& q, const TTableMeta& meta, TDbBackend backend);

// Closes the connections kept for later sessions (a connection was lost,
// or the application ends).
void DropIdleConnections();
// Connections opened and statements sent by the process (benchmarks).
qint64& ConnectionsOpened();
qint64& StatementsSent();

// A null value of any kind (Qt 6's QVariant::isNull does not look inside).
bool IsNullValue(const QVariant& v);

// Text as stored: NFC, cut to `size` characters (0: not cut).
QString Nfc(const QString& s);
QString CutText(const QString& s, int size);
QString AsciiLower(const QString& s);

QString FormatMoney(qint64 count);
bool ParseMoney(const QString& text, qint64* count);
QVariant EncodeMoney(TDbBackend backend, qint64 count);

// Values: canonical in memory (QString for text, double, qint64 money count,
// int, QDate, QTime, QDateTime, bool, QByteArray; a null QVariant for a
// blank number, date or logical), encoded per backend for binding.
QVariant ToCanonical(const TFieldDef& field, const QVariant& value);
QVariant BlankValue(TFieldType type);
QVariant EncodeValue(TDbBackend backend, TFieldType type, const QVariant& canonical);
QVariant DecodeValue(TDbBackend backend, TFieldType type, const QVariant& raw);
// A bound value of a Query: dates, times and logicals encoded as stored; a
// text holding a NUL character is refused, naming the parameter `name`.
QVariant EncodeParam(TDbBackend backend, const QVariant& value, const QString& name = QString());
// Figures the data layer adds to (TLockedWrite::ChangeFields, AddToFields)
// keep their field's range: a money field's is that of Currency (a signed
// 64-bit count of 1/10000), a number field's the same in units (it is read
// into Currency), a short or long field's its own. SumRangeSql: the SQL
// condition that `column` plus a bound value is in range, empty for a
// field of another type; SumInRange: the same for canonical values;
// RefuseSumOutOfRange: kDbOutOfRange, naming the field.
QString SumRangeSql(TDbBackend backend, TFieldType type, const QString& column);
bool SumInRange(TFieldType type, const QVariant& current, const QVariant& added);
[[noreturn]] void RefuseSumOutOfRange(const QString& table, const QString& field);

// A text holding a NUL character, which neither backend keeps whole, is
// refused: "<what> cannot hold a NUL character." (kDbInvalidRequest).
bool HasNul(const QString& text);
[[noreturn]] void RefuseNul(const QString& what);
// SQLite: the name of a statement's placeholder number `i` (from 0), for a
// statement with many values written as ":b0", ":b1"... Qt binds a value by
// name with one look-up, where a bind by position makes the placeholder's
// name anew for every value, which costs more than SQLite's own work on a
// wide insert.
const QString& SqliteBindName(int i);

// The engine error for a failed statement.
[[noreturn]] void ThrowSqlError(TDbBackend backend, const QSqlError& error, const QString& context);
bool IsBusyError(TDbBackend backend, const QSqlError& error);

// One part of an order: a field (or its lower-case text) or the row id.
struct TKeyPart {
  QString expr;       // SQL expression
  int field = -1;     // -1: the row id
  bool ci = false;    // compares the field's ASCII-lowered text
  bool length = false;  // the length of the field's text (numbers kept as text); the field's own part follows
  bool zeros = false;   // the field's text without its leading zeros (numbers by value); the field's own part follows
  bool nullable = false;
  TFieldType type = TFieldType::Long;
};

// The order of an index: its fields, then the ties broken by the primary
// key (or the row id), so that every record has one place.
// A part computed from the field of a later part of the order (a length,
// a text without its leading zeros), so that a key's values skip it.
inline bool Derived(const TKeyPart& p) { return p.length || p.zeros; }
// A part whose value is not the field's as stored.
inline bool Computed(const TKeyPart& p) { return Derived(p) || p.ci; }

// The text of a number kept as text without its leading zeros, as SQL's
// ltrim(text, '0') gives it ("" for "000").
inline QString WithoutLeadingZeros(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i] == QLatin1Char('0')) ++i;
  return i == text.size() ? QString(QLatin1String("")) : text.mid(i);  // empty, not null
}

struct TOrder {
  std::vector<TKeyPart> parts;
  int indexFields = 0;   // leading parts that belong to the index itself
  bool descending = false;
  bool unique = false;   // the index fields alone identify a record
};

TOrder BuildOrder(const TTableMeta& meta, const TIndexDef* index);
// "ORDER BY" list in the index order, or reversed.
QString OrderBySql(TDbBackend backend, const TOrder& order, bool reverse);
QString IndexDdl(TDbBackend backend, const TTableMeta& meta, const TIndexDef* index);
// Whether a secondary index stores what the primary key or an index before
// it in the definition stores already (the same key parts, ties included,
// and no uniqueness that the other lacks): its order is then that index's,
// and the data layer builds no second copy of it.
bool IsDuplicateIndex(TDbBackend backend, const TTableMeta& meta, const TIndexDef& index);
