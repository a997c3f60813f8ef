#include "runtime/db/database.h"

#include "runtime/db/database_internal.h"

// ---------------------------------------------------------------- Database

namespace {

void OpenSqlite(TDbCore& c) {
  const QDir dir(c.folder);
  if (c.folder.isEmpty() || !dir.exists())
    Refuse(kDbConnectFailed, QStringLiteral("Database folder not found: %1").arg(c.folder));
  if (c.config.ReadOnly) {
    // Reading only: no lock file, nothing written.
    c.db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c.conn);
    c.db.setDatabaseName(dir.filePath(c.config.SqliteFileName));
    c.db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!c.db.open())
      Refuse(kDbConnectFailed,
             QStringLiteral("Cannot open the database %1: %2").arg(dir.filePath(c.config.SqliteFileName), c.db.lastError().text()));
    c.ExecDirect(QStringLiteral("PRAGMA case_sensitive_like=ON"));
    return;
  }
  // The database and its lock file are made here with the suite's mode:
  // SQLite would create the database readable by every account (its WAL and
  // shared-memory files then take this mode).
  const QString dbPath = dir.filePath(c.config.SqliteFileName);
  const QString lockPath = dbPath + QStringLiteral(".locks");
  for (const QString& path : {dbPath, lockPath}) {
    QString modeError;
    if (!CreateFileWithMode(path, kSuiteFileMode, &modeError))
      Refuse(kDbConnectFailed, QStringLiteral("Cannot create the database %1").arg(modeError));
  }
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c.conn);
  db.setDatabaseName(dbPath);
  db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
  if (!db.open()) Refuse(kDbConnectFailed, QStringLiteral("Cannot open the database %1: %2").arg(dbPath, db.lastError().text()));
  const QString journal = c.config.RollbackJournal ? QStringLiteral("DELETE") : QStringLiteral("WAL");
  for (const QString& pragma : {QStringLiteral("PRAGMA journal_mode=") + journal, c.SqliteSyncPragma(c.flushEachCommit),
                                QStringLiteral("PRAGMA case_sensitive_like=ON")}) {
    QSqlQuery q(db);
    if (!q.exec(pragma)) ThrowSqlError(TDbBackend::SQLite, q.lastError(), QString());
  }
  c.db = db;
  // Record and table locks live in a file of their own, held by the
  // operating system: they never write to the database.
  // A reconnection keeps the lock file that holds the session's locks.
  if (!c.lockFile) c.lockFile = std::make_unique<TLockFile>(lockPath);
  c.RunDdl([&] {
    c.ExecDirect(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS hb_tables (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, def TEXT NOT NULL)"));
  });
}

// The name an administrator sees for the connection (pg_stat_activity):
// the program and the workstation, as a quoted libpq option value.
QString ApplicationNameOption() {
  QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QLatin1Char('@') +
                 QSysInfo::machineHostName();
  name.truncate(63);
  name.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
  return QStringLiteral("application_name='%1'").arg(name);
}

// A PostgreSQL connection's options: the program's name, the SSL mode and
// the session's settings go in one option string (a second call of
// setConnectOptions would replace the first). The settings go with the
// start-up message and cost no round trip; a schema's name holds only
// letters, digits and "_" (none: the server's default search path, for a
// connection whose session sets its own). A row held outside the program
// (another tool's SELECT ... FOR UPDATE) makes a statement fail after a few
// seconds instead of freezing the screen; the failure is a record lock,
// retried through the lock notice.
QString PgConnectOptions(const TDbConfig& config, const QString& schema) {
  QStringList settings{QStringLiteral("-c client_min_messages=warning"),
                       QStringLiteral("-c lock_timeout=%1ms").arg(kPgLockTimeoutMs)};
  if (!schema.isEmpty()) settings << QStringLiteral("-c search_path=") + schema;
  if (config.ReadOnly) settings << QStringLiteral("-c default_transaction_read_only=on");
  QString options = ApplicationNameOption() + QStringLiteral(";options='%1'").arg(settings.join(QLatin1Char(' ')));
  if (!config.PgSslMode.isEmpty()) options += QStringLiteral(";sslmode=") + config.PgSslMode;
  return options;
}

void ConfigurePg(QSqlDatabase& db, const TDbConfig& config, const QString& options) {
  db.setConnectOptions(options);
  db.setHostName(config.PgHost);
  db.setPort(config.PgPort);
  db.setDatabaseName(config.PgDatabase);
  db.setUserName(config.PgUser);
  db.setPassword(config.PgPassword);
}

// The statement that makes a connection act as the configured group role;
// empty when there is none. Refuses a role that is not a plain name.
QString SetRoleStatement(const TDbConfig& config) {
  if (config.PgRole.isEmpty()) return {};
  static const QRegularExpression kRoleName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
  if (!kRoleName.match(config.PgRole).hasMatch())
    Refuse(kDbConnectFailed, QStringLiteral("The role name \"%1\" is not a plain name.").arg(config.PgRole));
  return QStringLiteral("SET ROLE %1").arg(Q(config.PgRole));
}

