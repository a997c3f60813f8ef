/*
 * Builds per-session work table names and readies such a table for filling. SessionTableName
 * derives the name from the prefix and the session number. PrepareSessionTable compares an
 * existing table of that name with the wanted design: it empties the table when they match and
 * drops and recreates it when they differ.
 */
#include "runtime/db/work_table.h"

namespace {

// Lists match only with equal length and order; letter case is ignored, so "Amount" and "AMOUNT"
// are one name.
bool SameNames(const QStringList& a, const QStringList& b) {
  if (a.size() != b.size()) return false;
  for (int i = 0; i < a.size(); ++i)
    if (a[i].compare(b[i], Qt::CaseInsensitive) != 0) return false;
  return true;
}

// Indexes are compared position by position, so the same indexes listed in another order count as
// another design and the table is rebuilt.
bool SameDesign(const TTableDef& a, const TTableDef& b) {
  if (a.Work != b.Work || a.Fields != b.Fields || !SameNames(a.PrimaryKey, b.PrimaryKey) || a.Indexes.size() != b.Indexes.size()) return false;
  for (int i = 0; i < a.Indexes.size(); ++i)
    if (NameKey(a.Indexes[i].Name) != NameKey(b.Indexes[i].Name) || !SameNames(a.Indexes[i].Fields, b.Indexes[i].Fields) ||
        a.Indexes[i].Options != b.Indexes[i].Options)
      return false;
  return true;
}

}  // namespace

QString SessionTableName(const QString& prefix, int sessionNo) {
  if (sessionNo < 0) throw EDBEngineError(kDbInvalidRequest, QStringLiteral("Invalid session number: %1.").arg(sessionNo));
  QString base = prefix;
  // A trailing ".db" in any case is dropped first: "car_temp.db" and 7 give "car_temp7".
  if (base.endsWith(QLatin1String(".db"), Qt::CaseInsensitive)) base.chop(3);
  const QString name = base + QString::number(sessionNo);
  // The returned key is discarded; the call is made only to check the built name.
  TableKey(name);
  return name;
}

QString PrepareSessionTable(Database& db, const QString& prefix, int sessionNo, const TTableDef& design) {
  TTableDef def = design;
  def.Name = SessionTableName(prefix, sessionNo);
  ValidateTableDef(def);
  if (db.TableExists(def.Name)) {
    if (SameDesign(db.TableDef(def.Name), def)) {
      db.EmptyTable(def.Name);
      return def.Name;
    }
    db.DropTable(def.Name);
  }
  db.CreateTable(def);
  return def.Name;
}
