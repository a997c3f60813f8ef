#pragma once
// A cursor on one table of a Database: index choice, moves, key searches,
// ranges, filters and record edits, with record locks.
//
// The cursor reads a window of records at a time in the order of its index
// (keyset reads from the current record's key), never the whole table. The
// order is the byte order of the stored text (UTF-8, NFC), ties broken by
// the primary key, identical on both backends.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QTime>
#include <QVariant>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/settings/currency.h"
#include "runtime/db/database.h"

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey };

// Where a read of rows starts, in the cursor's order (VisitRows).
enum class TRowsFrom {
  First,      // the first rows
  Last,       // the last rows
  After,      // the rows after a key
  Before,     // the rows before a key (the nearest ones)
  AtOrAfter,  // the row of a key, or the nearest after it, and the rows after
  AtOrBefore, // the row of a key, or the nearest before it, and the rows before
};

class QSqlQuery;
class Table;
struct TTableMeta;
struct TOrder;
struct TMemoryRows;

// A field of the open table: reads the current record (the edit buffer in
// edit or insert, the key buffer after SetKey), writes the edit or key
// buffer. Blank fields read as "", 0, false or a null date.
class TField {
 public:
  const QString& FieldName() const;
  TFieldType DataType() const;
  int Size() const;
  int Index() const { return index_; }

  bool IsNull() const;
  QVariant Value() const;  // the canonical value: null for a blank number, date or logical
  QString AsString() const;  // dates as yyyy-MM-dd, times as HH:mm:ss, numbers in C notation
  int AsInteger() const;
  qint64 AsLargeInt() const;
  double AsFloat() const;  // a money field as its amount
  bool AsBoolean() const;
  QDate AsDate() const;
  QTime AsTime() const;
  QDateTime AsDateTime() const;
  qint64 AsMoneyCount() const;  // money: the count of 1/10000
  Currency AsCurrency() const { return Currency::FromCount(AsMoneyCount()); }
  QByteArray AsBytes() const;

  // Text is normalised (NFC) and cut to the field's size; a money field takes
  // an integer as its count of 1/10000 and a float rounded to 1/10000.
  // Throws kDbInvalidRequest for a value the field cannot hold.
  void SetValue(const QVariant& value);
  void SetAsString(const QString& value) { SetValue(value); }
  // Whole units, also in a money field (5 is 5.00, as AsInteger reads it).
  void SetAsInteger(qint64 value);
  void SetAsFloat(double value) { SetValue(value); }
  void SetAsBoolean(bool value) { SetValue(value); }
  void SetAsDate(const QDate& value) { SetValue(value); }
  void SetAsTime(const QTime& value) { SetValue(value); }
  void SetAsDateTime(const QDateTime& value) { SetValue(value); }
  void SetMoneyCount(qint64 count);
  void SetAsCurrency(Currency value) { SetMoneyCount(value.Count()); }
  void Clear();

 private:
  friend class Table;
  TField(Table* table, int index) : table_(table), index_(index) {}
  const QVariant& Raw() const;
  Table* table_;
  int index_;
};

class Table {
 public:
  explicit Table(Database& db, const QString& tableName = QString());
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  Database& Db() { return *db_; }
  void SetTableName(const QString& name);
  const QString& TableName() const { return tableName_; }
  // Opened exclusively, the table is refused to every other session
  // (kDbTableLocked) and its records need no locks.
  void SetExclusive(bool exclusive);
  bool Exclusive() const { return exclusive_; }

  // Opens on the primary index, on the first record. Throws kDbNotFound for
  // a missing table and kDbTableLocked when another session holds it
  // exclusively. Close cancels a pending edit.
  void Open();
  void Close();
  bool Active() const { return state_ != dsInactive; }
  TDataSetState State() const { return state_; }
  const TTableDef& Def() const;

  // "" selects the primary key; the cursor moves to the first record.
  void SetIndexName(const QString& name);
  const QString& IndexName() const { return indexName_; }
  QStringList IndexFieldNames() const;
  // The order of these fields with the index options (ixCaseInsensitive,
  // ixNumericText, ixDescending: the whole order reversed, ties included),
  // ties broken by the primary key: a declared index of the
  // same fields and options is taken; without one the database sorts. The
  // cursor stays on its record.
  void SetIndexFieldNames(const QStringList& fields, int options = 0);