void OpenPg(TDbCore& c) {
  c.schema = SchemaForFolder(c.config.PgDataSet, c.folder);
  QSqlDatabase db = AddPgDatabase(c.conn);
  ConfigurePg(db, c.config, PgConnectOptions(c.config, c.schema));
  if (!db.open())
    Refuse(kDbConnectFailed, QStringLiteral("Cannot connect to %1: %2").arg(DescribeDbConfig(c.config), db.lastError().databaseText().trimmed()));
  c.db = db;
  if (const QString role = SetRoleStatement(c.config); !role.isEmpty()) c.ExecDirect(role);
  if (c.config.ReadOnly) return;
  // The folder's schema and catalogue are made by the first session on it:
  // one statement tells whether they are there.
  {
    c.CountStatement();
    QSqlQuery known(c.db);
    known.setForwardOnly(true);
    if (!known.exec(QStringLiteral("SELECT to_regclass('%1.hb_tables') IS NOT NULL").arg(Q(c.schema))))
      c.Fail(known.lastError());
    if (c.Next(known) && known.value(0).toBool()) return;
  }
  c.RunDdl([&] {
    c.ExecDirect(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(Q(c.schema)));
    c.ExecDirect(QStringLiteral("CREATE TABLE IF NOT EXISTS %1.hb_tables (id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                                "name text COLLATE \"C\" NOT NULL UNIQUE, def text NOT NULL)")
                     .arg(Q(c.schema)));
  });
}

}  // namespace

QString DescribeDbConfig(const TDbConfig& config) {
  if (config.Backend == TDbBackend::SQLite) return QStringLiteral("SQLite (file %1 in each folder)").arg(config.SqliteFileName);
  return QStringLiteral("PostgreSQL (host %1, port %2, database %3, user %4)")
      .arg(config.PgHost)
      .arg(config.PgPort)
      .arg(config.PgDatabase, config.PgUser);
}

