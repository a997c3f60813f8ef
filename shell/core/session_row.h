#pragma once
// The session row that a running desktop holds in `session.DB` at the data
// root: the record lock on it marks the session as taken, and its
// `Session_id` is the session number that names the per-session work tables.

#include <memory>

#include "runtime/db/database.h"
#include "runtime/db/table.h"

// session.DB: `Session_id` (key), `Session_lock`.
TTableDef SessionTableDef();

class TSessionRow {
 public:
  // Takes the first row that no other running desktop holds, or appends a
  // row with a number no other row has; the row stays locked (in edit, never
  // posted) while this object lives. Creates the table when it is missing.
  // Raises the database error when the table cannot be used.
  explicit TSessionRow(Database& root);
  ~TSessionRow();
  TSessionRow(const TSessionRow&) = delete;
  TSessionRow& operator=(const TSessionRow&) = delete;

  int SessionNo() const { return sessionNo_; }

  // After a lost connection: the root database connected again and this
  // row held again. Raises kDbConnectFailed (or kDbConnectionLost) while
  // the server does not answer, and kDbRecordLocked, naming the session,
  // when another desktop took the row meanwhile: this desktop must end.
  void Reconnect(Database& root);

 private:
  bool TakeFirstFree();
  int AppendRow();

  std::unique_ptr<Table> table_;
  int sessionNo_ = 0;
};