  // Keyset reads for lists, by key, never by position. A record's order
  // key is the values of its index fields and of the tie-breakers: it
  // names one record of the order.
  QList<QVariant> OrderKey() const;
  // Moves to the record of an order key: true when it is there, else false
  // on the nearest record after it (the last one when none follows).
  bool GotoOrderKey(const QList<QVariant>& orderKey);
  // Reads up to `limit` records of the order, range and filter from `from`
  // (`orderKey` for After, Before, AtOrAfter and AtOrBefore; the last two
  // also take its leading parts only) in one statement and makes each
  // current in turn, in index order, for `visit`, which reads its fields;
  // the cursor is then back where it was. Returns the records read. Given
  // `fields`, only those and the order's are read (the others may read
  // blank during the visit). Given `count`, the read also counts the
  // records of the range and filter (RecordCount, whatever the key), in the
  // same statement where it can (a count alone when a read past a key finds
  // no record, or is made in parts).
  // The first read from the first record after First() takes the records
  // First() has just read, when they are enough and the session has changed
  // nothing since, instead of reading them again (a list opened on a cursor
  // just placed on its first record: the grid's first window, a document's
  // lines); the count is then the records held when they are the whole
  // range, else a count alone. The reads after it that go on from the last
  // record taken (After) take the records held next the same way, until
  // the list reads anything else.
  int VisitRows(TRowsFrom from, const QList<QVariant>& orderKey, int limit, const std::function<void()>& visit,
                const QStringList& fields = {}, int* count = nullptr);
  // The values of `field` in the current record and the records after it
  // that the cursor holds already (its window; during a visit, the records
  // visited), at most `limit`, without a read: what a list shown from here
  // is about to need (the suppliers of the orders it shows). A field the
  // records were read without reads blank.
  QVariantList HeldValues(const QString& field, int limit);
  // The records whose leading index fields equal one of `keys` (within the
  // range and filter), read in one statement and made current in turn, in
  // index order, for `visit`; the cursor is then back where it was.
  // Returns the records read. For a document's rows found by their keys
  // together (the stock rows of an order's lines).
  int VisitKeys(const QList<QVariantList>& keys, const std::function<void()>& visit);
  // A cursor that only reads (a report's): its moves and searches read
  // these fields and those of its order, the others read blank. Empty: every
  // field. An edit re-reads the whole record.
  void SetFieldsRead(const QStringList& fields) { fieldsRead_ = fields; }
  // A cursor that serves only reads by key (VisitRows, RecordCount: a list
  // that keeps its own rows): opening, ordering, ranges and filters read
  // no record, and it stands on none until a move or a search. Set while
  // the table is closed.
  void SetKeysetOnly(bool keysetOnly);
  bool KeysetOnly() const { return keysetOnly_; }
  // A cursor that only reads (a picker's list): it takes no table lock, so
  // opening and closing it send nothing to the backend and it does not keep
  // another session from opening the table exclusively (its reads then meet
  // that session's change as a query's would); Edit, Insert, Append and
  // Delete are refused (kDbInvalidRequest). Set while the table is closed.
  void SetReadOnly(bool readOnly);
  bool ReadOnly() const { return readOnly_; }

  void First();
  // First(), the records of the range and filter counted in the same
  // statement (returned): for a list about to be shown from the first
  // record, whose first VisitRows asking for the count then takes this one
  // instead of counting again. Filtered on PostgreSQL, it reads as many
  // records as a range's first read, for the list's next windows.
  int FirstAndCount();
  void Last();
  void Next();
  void Prior();
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty();
  // Re-reads the current record and forgets the records read ahead.
  void Refresh();
  // Re-reads the current record alone (one read by its row), keeping the
  // records read around it; as Refresh when it is gone or its key changed.
  void RefreshCurrent();

