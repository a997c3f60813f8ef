#include "runtime/db/database_internal.h"

// ---------------------------------------------------------------- upgrade in place

namespace {

// Bumped when the data layer changes how it builds a table from its
// definition, so that every table is looked at again once.
constexpr char kBuildRules[] = "2";

// What a table was last brought up to: its definition and the build rules.
QString Fingerprint(const TTableDef& def) {
  return QString::fromLatin1(
      QCryptographicHash::hash(QByteArray(kBuildRules) + '\n' + TableDefToJson(def), QCryptographicHash::Sha1).toHex());
}

// The fingerprint of each table of hb_schema, by stored name; none while
// the folder has no hb_schema.
QHash<QString, QString> SchemaVersions(TDbCore& c) {
  QSqlQuery& exists = c.Stmt(c.IsPg() ? QStringLiteral("SELECT 1 FROM pg_tables WHERE schemaname = current_schema() "
                                                       "AND tablename = 'hb_schema'")
                                      : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'hb_schema'"));
  c.Exec(exists);
  const bool found = c.Next(exists);
  exists.finish();
  QHash<QString, QString> versions;
  if (!found) return versions;
  QSqlQuery& q = c.Stmt(QStringLiteral("SELECT name, fingerprint FROM hb_schema"));
  c.Exec(q);
  while (c.Next(q)) versions.insert(q.value(0).toString(), q.value(1).toString());
  q.finish();
  return versions;
}

QString DescribeField(const TFieldDef& f) {
  const QString type = FieldTypeName(f.Type);
  return f.Type == TFieldType::Text ? QStringLiteral("%1(%2)").arg(type).arg(f.Size) : type;
}

bool SameNames(const QStringList& a, const QStringList& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (NameKey(a[i]) != NameKey(b[i])) return false;
  return true;
}

bool SameIndex(const TIndexDef& a, const TIndexDef& b) { return a.Options == b.Options && SameNames(a.Fields, b.Fields); }

void DropPhysicalIndex(TDbCore& c, const TTableMeta& meta, const TIndexDef& index) {
  c.ExecDirect(QStringLiteral("DROP INDEX IF EXISTS %1").arg(IndexPhysicalName(meta, &index)), meta.def.Name);
}

// Brings one existing table up to its definition inside the caller's DDL
// transaction: missing fields (blank in every row) and indexes are added, a
// text field is widened, an index whose definition changed is rebuilt, and
// no index is kept that duplicates another. Fields and indexes that the
// definition no longer names are kept. What cannot change by itself (a
// field of another type or narrower, another primary key, an autoincrement
// field to add) raises ETableMismatch before anything is changed.
void UpgradeTableIn(TDbCore& c, const TTableDef& declared) {
  const auto meta = c.LoadMeta(declared.Name);
  TTableDef stored = meta->def;
  if (!SameNames(stored.PrimaryKey, declared.PrimaryKey))
    throw ETableMismatch(declared.Name, QString(), stored.PrimaryKey.join(QLatin1Char(',')),
                         declared.PrimaryKey.join(QLatin1Char(',')));
  QList<TFieldDef> added;
  for (const TFieldDef& f : declared.Fields) {
    const int i = stored.FieldIndex(f.Name);
    if (i < 0) {
      if (f.Type == TFieldType::Autoinc) throw ETableMismatch(declared.Name, f.Name, QString(), DescribeField(f));
      added.append(f);
      continue;
    }
    TFieldDef& have = stored.Fields[i];
    if (have.Type != f.Type || (f.Type == TFieldType::Text && f.Size < have.Size))
      throw ETableMismatch(declared.Name, f.Name, DescribeField(have), DescribeField(f));
    have.Size = f.Size;
    have.Required = f.Required;
  }
  for (const TFieldDef& f : added) {
    c.ExecDirect(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(meta->sqlName, Q(f.Name), ColumnSql(c.config.Backend, f, false)),
                 declared.Name);
    stored.Fields.append(f);
  }
  for (const TIndexDef& ix : declared.Indexes) {
    const auto at = std::find_if(stored.Indexes.begin(), stored.Indexes.end(),
                                 [&](const TIndexDef& have) { return NameKey(have.Name) == NameKey(ix.Name); });
    if (at != stored.Indexes.end() && SameIndex(*at, ix)) continue;
    ValidateIndexDef(stored, ix);
    if (at != stored.Indexes.end()) {
      DropPhysicalIndex(c, *meta, *at);
      *at = ix;
    } else {
      stored.Indexes.append(ix);
    }
    const auto now = BuildMeta(c, meta->key, meta->tableId, stored);
    if (!IsDuplicateIndex(c.config.Backend, *now, ix)) c.ExecDirect(IndexDdl(c.config.Backend, *now, &ix), declared.Name);
  }
  const auto upgraded = BuildMeta(c, meta->key, meta->tableId, stored);
  for (const TIndexDef& ix : stored.Indexes)
    if (IsDuplicateIndex(c.config.Backend, *upgraded, ix)) DropPhysicalIndex(c, *upgraded, ix);
  SaveDef(c, *meta, stored);
}

}  // namespace

void Database::UpgradeTables(const QList<TTableDef>& defs) {
  for (const TTableDef& def : defs) ValidateTableDef(def);
  TDbCore& c = *core_;
  const QHash<QString, QString> known = SchemaVersions(c);
  QList<const TTableDef*> stale;
  for (const TTableDef& def : defs)
    if (known.value(TableKey(def.Name)) != Fingerprint(def)) stale.append(&def);
  if (stale.isEmpty()) return;

  // The tables to change are held exclusively (another session that has one
  // open refuses the upgrade with kDbTableLocked) before the DDL transaction
  // opens, which serialises upgrades of the folder between sessions.
  QList<qint64> held;
  auto release = [&] {
    for (qint64 lockId : held) c.UnlockTable(lockId, true);
  };
  try {
    for (const TTableDef* def : stale) {
      if (!TableExists(def->Name)) continue;
      const auto meta = c.LoadMeta(def->Name);
      for (Table* t : c.tables)
        if (t->Active() && TableKey(t->TableName()) == meta->key)
          Refuse(kDbInvalidRequest, QStringLiteral("Close table %1 before changing it.").arg(meta->def.Name));
      c.LockTable(meta->lockId, true);
      held.append(meta->lockId);
    }
    c.RunDdl([&] {
      c.ExecDirect(QStringLiteral("CREATE TABLE IF NOT EXISTS hb_schema (name text PRIMARY KEY, version integer NOT NULL, "
                                  "fingerprint text NOT NULL)"));
      const QHash<QString, QString> now = SchemaVersions(c);
      for (const TTableDef* def : stale) {
        const QString key = TableKey(def->Name);
        const QString fingerprint = Fingerprint(*def);
        if (now.value(key) == fingerprint) continue;  // another session did it meanwhile
        if (TableKnown(c, key)) UpgradeTableIn(c, *def);
        else CreateTableIn(c, *def);
        QSqlQuery& up = c.Stmt(QStringLiteral(
            "INSERT INTO hb_schema(name, version, fingerprint) VALUES(?, 1, ?) "
            "ON CONFLICT(name) DO UPDATE SET version = hb_schema.version + 1, fingerprint = excluded.fingerprint"));
        up.addBindValue(key);
        up.addBindValue(fingerprint);
        c.Exec(up, def->Name);
      }
    });
  } catch (...) {
    release();
    throw;
  }
  release();
  // Statements prepared on the tables' former structure are gone with it.
  c.stmts.clear();
  c.stmtParams.clear();
}

void Database::SetFlushEachCommit(bool flush) {
  TDbCore& c = *core_;
  if (c.flushEachCommit == flush) return;
  c.flushEachCommit = flush;
  if (c.IsPg() || c.config.ReadOnly) return;
  c.ExecDirect(c.SqliteSyncPragma(flush));
}
