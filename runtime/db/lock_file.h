#pragma once
// Record and table locks of SQLite sessions: open-file-description locks
// (fcntl F_OFD_SETLK) on a lock file beside the database. Taking or
// releasing one writes nothing, so it never needs the database's write
// lock. The locks belong to the session's own open file: two sessions in
// one process exclude each other, closing another descriptor of the file
// keeps them, and the kernel drops them when the process dies.
//
// Layout of the file's byte ranges (the file itself stays empty):
// - a table: the byte at its lock id (below 2^62), read-locked while the
//   table is open, write-locked while a session holds it exclusively;
// - a record: one byte at 2^62 plus a 62-bit hash of (table, row id).
//   Two records whose hashes meet share a byte, which only makes them
//   exclude each other;
// - a table's batch byte at 2^61 plus its lock id: read-locked while the
//   session holds any record of the table, write-locked while it holds the
//   table's batch lock, so the two exclude each other between sessions.

#include <QHash>
#include <QSet>
#include <QString>
#include <sys/types.h>

class TLockFile {
 public:
  // Opens (creating when missing, with the suite's file mode) the lock file;
  // throws kDbConnectFailed.
  explicit TLockFile(const QString& path);
  ~TLockFile();
  TLockFile(const TLockFile&) = delete;
  TLockFile& operator=(const TLockFile&) = delete;

  // False when another session holds the record, or the table's batch lock.
  bool TryLockRecord(qint64 tableId, qint64 rowid);
  void UnlockRecord(qint64 tableId, qint64 rowid);

  // Shared or exclusive; asking for exclusive while holding shared converts
  // the lock (and leaves the shared one when refused). False when another
  // session's lock conflicts.
  bool TryLockTable(qint64 tableId, bool exclusive);
  // Back to shared (`keepShared`) or released.
  void UnlockTable(qint64 tableId, bool keepShared);

  // The batch lock of a table: false while another session holds a record
  // of the table or its batch lock.
  bool TryLockBatch(qint64 tableId);
  void UnlockBatch(qint64 tableId);

 private:
  bool Set(short type, off_t start);
  // One record of the table fewer: its batch byte goes with the last.
  void ReleaseBatchRef(qint64 tableId);

  int fd_ = -1;
  QString path_;
  QHash<off_t, int> recordRefs_;  // bytes held for this session's records
  QHash<qint64, int> batchRefs_;  // tables: records of it this session holds
  QSet<qint64> batches_;          // tables whose batch lock this session holds
};