namespace {

// Connections kept for the process's life: a session that ends leaves its
// connection here (its locks released, no transaction open) with its
// prepared statements and the table definitions it read, and the next
// session on the same server and settings takes it instead of connecting
// again. A session's locks and transactions stay its own: a connection
// serves one session at a time. A connection kept from a session on one
// folder serves a session on another (the desktop's languages, data root
// and company one after the other at sign-on) by changing its schema and
// read-only setting in the statement that checks it; what it prepared and
// read on each schema stays with that schema, for the next session there.
struct TIdleConnection {
  QString key;
  QString conn;
  QSqlDatabase db;
  QString schema;   // the schema of its search path
  bool readOnly = false;
  QHash<QString, TSchemaCache> caches;  // by schema
};

constexpr size_t kIdleConnections = 8;

std::vector<TIdleConnection>& IdleConnections() {
  static std::vector<TIdleConnection>* idle = [] {
    // Closed with the application object, before Qt's SQL drivers go.
    qAddPostRoutine(DropIdleConnections);
    return new std::vector<TIdleConnection>();
  }();
  return *idle;
}

// The connection goes before its statements: a statement freed once its
// driver is gone sends nothing. Freeing each one on the server is a wasted
// round trip when the connection closes anyway, and fails (with a warning
// in the log) on a connection that was lost.
void CloseIdle(TIdleConnection& idle) {
  const auto caches = std::move(idle.caches);
  idle.caches.clear();
  idle.db.close();
  idle.db = QSqlDatabase();
  QSqlDatabase::removeDatabase(idle.conn);
}

// A connection opened in the background for a later session of the thread
// that asked for it: the server starts a process for each new connection,
// and that start and the sign-in take place while the asking thread goes on
// with its own statements. Its driver is handed to that thread once open.
struct TSpareOpened {
  QSqlDatabase db;
  bool open = false;
  qint64 statements = 0;
  // Opened for a folder: the table definitions of its schema.
  QHash<QString, std::pair<QByteArray, std::shared_ptr<TTableMeta>>> metas;
};

struct TSpareConnection {
  QString key;
  QString conn;
  QThread* owner = nullptr;
  QString schema;  // the folder's it was opened for, or empty
  bool readOnly = false;
  quint64 metasSeen = 0;  // DefinitionChangesIn(schema) before it was opened
  std::future<TSpareOpened> opened;
};

void DropSpareConnections();

std::vector<TSpareConnection>& SpareConnections() {
  static std::vector<TSpareConnection>* spares = [] {
    qAddPostRoutine(DropSpareConnections);
    return new std::vector<TSpareConnection>();
  }();
  return *spares;
}

// The table definitions of the connection's schema, in one statement;
// none when it has no catalogue (yet).
void ReadSchemaDefinitions(TSpareOpened& r, const QString& schema) {
  QSqlQuery q(r.db);
  q.setForwardOnly(true);
  ++r.statements;
  if (!q.exec(QStringLiteral("SELECT name, id, def FROM hb_tables"))) return;
  while (q.next()) {
    const QString key = q.value(0).toString();
    const QByteArray json = q.value(2).toString().toUtf8();
    try {
      r.metas.insert(key, {json, StoredMeta(true, schema, key, q.value(1).toLongLong(), json)});
    } catch (const EDBEngineError&) {
      // A definition that cannot be read is read by the session that opens
      // its table, and reported there.
    }
  }
}

// Runs on the spare's own thread; reaches nothing of the process but the
// SQL driver. The role, when there is one, is set here too. A new server
// process fills its catalogue caches (and touches its memory for the first
// time) at its first statements, which then cost several times a later
// one: one planned catalogue read here does most of that before a session
// waits on the connection. A spare opened for a folder (on its schema)
// reads the folder's table definitions too, and the first row of every
// table in its primary order as text (the server reads each table's
// columns, indexes, orderings and column types), which the first
// statements of a session there would otherwise pay for.
TSpareOpened OpenSpare(const TDbConfig& config, const QString& conn, const QString& options, const QString& role,
                       QThread* owner, const QString& schema) {
  TSpareOpened r;
  r.db = AddPgDatabase(conn);
  ConfigurePg(r.db, config, options);
  r.open = r.db.open();
  if (r.open) {
    QSqlQuery q(r.db);
    QStringList statements;
    if (!role.isEmpty()) statements << role;
    statements << QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname = current_schema()");
    for (const QString& statement : statements) {
      ++r.statements;
      if (!(r.open = q.exec(statement))) break;
    }
  }
  if (r.open && !schema.isEmpty()) {
    ReadSchemaDefinitions(r, schema);
    QStringList reads;
    for (const auto& [json, meta] : std::as_const(r.metas))
      reads << QStringLiteral("(SELECT length(hb_row::text) FROM %1 hb_row ORDER BY %2 LIMIT 1)")
                   .arg(meta->sqlName, OrderBySql(TDbBackend::PostgreSQL, BuildOrder(*meta, nullptr), false));
    if (!reads.isEmpty()) {
      QSqlQuery read(r.db);
      ++r.statements;
      read.exec(QStringLiteral("SELECT ") + reads.join(QLatin1Char(',')));
    }
  }
  r.db.driver()->moveToThread(owner);
  return r;
}

void CloseSpare(const QString& conn, TSpareOpened& r) {
  r.db.close();
  r.db = QSqlDatabase();
  QSqlDatabase::removeDatabase(conn);
}

// Waits for the spares still opening and closes every one.
void DropSpareConnections() {
  std::vector<TSpareConnection>& spares = SpareConnections();
  for (TSpareConnection& spare : spares) {
    TSpareOpened r = spare.opened.get();
    CloseSpare(spare.conn, r);
  }
  spares.clear();
}

// What makes two sessions' connections interchangeable (the schema and the
// read-only setting are changed when they differ).
QString PoolKey(const TDbConfig& k) {
  return QStringLiteral("pg|%1|%2|%3|%4|%5|%6|%7")
      .arg(k.PgHost)
      .arg(k.PgPort)
      .arg(k.PgDatabase, k.PgUser, k.PgRole, k.PgSslMode)
      .arg(QString::fromLatin1(QCryptographicHash::hash(k.PgPassword.toUtf8(), QCryptographicHash::Sha1).toHex()));
}

// One round trip tells whether the server and the folder's schema are still
// there (the server may have restarted, the schema been dropped, while the
// connection was kept), after setting the session's schema and read-only
// setting where they differ from the connection's.
bool CheckIdleConnection(TDbCore& c, TIdleConnection& kept) {
  c.CountStatement();
  QSqlQuery q(kept.db);
  q.setForwardOnly(true);
  if (kept.schema == c.schema && kept.readOnly == c.config.ReadOnly)
    return q.exec(QStringLiteral("SELECT current_schema()")) && q.next() && !q.value(0).isNull();
  // The schema's name holds only letters, digits and "_". Its catalogue
  // must be there: the first session on a folder makes it on a connection
  // of its own.
  const QString quoted = Q(c.schema);
  return q.exec(QStringLiteral("SELECT set_config('search_path', '%1', false), "
                               "set_config('default_transaction_read_only', '%2', false), "
                               "to_regclass('%1.hb_tables') IS NOT NULL")
                    .arg(quoted, c.config.ReadOnly ? QStringLiteral("on") : QStringLiteral("off"))) &&
         q.next() && q.value(2).toBool();
}

// Waits for a spare connection to the server and settings of `key` opened
// for this thread's sessions (on `schema` only, when `schema` is given)
// and keeps it; false when there is none or it could not connect (the
// session then connects itself and says why). The session's check sets its
// own schema where the spare's differs.
bool KeepSpare(const QString& key, const QString& schema = QString()) {
  std::vector<TSpareConnection>& spares = SpareConnections();
  const auto it = std::find_if(spares.begin(), spares.end(), [&](const TSpareConnection& s) {
    return s.key == key && s.owner == QThread::currentThread() && (schema.isEmpty() || s.schema == schema);
  });
  if (it == spares.end()) return false;
  TSpareConnection spare = std::move(*it);
  spares.erase(it);
  TSpareOpened r = spare.opened.get();
  StatementsSent() += r.statements;
  if (!r.open) {
    CloseSpare(spare.conn, r);
    return false;
  }
  TIdleConnection kept{key, spare.conn, r.db, spare.schema, spare.readOnly, {}};
  if (!spare.schema.isEmpty()) kept.caches.insert(spare.schema, TSchemaCache{{}, {}, std::move(r.metas), spare.metasSeen});
  IdleConnections().push_back(std::move(kept));
  return true;
}

// Takes a kept connection for the session; false when none fits. Only
// PostgreSQL connections are kept: a SQLite file costs no round trip to
// open, and one that was replaced at its path must not be written through
// a handle on the old file. One already on the session's schema is taken
// first.
bool TakeIdleConnection(TDbCore& c) {
  if (!c.IsPg()) return false;
  c.schema = SchemaForFolder(c.config.PgDataSet, c.folder);
  const QString key = PoolKey(c.config);
  std::vector<TIdleConnection>& idle = IdleConnections();
  auto it = std::find_if(idle.begin(), idle.end(), [&](const TIdleConnection& k) {
    return k.key == key && k.schema == c.schema && k.readOnly == c.config.ReadOnly;
  });
  if (it == idle.end() && KeepSpare(key, c.schema)) it = std::prev(idle.end());
  if (it == idle.end())
    it = std::find_if(idle.begin(), idle.end(), [&](const TIdleConnection& k) { return k.key == key; });
  if (it == idle.end()) {
    if (!KeepSpare(key)) return false;
    it = std::prev(idle.end());
  }
  TIdleConnection kept = std::move(*it);
  idle.erase(it);
  // A connection that fails the check is closed.
  if (!CheckIdleConnection(c, kept)) {
    CloseIdle(kept);
    return false;
  }
  c.conn = kept.conn;
  c.db = kept.db;
  TSchemaCache cache = kept.caches.take(c.schema);
  c.stmts = std::move(cache.stmts);
  c.stmtParams = std::move(cache.stmtParams);
  c.metas = std::move(cache.metas);
  c.metasSeen = cache.metasSeen;
  c.otherSchemas = std::move(kept.caches);
  return true;
}

// Drops the session's connection, so that it can be opened again; the lock
// file (SQLite) stays with the session.
void CloseConnections(TDbCore& c) {
  // As CloseIdle: the statements after their connection.
  const auto stmts = std::move(c.stmts);
  const auto others = std::move(c.otherSchemas);
  c.stmts.clear();
  c.otherSchemas.clear();
  c.stmtParams.clear();
  c.metas.clear();
  c.db.close();
  c.db = QSqlDatabase();
  QSqlDatabase::removeDatabase(c.conn);
}

void OpenConnections(TDbCore& c, bool mayReuse) {
  if (mayReuse && TakeIdleConnection(c)) return;
  c.conn = NextConnectionName();
  ++ConnectionsOpened();
  try {
    if (c.IsPg()) OpenPg(c);
    else OpenSqlite(c);
  } catch (...) {
    CloseConnections(c);
    throw;
  }
}

// The session ends: its connection is kept for the next one when it is
// sound and holds nothing of the session.
void KeepOrCloseConnection(TDbCore& c, bool released) {
  if (!c.IsPg() || !released || c.lost || !c.db.isOpen()) {
    CloseConnections(c);
    return;
  }
  std::vector<TIdleConnection>& idle = IdleConnections();
  if (idle.size() >= kIdleConnections) {
    CloseIdle(idle.front());
    idle.erase(idle.begin());
  }
  TIdleConnection kept{PoolKey(c.config), c.conn, c.db, c.schema, c.config.ReadOnly, {}};
  kept.caches = std::move(c.otherSchemas);
  c.otherSchemas.clear();
  kept.caches.insert(c.schema, TSchemaCache{std::move(c.stmts), std::move(c.stmtParams), std::move(c.metas), c.metasSeen});
  idle.push_back(std::move(kept));
  c.db = QSqlDatabase();
}

}  // namespace

