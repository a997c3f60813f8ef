#pragma once
// Helpers shared by the sources of class Database, its session core and its
// transactions (database*.cpp, local_transactions.cpp, atomic_write.cpp);
// not part of the data layer's interface.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <future>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/db/db_internal.h"
#include "runtime/db/locked_write.h"
#include "runtime/db/db_stats.h"
#include "runtime/db/lock_file.h"
#include "runtime/db/pg_driver.h"
#include "runtime/db/query.h"
#include "runtime/db/spare_connection.h"
#include "runtime/db/table.h"
#include "runtime/settings/file_modes.h"

// A quoted SQL name.
inline QString Q(const QString& name) { return TSqlDialect::QuoteName(name); }

// The name of a new Qt SQL connection, unique in the process.
QString NextConnectionName();

// The advisory lock class of a folder's set-up lock (PostgreSQL).
qint64 SetUpLockClass(const TDbCore& c);

// The schema of a folder (PostgreSQL).
QString SchemaForFolder(const QString& dataSet, const QString& folder);

// The SQL type and constraints of a field's column.
QString ColumnSql(TDbBackend backend, const TFieldDef& f, bool inPk);

// A table's description from its definition; `schema`: PostgreSQL's (empty
// on SQLite).
std::shared_ptr<TTableMeta> BuildMeta(bool pg, const QString& schema, const QString& key, qint64 id, const TTableDef& def);
std::shared_ptr<TTableMeta> BuildMeta(const TDbCore& core, const QString& key, qint64 id, const TTableDef& def);

// The description of a table from its stored definition (hb_tables).
std::shared_ptr<TTableMeta> StoredMeta(bool pg, const QString& schema, const QString& key, qint64 id,
                                       const QByteArray& json);

// Counts a change of the table definitions kept in `place` (DefinitionChangesIn).
void NoteDefinitionChangeIn(const QString& place);

// The quoted physical name of a table's index (its primary key when null).
QString IndexPhysicalName(const TTableMeta& meta, const TIndexDef* index);

// Whether hb_tables holds a table of stored name `key`.
bool TableKnown(TDbCore& c, const QString& key);

// Creates a table inside the caller's DDL transaction.
void CreateTableIn(TDbCore& c, const TTableDef& def);

// Stores `def` as the definition of `meta`'s table, with its work build.
void SaveDef(TDbCore& c, const TTableMeta& meta, const TTableDef& def);