  // Searches on the leading fields of the current index: FindKey moves to
  // the first record whose fields equal the values and returns true, or
  // stays where it is and returns false; FindNearest moves to the first
  // record at or after the values (to the last record, with Eof, when none).
  bool FindKey(const QVariantList& values);
  void FindNearest(const QVariantList& values);
  // Whether any of `tables` (open cursors of one session) holds a record,
  // within its range and filter, whose leading fields of its current index
  // equal `values`: one statement, an EXISTS on each table's index, that
  // moves no cursor.
  static bool AnyHasKey(const std::vector<Table*>& tables, const QVariantList& values);
  // The same through the key buffer: SetKey, assign index fields, GotoKey.
  void SetKey();
  bool GotoKey();
  void GotoNearest();

  // Only records whose leading index fields lie between start and end
  // (inclusive; each list may give fewer values than the index has fields).
  void SetRange(const QVariantList& start, const QVariantList& end);
  void CancelRange();
  // Only records for which the SQL condition holds; it names fields and
  // takes its values as "?" bound in order. Empty: no filter.
  void SetFilter(const QString& condition, const QVariantList& params = {});
  bool Filtered() const { return !filter_.isEmpty(); }

  // Records in the range and filter.
  int RecordCount();

  // Edit locks the current record (kDbRecordLocked when another session or
  // cursor holds it) and re-reads it (not on a table opened exclusively
  // when the record is the one this cursor posted last and the session has
  // written nothing since: nobody else can have changed it). Insert and Append start a blank
  // record. Post writes and commits at once, keeps the cursor on the record
  // and releases its lock (at the end of the local transaction or atomic
  // write when one is open); a duplicate key raises kDbKeyViolation and
  // the record stays in edit. Delete removes the current record and moves
  // to the next one.
  void Edit();
  void Insert();
  void Append();
  void Post();
  // Posts the record in insert, except when a record with its key (or a
  // value of another unique index) exists: then nothing is written, the
  // record stays in insert and the answer is false. It fails nothing, so an
  // atomic write needs no savepoint around it.
  bool PostUnlessKeyExists();
  // Inside an atomic write: posts a record in insert whose key was found
  // absent before the write opened. On PostgreSQL, inside
  // TAtomicWrite::Together, it goes with the write's other held-back
  // writes. A record with its key written meanwhile by another session is
  // not overwritten: `keyExists` is called, then the write fails with
  // kDbRecordLocked, so that a TLockedWrite rolls it back and starts it
  // again (where the record is then found and locked before the write).
  void PostNew(const std::function<void()>& keyExists);
  // Post, then Database::Commit of the session's local transaction, as one
  // step (a change that is its transaction's only write). Nothing waits
  // between them, so the record's lock need not outlive the write: on
  // PostgreSQL the update of a record whose lock the transaction does not
  // hold yet takes the lock over for its own statement, and a new record
  // is not locked at all; the commit then sends nothing. Without a local
  // transaction it is Post. A failed post leaves the record in edit and
  // the transaction open, as Post does.
  void PostAndCommit();
  // The fields (by position) and values that this cursor's edit had been
  // given when a reconnection (Database::Reconnect) ended it because
  // another session had changed or deleted the record while the connection
  // was lost; the cursor then shows the record as it is now. Empty
  // otherwise; cleared by the next reconnection.
  const QList<QPair<int, QVariant>>& EditEndedByReconnect() const { return endedEdit_; }
  // Whether that record is gone (deleted by the other session).
  bool EndedEditRecordGone() const { return endedEditGone_; }
  // Appends `count` records (on PostgreSQL in one statement): record i
  // starts blank in insert and `fill(i)` sets its fields; then all are
  // written, or none (a duplicate key raises kDbKeyViolation). The cursor
  // ends on the last one.
  void AppendRecords(int count, const std::function<void(int)>& fill);
  void Cancel();
  void Delete();

  int FieldCount() const;
  TField& Fields(int index);
  TField& FieldByName(const QString& name);
  TField* FindField(const QString& name);

 private:
  friend class TField;
  friend struct TDbCore;
  friend class Database;
  friend class TLockedWrite;

  struct TRecord {
    qint64 rowid = 0;
    QList<QVariant> values;
  };
  enum class TCmp { Equal, After, AtOrAfter, Before, AtOrBefore };