void PrepareConnections(const TDbConfig& config, int sessions, const QString& folder) {
  if (config.Backend != TDbBackend::PostgreSQL) return;
  QString role;
  try {
    role = SetRoleStatement(config);
  } catch (const EDBEngineError&) {
    return;  // the session's own connection refuses it
  }
  const QString key = PoolKey(config);
  QThread* const owner = QThread::currentThread();
  std::vector<TSpareConnection>& spares = SpareConnections();
  qsizetype ready = std::count_if(IdleConnections().begin(), IdleConnections().end(),
                                  [&](const TIdleConnection& k) { return k.key == key; }) +
                    std::count_if(spares.begin(), spares.end(),
                                  [&](const TSpareConnection& s) { return s.key == key && s.owner == owner; });
  const QString schema = folder.isEmpty() ? QString() : SchemaForFolder(config.PgDataSet, folder);
  const QString options = PgConnectOptions(config, schema);
  for (; ready < sessions; ++ready) {
    TSpareConnection spare{key, NextConnectionName(), owner, schema, config.ReadOnly, DefinitionChangesIn(schema), {}};
    ++ConnectionsOpened();
    spare.opened = std::async(std::launch::async, OpenSpare, config, spare.conn, options, role, owner, schema);
    spares.push_back(std::move(spare));
  }
}

