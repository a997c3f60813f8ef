/*
 * Checks table definitions and converts them to and from compact JSON. NameKey is the gate for
 * every name: it checks the name and lowercases it, and TableKey, the validators and field
 * equality all go through it, so a bad name throws kDbInvalidRequest wherever it appears.
 * ValidateTableDef checks the fields first, then the primary key as a pseudo-index, then each
 * secondary index. Reading JSON rebuilds a definition from its keys and validates it again,
 * re-raising any failure as kDbBackendError. A stored description may also carry a workBuild
 * number beside the definition.
 */
#include "runtime/db/table_def.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>

#include "runtime/db/db_error.h"
#include "runtime/db/db_internal.h"

namespace {

// Longest name NameKey accepts; a 41-character name throws even when it matches the pattern.
constexpr int kMaxNameLength = 40;

struct TTypeName {
  TFieldType type;
  const char* name;
};

// Each type appears once here, so FieldTypeName and the lookup in TableDefFromObject are inverses;
// a stored name missing from this table makes the reader throw "Unknown field type".
constexpr TTypeName kTypeNames[] = {
    {TFieldType::Text, "text"},       {TFieldType::Number, "number"},   {TFieldType::Money, "money"},
    {TFieldType::Short, "short"},     {TFieldType::Long, "long"},       {TFieldType::Date, "date"},
    {TFieldType::Time, "time"},       {TFieldType::Timestamp, "timestamp"}, {TFieldType::Logical, "logical"},
    {TFieldType::Memo, "memo"},       {TFieldType::Bytes, "bytes"},     {TFieldType::Autoinc, "autoinc"},
};

// Never returns, which lets callers use a value right after the check that refused it, as
// ValidateIndexDef indexes def.Fields[i] once i < 0 has thrown.
[[noreturn]] void Invalid(const QString& message) { throw EDBEngineError(kDbInvalidRequest, message); }

bool IsBlobType(TFieldType t) { return t == TFieldType::Memo || t == TFieldType::Bytes; }

}  // namespace

// Names compare through NameKey, so case is ignored, and an invalid name throws rather than
// comparing unequal; Size counts only for Text, so Number fields of sizes 0 and 8 are equal.
bool operator==(const TFieldDef& a, const TFieldDef& b) {
  return NameKey(a.Name) == NameKey(b.Name) && a.Type == b.Type &&
         (a.Type != TFieldType::Text || a.Size == b.Size) && a.Required == b.Required;
}