  void Detach();
  void AfterRollback(bool cancelEdits);
  // The connection was replaced: statements dropped, an insert cancelled,
  // an edit's lock forgotten until RecheckEditAfterReconnect, which takes
  // it again and keeps the edit when the record is unchanged; Changed: the
  // edit ended on the record as it is now (EditEndedByReconnect); Held:
  // another session holds the record now.
  void AfterReconnect();
  enum class TEditRecheck { Kept, Changed, Held };
  TEditRecheck RecheckEditAfterReconnect();
  void RequireActive() const;
  void RequireBrowse() const;
  void RequireCurrent() const;
  void BuildOrder();
  void ResetWindow();
  // After opening or a change of order, range or filter: on the first
  // record (nowhere for a keyset-only cursor).
  void Restart();
  void ClearReadStatements();
  QVariant PartValue(int part, const TRecord& rec) const;
  QVariant KeyValue(int part, const QVariant& value) const;
  QList<QVariant> CanonicalKey(const QVariantList& values, int maxParts) const;
  void AppendCondition(QString* sql, QVariantList& binds, int parts, const QList<QVariant>& values, TCmp cmp) const;
  // Whether the condition of the first `parts` of the order before or
  // after `values` is one row value (no blank value where a blank sorts
  // first on the side read).
  bool RowValueCondition(int parts, const QList<QVariant>& values, TCmp cmp) const;
  // The arms of a window read past a key when the backend seeks no row
  // value over the order's computed parts (SeekArms in table.cpp): the
  // first and the end part of each; none when one row value seeks.
  std::vector<std::pair<int, int>> SeekArms(int parts, const QList<QVariant>& values, TCmp cmp) const;
  // The statement of one arm (without its LIMIT's value), with its binds;
  // `sql` null: the binds only.
  void ArmSelect(QString* sql, QVariantList& binds, const QString& select, std::pair<int, int> arm, int parts,
                 const QList<QVariant>& values, TCmp cmp, bool reverse) const;
  void BaseConditions(QString* sql, QVariantList& binds) const;
  // After a change of range or order: the range's part of a read's
  // statement key, and the fields it fixes.
  void RangeChanged();
  // `only`: '1' or '0' per field, the fields read (empty: all).
  // `count`: the records of the range and filter (whatever the key), read
  // with the rows where it can (see VisitRows).
  std::vector<TRecord> Fetch(QChar tag, int parts, const QList<QVariant>& values, TCmp cmp, bool reverse, int limit,
                             const QString& only = QString(), int* count = nullptr);
  // The `only` of Fetch for these fields and the order's ("": all).
  QString OnlyFields(const QStringList& fields);
  void SetWindow(std::vector<TRecord> rows, int pos, bool forward, bool mayKnowEnd, int limit);
  // Makes each of `rows` current in turn for `visit`, then puts the
  // cursor back (VisitRows, VisitKeys).
  int VisitRecords(std::vector<TRecord> rows, const std::function<void()>& visit);
  // The next `limit` records for VisitRows from what First() has just
  // read: the first ones (from == First), with the count when asked, or
  // those after the records a list has taken from there (from == After,
  // `orderKey` the last one's); false when they are not held.
  bool TakeFirstWindow(TRowsFrom from, const QList<QVariant>& orderKey, int limit, const QString& only, int* count,
                       std::vector<TRecord>& rows);
  void MoveToEnd(bool first, int* count = nullptr);
  void Step(bool forward);
  bool ReadRow(qint64 rowid, TRecord& rec);
  // The records of several row ids, read together (at most 100 a
  // statement); a row id not found is left out of `found`.
  void ReadRows(const QList<qint64>& rowids, QHash<qint64, QList<QVariant>>& found);
  QList<QVariant> CurrentKeyValues() const;
  QList<QVariant> KeyValuesOf(const TRecord& rec) const;
  // Edit of the record of that row id (the current one, or one this
  // session has locked), which becomes the current record.
  void EditRow(qint64 rowid);
  void ValidateForPost();
  void RequireWritable() const;
  bool PostInsert(bool unlessKeyExists, bool commits = false, const std::function<void()>* keyExists = nullptr);
  void InsertedInTransaction(qint64 rowid, bool commits = false);
  // An edit whose record lock is no longer held ends (the lock went with a
  // rollback or with the atomic write that took it).
  void DropEditWithoutLock();
  void PostEdit(bool commits);
  void Reposition(const TRecord& rec);
  void UseOrder(std::unique_ptr<TOrder> order, const QString& indexName);
  void MoveNear(const QList<QVariant>& keyValues);
  QSqlQuery& Statement(const QString& key, const std::function<QString()>& sql);
  // After the insert of `rec` as `rowid`: its row id and autoincrement
  // value, the local transaction's hold, and the cursor on it.
  void AfterInsert(TRecord& rec, qint64 rowid, bool commits);
  // Sends the writes of the atomic write held back (Together) when one of
  // them is this cursor's, so that it works on what it posted.
  void FlushHeldBack();
  const TRecord* Current() const;
  const QVariant& Buffer(int field) const;
  void SetBuffer(int field, const QVariant& value);
  bool LocksRecords() const { return !exclusive_ && !memory_; }
  // A memory table's reads (Database::CreateMemoryTable): the records of
  // the range that compare with `values` on `parts` parts as `cmp` says,
  // in the cursor's order; `limit` of them from the start (the end when
  // `reverse`).
  std::vector<TRecord> MemoryFetch(int parts, const QList<QVariant>& values, TCmp cmp, bool reverse, int limit,
                                   int* count = nullptr) const;
  // The record's order key against `values` on their first `parts` parts,
  // in the cursor's order: <0 before, 0 equal, >0 after.
  int CompareWithKey(const TRecord& rec, const QList<QVariant>& values, int parts) const;
  bool MemoryInRange(const TRecord& rec) const;
  // A memory table's post: the record's keys checked against the others'
  // (kDbKeyViolation), then kept.
  bool MemoryPost(bool insert, bool unlessKeyExists);