void DropIdleConnections() {
  std::vector<TIdleConnection>& idle = IdleConnections();
  for (TIdleConnection& kept : idle) CloseIdle(kept);
  idle.clear();
}

qint64& ConnectionsOpened() {
  static qint64 opened = 0;
  return opened;
}

qint64 DbConnectionsOpened() { return ConnectionsOpened(); }
qint64 DbStatementsSent() { return StatementsSent(); }
void DbDropKeptConnections() {
  DropIdleConnections();
  DropSpareConnections();
}
qint64& StatementsSent() {
  static qint64 sent = 0;
  return sent;
}

void TDbCore::CountStatement() {
  ++statements;
  ++StatementsSent();
}

Database::Database(const TDbConfig& config, const QString& folder) : core_(std::make_unique<TDbCore>()) {
  TDbCore& c = *core_;
  c.config = config;
  c.folder = DetachedString(folder);  // keys process-wide counts (DefinitionChangesIn)
  c.dialect = TSqlDialect(config.Backend);
  try {
    OpenConnections(c, true);
  } catch (...) {
    c.lockFile.reset();
    throw;
  }
}

Database::~Database() {
  TDbCore& c = *core_;
  for (Table* t : QSet<Table*>(c.tables)) t->Detach();
  for (Query* q : QSet<Query*>(c.queries)) q->Detach();
  bool released = !c.inScope;
  if (c.inScope) QSqlQuery(c.db).exec(QStringLiteral("ROLLBACK"));
  c.inScope = false;
  released = c.ReleaseAllLocks() && released;
  for (const int fd : c.setUpFd)
    if (fd >= 0) ::close(fd);
  KeepOrCloseConnection(c, released);
}

namespace {

// The advisory lock key (PostgreSQL) and the file (SQLite) of each set-up lock.
int SetUpLockKey(Database::TSetUpLock which) { return which == Database::TSetUpLock::Folder ? -2 : -3; }
QString SetUpLockFile(Database::TSetUpLock which) {
  return which == Database::TSetUpLock::Folder ? QStringLiteral(".hbsetup.lock") : QStringLiteral(".hbcompanies.lock");
}

}  // namespace

bool Database::TryLockSetUp(TSetUpLock which) {
  TDbCore& c = *core_;
  const int n = static_cast<int>(which);
  if (c.setUpHeld[n]) return true;
  if (c.IsPg()) {
    c.setUpHeld[n] = c.PgAdvisory(QStringLiteral("pg_try_advisory_lock"), SetUpLockClass(c), SetUpLockKey(which));
    return c.setUpHeld[n];
  }
  const QByteArray path = QFile::encodeName(QDir(c.folder).filePath(SetUpLockFile(which)));
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, kSuiteFileMode);
  if (fd < 0) Refuse(kDbConnectFailed, QStringLiteral("Cannot open the set-up lock of %1.").arg(c.folder));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  c.setUpFd[n] = fd;
  c.setUpHeld[n] = true;
  return true;
}

void Database::UnlockSetUp(TSetUpLock which) {
  TDbCore& c = *core_;
  const int n = static_cast<int>(which);
  if (!c.setUpHeld[n]) return;
  c.setUpHeld[n] = false;
  if (c.IsPg()) {
    c.PgAdvisory(QStringLiteral("pg_advisory_unlock"), SetUpLockClass(c), SetUpLockKey(which));
  } else if (c.setUpFd[n] >= 0) {
    ::close(c.setUpFd[n]);
    c.setUpFd[n] = -1;
  }
}

bool Database::Ping() {
  TDbCore& c = *core_;
  if (!c.IsPg() && !QFileInfo::exists(QDir(c.folder).filePath(c.config.SqliteFileName))) return false;
  if (!c.db.isOpen()) return false;
  QSqlQuery q(c.db);
  if (q.exec(QStringLiteral("SELECT 1"))) return true;
  return !c.ConnectionLost(q.lastError());
}

