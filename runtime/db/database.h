#pragma once
// A database is a folder: the data root or a company folder. On SQLite it is
// one database file in that folder; on PostgreSQL one schema per folder in
// the configured database. A Database object is one session on it: it owns
// the connection, the record and table locks it holds, its local
// transaction and its atomic write scope.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "runtime/db/db_config.h"
#include "runtime/db/db_error.h"
#include "runtime/db/dialect.h"
#include "runtime/db/table_def.h"

struct TDbCore;
class Table;

// PostgreSQL: how long a statement waits for a row or table that another
// connection holds before it fails with kDbRecordLocked.
inline constexpr int kPgLockTimeoutMs = 3000;

class Database {
 public:
  // Opens the session; throws kDbConnectFailed when the folder (SQLite) or
  // the server (PostgreSQL) cannot be reached.
  Database(const TDbConfig& config, const QString& folder);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const QString& Folder() const;
  TDbBackend Backend() const;
  const TSqlDialect& Dialect() const;
  // PostgreSQL: the schema that holds the folder's tables.
  QString SchemaName() const;
  // Statements this session has sent to the backend (each a round trip on
  // PostgreSQL); benchmarks compare it with the raw writes'.
  qint64 StatementCount() const;

  // Tables. Changing a table's structure, emptying or dropping it needs the
  // table to itself: another session that has it open makes these raise
  // kDbTableLocked (10243).
  bool TableExists(const QString& table);
  QStringList TableNames();
  TTableDef TableDef(const QString& table);
  void CreateTable(const TTableDef& def);
  // A table of this session's memory: its records are held by this
  // process and seen by this session's cursors only, and nothing about it
  // reaches the backend (no statement, no lock, no row of another
  // session's). Local transactions and atomic writes do not cover it: a
  // rollback leaves its records as they are. Its cursors read and write as
  // any table's do, but take no filter and are refused by AnyHasKey. For a
  // session's own scratch rows that only it reads (the lines of the order
  // being entered). Made again with the same design it is emptied; made to
  // another design (while no cursor has it open) it is replaced. It shadows
  // a stored table of the same name, and goes with the database, or with
  // DropTable. TableExists, TableDef and EmptyTable answer for it.
  void CreateMemoryTable(const TTableDef& def);
  bool MemoryTableExists(const QString& table) const;
  void AddField(const QString& table, const TFieldDef& field);
  void AddIndex(const QString& table, const TIndexDef& index);
  QList<TIndexDef> Indexes(const QString& table);
  // Brings every table of `defs` up to its definition: creates those
  // missing; adds missing fields (blank in every row: "", 0, false, no
  // date) and missing indexes, widens text fields, rebuilds an index whose
  // definition changed and drops an index that duplicates another. Nothing
  // is dropped or retyped: a field of another type or narrower, another
  // primary key or an autoincrement field to add raises ETableMismatch, and
  // nothing is changed. The fingerprint of the definition each table was
  // last brought up to is kept in the folder's table hb_schema (with a
  // version that counts the upgrades), so a table already up to date costs
  // nothing but one read of hb_schema.
  void UpgradeTables(const QList<TTableDef>& defs);
  // Empties a table; the session's cursors on it read it again from their
  // next move. An ordinary table is held exclusively meanwhile (another
  // session that has it open refuses with kDbTableLocked); on PostgreSQL it
  // is truncated outside an atomic write, its rows deleted inside one, so
  // that the table is not held to the write's end. A work table of this
  // session (TTableDef::Work) takes no table lock and is truncated on
  // PostgreSQL inside an atomic write too, so that a table filled again and
  // again leaves no dead rows for its reads to scan. SQLite deletes the
  // rows (it frees the pages of a DELETE without a condition at once).
  void EmptyTable(const QString& table);
  void DropTable(const QString& table);

  // Local transaction: every write still commits at once and others see it
  // (dirty read), but the records written stay locked until Commit or
  // Rollback, and Rollback restores every before-image (appended records
  // removed, deleted ones put back).
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;

  // Batch work on a table (a run that changes many of its records locks
  // the table, not every record): while this session holds the table's
  // batch lock, another session's Edit or Delete of any record of it
  // raises kDbRecordLocked (10241), so its retry loop waits; opening and
  // reading the table stay free, and this session's own edits go on.
  // TryLockBatch is false while another session holds a record of the
  // table or its batch lock (TBatchLocks of locked_write.h waits for it).
  // The lock ends with UnlockBatch, with the local transaction it was taken
  // in, or with the session (a process that dies loses it at once).
  // Changes of structure still need the table exclusively (10243).
  bool TryLockBatch(const QString& table);
  void UnlockBatch(const QString& table);

