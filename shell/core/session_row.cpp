#include "shell/core/session_row.h"

#include "runtime/db/db_error.h"

namespace {

const QString kSessionTable = QStringLiteral("session");
const QString kId = QStringLiteral("Session_id");
const QString kLock = QStringLiteral("Session_lock");

// Appending and taking can race with other desktops; each round either
// takes a row or sees another desktop take one, so a few rounds suffice.
constexpr int kMaxRounds = 50;

}  // namespace

TTableDef SessionTableDef() {
  TTableDef def;
  def.Name = kSessionTable;
  def.Fields = {{kId, TFieldType::Long, 0, true}, {kLock, TFieldType::Logical}};
  def.PrimaryKey = {kId};
  return def;
}

TSessionRow::TSessionRow(Database& root) {
  if (!root.TableExists(kSessionTable)) {
    try {
      root.CreateTable(SessionTableDef());
    } catch (const EDBEngineError& e) {
      if (e.LastCode() != kDbAlreadyExists) throw;  // another desktop created it first
    }
  }
  table_ = std::make_unique<Table>(root, kSessionTable);
  table_->Open();
  for (int round = 0; round < kMaxRounds; ++round) {
    if (TakeFirstFree()) return;
    AppendRow();
  }
  throw EDBEngineError(kDbRecordLocked, QStringLiteral("No session row could be taken in %1.").arg(root.Folder()));
}

TSessionRow::~TSessionRow() {
  if (table_ && table_->State() == dsEdit) {
    try {
      table_->Cancel();
    } catch (...) {
      // The lock goes with the connection anyway.
    }
  }
}

void TSessionRow::Reconnect(Database& root) {
  auto taken = [this] {
    return EDBEngineError(kDbRecordLocked,
                          QStringLiteral("Another desktop took session %1 while the connection to the database was lost.")
                              .arg(sessionNo_));
  };
  try {
    root.Reconnect();  // takes the row's lock again with the edit
  } catch (const EDBEngineError& e) {
    if (e.LastCode() == kDbRecordLocked) throw taken();
    throw;
  }
  if (table_->State() == dsEdit) return;
  // The edit was cancelled (the row changed meanwhile): hold it again.
  try {
    if (!table_->FindKey({sessionNo_})) throw taken();
    table_->Edit();
    table_->FieldByName(kLock).SetAsBoolean(true);
  } catch (const EDBEngineError& e) {
    if (e.LastCode() == kDbRecordLocked) throw taken();
    throw;
  }
}

bool TSessionRow::TakeFirstFree() {
  table_->First();
  while (!table_->Eof()) {
    try {
      table_->Edit();
      table_->FieldByName(kLock).SetAsBoolean(true);
      sessionNo_ = table_->FieldByName(kId).AsInteger();
      return true;
    } catch (const EDBEngineError& e) {
      // Only a row held by another running desktop (or deleted meanwhile)
      // sends the desktop to the next one; any other error is the caller's.
      if (e.LastCode() != kDbRecordLocked && e.LastCode() != kDbRecordDeleted) throw;
      if (table_->State() != dsBrowse) table_->Cancel();
    }
    table_->Next();
  }
  return false;
}

int TSessionRow::AppendRow() {
  for (int attempt = 0; attempt < kMaxRounds; ++attempt) {
    table_->Last();
    const int next = table_->Eof() && table_->Bof() ? 1 : table_->FieldByName(kId).AsInteger() + 1;
    try {
      table_->Append();
      table_->FieldByName(kId).SetAsInteger(next);
      table_->FieldByName(kLock).SetAsBoolean(false);
      table_->Post();
      return next;
    } catch (const EDBEngineError& e) {
      if (table_->State() != dsBrowse) table_->Cancel();
      if (e.LastCode() != kDbKeyViolation) throw;
      table_->Refresh();  // another desktop appended that number first
    }
  }
  throw EDBEngineError(kDbKeyViolation, QStringLiteral("No new session row could be added."));
}