QList<Table*> Database::Reconnect() {
  TDbCore& c = *core_;
  if (c.inScope)
    Refuse(kDbInvalidRequest, QStringLiteral("A database cannot reconnect inside an atomic write."));
  // What went with the old connection: statements, the open SQL transaction.
  for (Table* t : c.tables) t->AfterReconnect();
  c.deferred.clear();
  CloseConnections(c);
  c.lost = false;
  OpenConnections(c, false);
  // The locks the session held are taken again; one that another session
  // took meanwhile is a refusal (the caller ends what used it).
  QStringList lost;
  for (auto it = c.tableLocks.begin(); it != c.tableLocks.end();) {
    const bool granted = (it->first == 0 || c.GrantTableLock(it.key(), false)) &&
                         (it->second == 0 || c.GrantTableLock(it.key(), true));
    if (granted) {
      ++it;
    } else {
      lost << QStringLiteral("table %1").arg(it.key());
      it = c.tableLocks.erase(it);
    }
  }
  for (auto it = c.batchLocks.begin(); it != c.batchLocks.end();) {
    const bool granted = c.IsPg() ? c.PgAdvisory(QStringLiteral("pg_try_advisory_lock"), *it, kPgBatchKey)
                                  : c.lockFile->TryLockBatch(*it);
    if (granted) {
      ++it;
    } else {
      lost << QStringLiteral("the batch lock of table %1").arg(*it);
      c.txnBatchLocks.remove(*it);
      it = c.batchLocks.erase(it);
    }
  }
  for (auto it = c.rowLocks.begin(); it != c.rowLocks.end();) {
    if (c.TryBackendRowLock(it.key().first, it.key().second)) {
      ++it;
    } else {
      lost << QStringLiteral("record %1 of table %2").arg(it.key().second).arg(it.key().first);
      it = c.rowLocks.erase(it);
    }
  }
  for (const TSetUpLock which : {TSetUpLock::Folder, TSetUpLock::Companies}) {
    bool& held = c.setUpHeld[static_cast<int>(which)];
    if (held && c.IsPg() && !c.PgAdvisory(QStringLiteral("pg_try_advisory_lock"), SetUpLockClass(c), SetUpLockKey(which))) {
      held = false;
      lost << QStringLiteral("the set-up lock");
    }
  }
  // A record in edit keeps its edit only when nobody changed it meanwhile.
  QList<Table*> changed;
  for (Table* t : c.tables) {
    switch (t->RecheckEditAfterReconnect()) {
      case Table::TEditRecheck::Kept: break;
      case Table::TEditRecheck::Changed: changed << t; break;
      case Table::TEditRecheck::Held: lost << QStringLiteral("the record in edit in %1").arg(t->TableName()); break;
    }
  }
  if (!lost.isEmpty())
    Refuse(kDbRecordLocked, QStringLiteral("Another user took what this session held while the connection was lost (%1).")
                                .arg(lost.join(QStringLiteral(", "))));
  return changed;
}


bool Database::TryLockBatch(const QString& table) {
  TDbCore& c = *core_;
  return c.TryBatchLock(c.LoadMeta(table)->lockId);
}

void Database::UnlockBatch(const QString& table) {
  TDbCore& c = *core_;
  c.BatchUnlock(c.LoadMeta(table)->lockId);
}

const QString& Database::Folder() const { return core_->folder; }
qint64 Database::StatementCount() const { return core_->statements; }
TDbBackend Database::Backend() const { return core_->config.Backend; }
const TSqlDialect& Database::Dialect() const { return core_->dialect; }
QString Database::SchemaName() const { return core_->schema; }

bool TableKnown(TDbCore& c, const QString& key) {
  QSqlQuery& exists = c.Stmt(QStringLiteral("SELECT 1 FROM hb_tables WHERE name = ?"));
  exists.addBindValue(key);
  c.Exec(exists, key);
  const bool found = c.Next(exists);
  exists.finish();
  return found;
}

bool Database::TableExists(const QString& table) {
  return core_->MemoryTable(table) || TableKnown(*core_, TableKey(table));
}

QStringList Database::TableNames() {
  QSqlQuery& q = core_->Stmt(QStringLiteral("SELECT def FROM hb_tables ORDER BY name"));
  core_->Exec(q);
  QStringList names;
  while (core_->Next(q)) names << TableDefFromJson(q.value(0).toString().toUtf8()).Name;
  q.finish();
  return names;
}

TTableDef Database::TableDef(const QString& table) {
  if (const auto memory = core_->MemoryTable(table)) return memory->meta->def;
  return core_->LoadMeta(table)->def;
}

namespace {

// A primary key that is the autoincrement field alone is already the
// table's own key (SQLite's row id, PostgreSQL's primary key constraint):
// a second unique index on it would only slow every insert.
bool KeyIsAutoinc(const TTableMeta& meta) {
  return meta.autoincField >= 0 && meta.def.PrimaryKey.size() == 1 &&
         NameKey(meta.def.PrimaryKey.front()) == NameKey(meta.def.Fields[meta.autoincField].Name);
}

}  // namespace