int TTableDef::FieldIndex(const QString& name) const {
  for (int i = 0; i < Fields.size(); ++i)
    if (Fields[i].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

const TIndexDef* TTableDef::FindIndex(const QString& name) const {
  for (const TIndexDef& ix : Indexes)
    if (ix.Name.compare(name, Qt::CaseInsensitive) == 0) return &ix;
  return nullptr;
}

// Example: "Customer_2" gives "customer_2"; "2nd", "a-b" and the empty string all throw.
QString NameKey(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  if (name.size() > kMaxNameLength || !pattern.match(name).hasMatch())
    Invalid(QStringLiteral("Invalid name: \"%1\".").arg(name));
  // A name already in lower case comes back as the caller's own string,
  // which may be a plug-in's literal: the key is a copy of its own, since
  // caches that outlive the plug-in keep it (the pooled connection's table
  // definitions).
  return DetachedString(name.toLower());
}

// The suffix is cut from a copy before the check, so "Orders.DB" keys as "orders"; the "hb_" test
// runs on the lowercased key, so "HB_x" is refused too.
QString TableKey(const QString& tableName) {
  QString name = tableName;
  if (name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive)) name.chop(3);
  const QString key = NameKey(name);
  if (key.startsWith(QLatin1String("hb_")))
    Invalid(QStringLiteral("Table names beginning with \"hb_\" are reserved: \"%1\".").arg(tableName));
  return key;
}

void ValidateFieldDef(const TFieldDef& field) {
  const QString key = NameKey(field.Name);
  if (key == QLatin1String("hb_rowid")) Invalid(QStringLiteral("The field name \"hb_rowid\" is reserved."));
  // Only Text sizes are checked; other types keep whatever Size they carry.
  if (field.Type == TFieldType::Text && (field.Size < 1 || field.Size > 255))
    Invalid(QStringLiteral("Text field %1 needs a size from 1 to 255.").arg(field.Name));
}

void ValidateIndexDef(const TTableDef& def, const TIndexDef& index) {
  const QString key = NameKey(index.Name);
  if (key == QLatin1String("pk")) Invalid(QStringLiteral("The index name \"pk\" is reserved."));
  if (index.Fields.isEmpty()) Invalid(QStringLiteral("Index %1 has no field.").arg(index.Name));
  // Positions rather than spellings are collected, so "Name" and "name" in one index count as the
  // same field named twice.
  QSet<int> seen;
  for (const QString& f : index.Fields) {
    const int i = def.FieldIndex(f);
    if (i < 0) Invalid(QStringLiteral("Index %1 names an unknown field %2.").arg(index.Name, f));
    if (IsBlobType(def.Fields[i].Type))
      Invalid(QStringLiteral("Index %1 cannot hold the memo or bytes field %2.").arg(index.Name, f));
    if (seen.contains(i)) Invalid(QStringLiteral("Index %1 names field %2 twice.").arg(index.Name, f));
    seen.insert(i);
  }
}

void ValidateTableDef(const TTableDef& def) {
  // Called only for its checks; the key itself is discarded.
  TableKey(def.Name);
  if (def.Fields.isEmpty()) Invalid(QStringLiteral("Table %1 has no field.").arg(def.Name));
  QSet<QString> names;
  int autoinc = 0;
  for (const TFieldDef& f : def.Fields) {
    ValidateFieldDef(f);
    // Duplicates are found by key, so fields "ID" and "id" collide.
    if (names.contains(NameKey(f.Name)))
      Invalid(QStringLiteral("Table %1 names field %2 twice.").arg(def.Name, f.Name));
    names.insert(NameKey(f.Name));
    if (f.Type == TFieldType::Autoinc) ++autoinc;
  }
  if (autoinc > 1) Invalid(QStringLiteral("Table %1 has more than one autoincrement field.").arg(def.Name));
  // The primary key goes through the index rules under the name "primary", so it must name known,
  // distinct, non-blob fields, and its errors read "Index primary ...".
  if (!def.PrimaryKey.isEmpty()) ValidateIndexDef(def, TIndexDef{QStringLiteral("primary"), def.PrimaryKey, 0});
  QSet<QString> indexNames;
  // Index names need only differ from one another; they are not compared with field names.
  for (const TIndexDef& ix : def.Indexes) {
    ValidateIndexDef(def, ix);
    if (indexNames.contains(NameKey(ix.Name)))
      Invalid(QStringLiteral("Table %1 names index %2 twice.").arg(def.Name, ix.Name));
    indexNames.insert(NameKey(ix.Name));
  }
}

// A type missing from kTypeNames gives an empty string.
QString FieldTypeName(TFieldType type) {
  for (const TTypeName& t : kTypeNames)
    if (t.type == type) return QString::fromLatin1(t.name);
  return QString();
}

namespace {

// Size is written for every field, even where it is ignored; "work" is written only when true,
// which the reader's false default turns back into the same value.
QJsonObject TableDefObject(const TTableDef& def) {
  QJsonArray fields;
  for (const TFieldDef& f : def.Fields)
    fields.append(QJsonObject{{QStringLiteral("name"), f.Name},
                              {QStringLiteral("type"), FieldTypeName(f.Type)},
                              {QStringLiteral("size"), f.Size},
                              {QStringLiteral("required"), f.Required}});
  QJsonArray indexes;
  for (const TIndexDef& ix : def.Indexes)
    indexes.append(QJsonObject{{QStringLiteral("name"), ix.Name},
                               {QStringLiteral("fields"), QJsonArray::fromStringList(ix.Fields)},
                               {QStringLiteral("options"), ix.Options}});
  QJsonObject root{{QStringLiteral("name"), def.Name},
                   {QStringLiteral("fields"), fields},
                   {QStringLiteral("primaryKey"), QJsonArray::fromStringList(def.PrimaryKey)},
                   {QStringLiteral("indexes"), indexes}};
  if (def.Work) root.insert(QStringLiteral("work"), true);
  return root;
}

// A parse error or a root that is not an object becomes kDbBackendError: these bytes come from the
// database, not from a caller.
QJsonObject TableDefJsonObject(const QByteArray& json) {
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
  if (parseError.error != QJsonParseError::NoError || !doc.isObject())
    throw EDBEngineError(kDbBackendError, QStringLiteral("The description of a table in the database is damaged: %1.")
                                              .arg(parseError.errorString()));
  return doc.object();
}

// Missing keys read as empty, zero or false, so a description without "fields" is rejected by the
// validation below.
TTableDef TableDefFromObject(const QJsonObject& root) {
  TTableDef def;
  def.Name = root.value(QStringLiteral("name")).toString();
  for (const QJsonValue& v : root.value(QStringLiteral("fields")).toArray()) {
    const QJsonObject o = v.toObject();
    TFieldDef f;
    f.Name = o.value(QStringLiteral("name")).toString();
    const QString type = o.value(QStringLiteral("type")).toString();
    bool known = false;
    for (const TTypeName& t : kTypeNames)
      if (type == QLatin1String(t.name)) {
        f.Type = t.type;
        known = true;
      }
    // Stored names in kTypeNames are distinct, so at most one entry matches and the loop needs no
    // break.
    if (!known) throw EDBEngineError(kDbBackendError, QStringLiteral("Unknown field type \"%1\" in table %2.").arg(type, def.Name));
    f.Size = o.value(QStringLiteral("size")).toInt();
    f.Required = o.value(QStringLiteral("required")).toBool();
    def.Fields.append(f);
  }
  for (const QJsonValue& v : root.value(QStringLiteral("primaryKey")).toArray()) def.PrimaryKey.append(v.toString());
  for (const QJsonValue& v : root.value(QStringLiteral("indexes")).toArray()) {
    const QJsonObject o = v.toObject();
    TIndexDef ix;
    ix.Name = o.value(QStringLiteral("name")).toString();
    for (const QJsonValue& f : o.value(QStringLiteral("fields")).toArray()) ix.Fields.append(f.toString());
    ix.Options = o.value(QStringLiteral("options")).toInt();
    def.Indexes.append(ix);
  }
  def.Work = root.value(QStringLiteral("work")).toBool();
  // What the database says is checked like a definition made in code: a key
  // that names an unknown field is reported, never followed.
  try {
    // Any kDbInvalidRequest from the checks is re-raised as kDbBackendError carrying the original
    // message.
    ValidateTableDef(def);
  } catch (const EDBEngineError& e) {
    throw EDBEngineError(kDbBackendError,
                         QStringLiteral("The description of table %1 in the database is damaged: %2").arg(def.Name, e.Message()));
  }
  return def;
}

}  // namespace

// The plain form holds no workBuild, and TableDefFromJson ignores one that is present.
QByteArray TableDefToJson(const TTableDef& def) { return QJsonDocument(TableDefObject(def)).toJson(QJsonDocument::Compact); }

TTableDef TableDefFromJson(const QByteArray& json) { return TableDefFromObject(TableDefJsonObject(json)); }

// Zero is not written; the reader's toInt default turns its absence back into 0.
QByteArray StoredTableDefJson(const TTableDef& def, int workBuild) {
  QJsonObject root = TableDefObject(def);
  if (workBuild) root.insert(QStringLiteral("workBuild"), workBuild);
  return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

TTableDef TableDefFromStoredJson(const QByteArray& json, int& workBuild) {
  const QJsonObject root = TableDefJsonObject(json);
  // workBuild is assigned before the definition is parsed and checked, so the caller's variable
  // changes even when TableDefFromObject throws.
  workBuild = root.value(QStringLiteral("workBuild")).toInt();
  return TableDefFromObject(root);
}