  // The set-up locks of the folder, each held by one session at a time:
  // Folder while a session creates the folder's tables and first rows, so
  // that two workstations starting at once do not both set it up;
  // Companies while a session numbers and creates a new company, so that
  // two at once make two companies. TryLockSetUp is false while another
  // session holds that lock; a lock ends with UnlockSetUp or with the
  // session.
  enum class TSetUpLock { Folder, Companies };
  bool TryLockSetUp(TSetUpLock which = TSetUpLock::Folder);
  void UnlockSetUp(TSetUpLock which = TSetUpLock::Folder);

  // SQLite: whether each commit of this session waits until it is on disk
  // (the default). A session whose writes are scratch rows, or matter only
  // once a later commit of another session relies on them, may skip the
  // wait (its journal is flushed with the next commit that waits, of any
  // session): a power failure may then lose its last commits, never the
  // database's consistency. Only in WAL mode: with a rollback journal every
  // commit waits. PostgreSQL: nothing changes.
  void SetFlushEachCommit(bool flush);

  // Whether the connection answers; false when the server connection (or,
  // on SQLite, the database file) is gone. Any other failure counts as an
  // answer.
  bool Ping();
  // After kDbConnectionLost: opens new connections and takes the session's
  // table and record locks again. A record in edit keeps its edit when it
  // is unchanged; else the edit ends, its cursor shows the record as the
  // other session left it, and the cursor is among those returned (what was
  // typed: Table::EditEndedByReconnect). Raises kDbConnectFailed while
  // the server cannot be reached (the database stays usable for another
  // try), and kDbRecordLocked when another session took one of the locks
  // meanwhile (the others are held again).
  QList<Table*> Reconnect();

  TDbCore& Core() { return *core_; }

 private:
  std::unique_ptr<TDbCore> core_;
};

// All or nothing: one short SQL transaction on the session's connection.
// Writes of every Table and Query of the session inside it commit together
// on Commit; destroying the scope without Commit rolls them back. Record
// locks released inside it are released when it ends. Nothing may wait for
// the user inside it.
// What a commit guarantees: Durable, the default, survives a power failure;
// WorkTablesOnly, for a write of the session's work tables alone, skips the
// flush to disk at commit (SQLite synchronous=NORMAL in WAL mode,
// PostgreSQL synchronous_commit off): a crash may lose that write, never
// leave it half done, and the next durable commit flushes it too.
enum class TDurability { Durable, WorkTablesOnly };

class TAtomicWrite {
 public:
  explicit TAtomicWrite(Database& db, TDurability durability = TDurability::Durable);
  ~TAtomicWrite();
  TAtomicWrite(const TAtomicWrite&) = delete;
  TAtomicWrite& operator=(const TAtomicWrite&) = delete;

  // Runs a step that may fail alone: when it throws, its writes are undone,
  // the exception goes on to the caller and the scope stays usable.
  void Savepoint(const std::function<void()>& step);

  // Runs `writes`, whose posts (updates, and inserts whose row ids are read
  // only once the block ends) PostgreSQL takes in one statement at the end
  // of the block: one round trip for all of them. A statement sent inside
  // the block (a read, an insert unless its key exists) sends those held
  // back before it first, so reads see them. A post's failure (a record
  // gone, a duplicate key) is raised when they are sent. When the block
  // throws, the atomic write can only roll back (its Commit refuses). SQLite
  // sends each post at once, as outside the block.
  void Together(const std::function<void()>& writes);

  // The write's statements sort and group large sets, each statement run
  // once (a list rebuilt whole from hundreds of thousands of rows). On
  // PostgreSQL, for the rest of the write (settings of this transaction
  // only): each sort or hash of its statements may use up to
  // `sortMegabytes` of memory (work_mem) instead of spilling to temporary
  // files at the server's default, and their plans are run as they stand,
  // not compiled to machine code first (jit), which on this scale costs
  // more than it saves. One statement sets both. SQLite needs nothing.
  void SetLargeSets(int sortMegabytes);

  // Commits; throws (and rolls back) when the backend did not commit.
  void Commit();

 private:
  void RestoreDurability();

  Database& db_;
  bool done_ = false;
  bool durable_ = true;
};