// Creates a table inside the caller's DDL transaction.
void CreateTableIn(TDbCore& c, const TTableDef& def) {
  const QString key = TableKey(def.Name);
  if (TableKnown(c, key)) Refuse(kDbAlreadyExists, QStringLiteral("Table already exists: %1.").arg(def.Name));
  const int workBuild = def.Work ? kWorkTableBuild : 0;  // built as work tables are now
  QSqlQuery& ins = c.Stmt(QStringLiteral("INSERT INTO hb_tables(name, def) VALUES(?, ?) RETURNING id"));
  ins.addBindValue(key);
  ins.addBindValue(QString::fromUtf8(StoredTableDefJson(def, workBuild)));
  c.Exec(ins, key);
  c.Next(ins);
  const qint64 id = ins.value(0).toLongLong();
  ins.finish();
  const auto meta = BuildMeta(c, key, id, def);
  meta->workBuild = workBuild;
  QStringList cols;
  if (meta->autoincField < 0)
    cols << (c.IsPg() ? QStringLiteral("\"hb_rowid\" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                      : QStringLiteral("\"hb_rowid\" INTEGER PRIMARY KEY AUTOINCREMENT"));
  for (int i = 0; i < def.Fields.size(); ++i)
    cols << meta->cols[i] + QLatin1Char(' ') +
                ColumnSql(c.config.Backend, def.Fields[i], def.PrimaryKey.contains(def.Fields[i].Name, Qt::CaseInsensitive));
  // A work table is emptied by TRUNCATE, never vacuumed (EmptyTable), and
  // its scratch rows skip the write-ahead log.
  const bool work = def.Work && c.IsPg();
  c.ExecDirect(QStringLiteral("CREATE %1TABLE %2 (%3)%4")
                   .arg(work ? QStringLiteral("UNLOGGED ") : QString(), meta->sqlName, cols.join(QLatin1Char(',')),
                        work ? QStringLiteral(" WITH (autovacuum_enabled = false)") : QString()),
               def.Name);
  if (!def.PrimaryKey.isEmpty() && !KeyIsAutoinc(*meta)) c.ExecDirect(IndexDdl(c.config.Backend, *meta, nullptr), def.Name);
  for (const TIndexDef& ix : def.Indexes)
    if (!IsDuplicateIndex(c.config.Backend, *meta, ix)) c.ExecDirect(IndexDdl(c.config.Backend, *meta, &ix), def.Name);
}

void Database::CreateTable(const TTableDef& def) {
  ValidateTableDef(def);
  TDbCore& c = *core_;
  c.RunDdl([&] { CreateTableIn(c, def); });
}

bool Database::MemoryTableExists(const QString& table) const { return core_->MemoryTable(table) != nullptr; }

void Database::CreateMemoryTable(const TTableDef& def) {
  ValidateTableDef(def);
  TDbCore& c = *core_;
  const QString key = TableKey(def.Name);
  if (const auto memory = c.MemoryTable(key); memory && TableDefToJson(memory->meta->def) == TableDefToJson(def)) {
    EmptyTable(key);
    return;
  }
  for (Table* t : c.tables)
    if (t->Active() && TableKey(t->TableName()) == key)
      Refuse(kDbInvalidRequest, QStringLiteral("Close table %1 before changing it.").arg(def.Name));
  auto memory = std::make_shared<TMemoryRows>();
  memory->meta = BuildMeta(c, key, 0, def);
  c.memoryTables.insert(key, memory);
}

namespace {

// Runs a change of a table's structure or contents with the table held
// exclusively for the time of the change.
void WithTableExclusive(TDbCore& c, const TTableMeta& meta, bool refuseIfOpenHere,
                        const std::function<void(const TTableMeta&)>& body) {
  if (refuseIfOpenHere)
    for (Table* t : c.tables)
      if (t->Active() && TableKey(t->TableName()) == meta.key)
        Refuse(kDbInvalidRequest, QStringLiteral("Close table %1 before changing it.").arg(meta.def.Name));
  c.LockTable(meta.lockId, true);
  try {
    body(meta);
  } catch (...) {
    c.UnlockTable(meta.lockId, true);
    throw;
  }
  c.UnlockTable(meta.lockId, true);
}

void WithTableExclusive(TDbCore& c, const QString& table, bool refuseIfOpenHere,
                        const std::function<void(const TTableMeta&)>& body) {
  WithTableExclusive(c, *c.LoadMeta(table), refuseIfOpenHere, body);
}

}  // namespace

// Stores `def` as the definition of `meta`'s table, with its work build.
void SaveDef(TDbCore& c, const TTableMeta& meta, const TTableDef& def) {
  QSqlQuery& q = c.Stmt(QStringLiteral("UPDATE hb_tables SET def = ? WHERE id = ?"));
  q.addBindValue(QString::fromUtf8(StoredTableDefJson(def, meta.workBuild)));
  q.addBindValue(meta.tableId);
  c.Exec(q, meta.def.Name);
}

