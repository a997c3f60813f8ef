#pragma once
// Table definitions declared in code: typed fields, a primary key and named
// secondary indexes. Names of tables, fields and indexes ignore case.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

enum class TFieldType {
  Text,       // fixed-width text of Size characters; longer values are cut on assignment
  Number,     // double-precision number
  Money,      // exact amount, a signed 64-bit count of 1/10000
  Short,      // 16-bit integer
  Long,       // 32-bit integer
  Date,
  Time,
  Timestamp,  // date and time
  Logical,
  Memo,       // text of any length
  Bytes,      // binary data
  Autoinc,    // number given by the table on insert, read-only
};

struct TFieldDef {
  QString Name;
  TFieldType Type = TFieldType::Text;
  int Size = 0;           // characters of a Text field (1 to 255); ignored otherwise
  bool Required = false;  // a blank value is refused on post
};

enum TIndexOption {
  ixUnique = 1,
  ixCaseInsensitive = 2,  // text fields compare with ASCII letters folded to lower case
  ixDescending = 4,       // the whole order reversed, ties included
  ixNumericText = 8,      // text fields hold numbers: the shorter text first, then byte order
  // Text fields hold numbers, compared by value whatever their leading
  // zeros: the text without them, shorter first, then in byte order; equal
  // values ("7", "007") in byte order of the whole text.
  ixNumberValue = 16,
};

struct TIndexDef {
  QString Name;
  QStringList Fields;
  int Options = 0;

  bool Unique() const { return (Options & ixUnique) != 0; }
  bool CaseInsensitive() const { return (Options & ixCaseInsensitive) != 0; }
  bool Descending() const { return (Options & ixDescending) != 0; }
  bool NumericText() const { return (Options & ixNumericText) != 0; }
  bool NumberValue() const { return (Options & ixNumberValue) != 0; }
  bool operator==(const TIndexDef&) const = default;
};

struct TTableDef {
  QString Name;
  QList<TFieldDef> Fields;
  QStringList PrimaryKey;  // field names; empty: rows keep the order of their insertion
  QList<TIndexDef> Indexes;
  // A session's work table: no other session reads or writes it, and its
  // rows are scratch that nobody needs after a crash. Database::EmptyTable
  // empties it without a table lock (on PostgreSQL a TRUNCATE, which
  // leaves no dead rows behind, also inside an atomic write; autovacuum is
  // off for it, so that nothing holds a lock the TRUNCATE would wait for).
  // On PostgreSQL it is UNLOGGED: its writes skip the write-ahead log. A
  // primary key on its autoincrement field alone has no index besides the
  // column's own.
  bool Work = false;

  // Position of a field by name, ignoring case; -1 when there is none.
  int FieldIndex(const QString& name) const;
  // The secondary index of that name, ignoring case; null when there is none.
  const TIndexDef* FindIndex(const QString& name) const;
};

bool operator==(const TFieldDef& a, const TFieldDef& b);

// The name a table, field or index is stored under: lower case, a trailing
// ".db" dropped from table names. Throws kDbInvalidRequest for a name that is
// not a letter or "_" followed by letters, digits and "_" (at most 40 characters).
QString TableKey(const QString& tableName);
QString NameKey(const QString& name);

// Throws kDbInvalidRequest with the reason when the definition cannot be built.
void ValidateTableDef(const TTableDef& def);
void ValidateFieldDef(const TFieldDef& field);
void ValidateIndexDef(const TTableDef& def, const TIndexDef& index);

QByteArray TableDefToJson(const TTableDef& def);
TTableDef TableDefFromJson(const QByteArray& json);

QString FieldTypeName(TFieldType type);