  Database* db_;
  std::shared_ptr<TMemoryRows> memory_;  // a memory table's records
  QString tableName_;
  bool exclusive_ = false;
  bool keysetOnly_ = false;
  bool readOnly_ = false;
  bool tableLocked_ = false;  // this cursor holds its share of the table lock
  QStringList fieldsRead_;
  TDataSetState state_ = dsInactive;
  std::shared_ptr<TTableMeta> meta_;
  std::unique_ptr<TOrder> order_;
  QString indexName_;
  std::vector<TField> fields_;

  std::vector<TRecord> window_;
  int pos_ = -1;
  bool bof_ = true;
  bool eof_ = true;
  bool endKnownForward_ = false;
  bool endKnownBackward_ = false;
  // The window is what First() read, from the first record: -1 when it is
  // not, or a list has read past it; else the records a list has taken
  // from it (VisitRows; 0: none yet). The session's changes count then.
  int firstWindowTaken_ = -1;
  qint64 firstWindowChanges_ = 0;
  // The records of the range and filter, counted with that window
  // (FirstAndCount); -1: not counted.
  int firstWindowCount_ = -1;
  int nextChunk_ = 64;
  int priorChunk_ = 64;

  TRecord edit_;             // edit or insert buffer
  std::vector<bool> modified_;
  bool lockedForEdit_ = false;
  bool editToRecheck_ = false;  // an edit that outlived a lost connection
  QList<QPair<int, QVariant>> endedEdit_;
  bool endedEditGone_ = false;
  TRecord before_;           // the record as re-read by Edit
  // The record this cursor posted last, and the session's changes then
  // (an exclusive table's record needs no re-read while they stand).
  qint64 postedRowid_ = 0;
  qint64 postedChanges_ = -1;
  QList<QVariant> keyBuffer_;
  std::vector<bool> keySet_;
  TDataSetState keyReturnState_ = dsBrowse;

  bool rangeActive_ = false;
  QList<QVariant> rangeStart_;
  QList<QVariant> rangeEnd_;
  QString rangeSig_;  // which range values are blank, for statement keys
  // The fields an equal range holds to one value, with that value.
  std::vector<std::pair<int, QVariant>> rangeFixed_;
  QString filter_;
  QVariantList filterParams_;

  QHash<QString, std::shared_ptr<QSqlQuery>> readStmts_;
  QHash<QString, int> fieldIndex_;  // by lower-case name
  QHash<QString, int> spellings_;   // by the names as callers spell them
  std::vector<QVariant> blanks_;
  QString baseSig_;
};