void Database::AddField(const QString& table, const TFieldDef& field) {
  ValidateFieldDef(field);
  if (field.Type == TFieldType::Autoinc)
    Refuse(kDbInvalidRequest, QStringLiteral("An autoincrement field cannot be added to an existing table."));
  TDbCore& c = *core_;
  WithTableExclusive(c, table, true, [&](const TTableMeta& meta) {
    c.RunDdl([&] {
      const auto fresh = c.LoadMeta(table);
      if (fresh->def.FieldIndex(field.Name) >= 0)
        Refuse(kDbAlreadyExists, QStringLiteral("Field already exists: %1.%2.").arg(meta.def.Name, field.Name));
      c.ExecDirect(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(meta.sqlName, Q(field.Name), ColumnSql(c.config.Backend, field, false)),
                   meta.def.Name);
      TTableDef def = fresh->def;
      def.Fields.append(field);
      SaveDef(c, meta, def);
    });
  });
}

void Database::AddIndex(const QString& table, const TIndexDef& index) {
  TDbCore& c = *core_;
  WithTableExclusive(c, table, true, [&](const TTableMeta& meta) {
    c.RunDdl([&] {
      const auto fresh = c.LoadMeta(table);
      ValidateIndexDef(fresh->def, index);
      if (fresh->def.FindIndex(index.Name))
        Refuse(kDbAlreadyExists, QStringLiteral("Index already exists: %1.%2.").arg(meta.def.Name, index.Name));
      if (!IsDuplicateIndex(c.config.Backend, *fresh, index))
        c.ExecDirect(IndexDdl(c.config.Backend, *fresh, &index), meta.def.Name);
      TTableDef def = fresh->def;
      def.Indexes.append(index);
      SaveDef(c, meta, def);
    });
  });
}

QList<TIndexDef> Database::Indexes(const QString& table) { return TableDef(table).Indexes; }

void TDbCore::EmptyRows(const TTableMeta& meta, bool truncate) {
  // TRUNCATE cannot be prepared: it runs as it stands.
  ExecDirect(QString::fromLatin1(truncate && IsPg() ? "TRUNCATE %1" : "DELETE FROM %1").arg(meta.sqlName), meta.def.Name);
  for (Table* t : tables)
    if (t->Active() && TableKey(t->TableName()) == meta.key) t->AfterRollback(true);
}

void Database::EmptyTable(const QString& table) {
  TDbCore& c = *core_;
  if (const auto memory = c.MemoryTable(table)) {
    memory->rows.clear();
    ++c.changes;
    for (Table* t : c.tables)
      if (t->Active() && t->memory_ == memory) {
        t->AfterRollback(true);
        t->Restart();
      }
    return;
  }
  const auto empty = [&](const TTableMeta& meta) {
    // PostgreSQL: TRUNCATE leaves no dead rows behind, which a table
    // emptied and filled again and again (a session's work or line table)
    // would otherwise pile up for every later read to scan. Inside an atomic
    // write an ordinary table's rows are deleted, so that the table is not
    // held to its end; no other session uses a work table.
    c.EmptyRows(meta, meta.def.Work || !c.inScope);
  };
  const std::shared_ptr<TTableMeta> meta = c.LoadMeta(table);
  if (!meta->def.Work) {
    WithTableExclusive(c, *meta, false, empty);
    return;
  }
  empty(*meta);
  if (c.IsPg() && !c.inScope && meta->workBuild < kWorkTableBuild) {
    // A work table built by an older program (logged, or with an index of
    // its own on an autoincrement key) is brought to the present build once
    // it is empty (nothing to rewrite; both are no-ops on a table already
    // built so), and its stored definition says so: a table built now, or
    // brought up to date once, costs no statement here.
    c.ExecDirect(QStringLiteral("ALTER TABLE %1 SET UNLOGGED").arg(meta->sqlName), meta->def.Name);
    if (KeyIsAutoinc(*meta))
      c.ExecDirect(QStringLiteral("DROP INDEX IF EXISTS %1").arg(IndexPhysicalName(*meta, nullptr)), meta->def.Name);
    meta->workBuild = kWorkTableBuild;
    SaveDef(c, *meta, meta->def);
  }
}

void Database::DropTable(const QString& table) {
  TDbCore& c = *core_;
  if (const auto memory = c.MemoryTable(table)) {
    for (Table* t : c.tables)
      if (t->Active() && t->memory_ == memory)
        Refuse(kDbInvalidRequest, QStringLiteral("Close table %1 before changing it.").arg(memory->meta->def.Name));
    c.memoryTables.remove(memory->meta->key);
    return;
  }
  WithTableExclusive(c, table, true, [&](const TTableMeta& meta) {
    c.RunDdl([&] {
      c.ExecDirect(QStringLiteral("DROP TABLE %1").arg(meta.sqlName), meta.def.Name);
      QSqlQuery& q = c.Stmt(QStringLiteral("DELETE FROM hb_tables WHERE id = ?"));
      q.addBindValue(meta.tableId);
      c.Exec(q, meta.def.Name);
    });
  });
  // The table's statements are gone with it.
  c.stmts.clear();
  c.stmtParams.clear();
}
