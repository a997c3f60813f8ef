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
// - a record: one byte at 2^62 plus a 62-bit hash of (table, row id),
//   write-locked while a session holds the record exclusively, read-locked
//   while sessions hold it shared (a posting that only adds to its
//   figures). Two records whose hashes meet share a byte, which only makes
//   them exclude each other;
// - a key (a table's record key that a write checks, such as a party's
//   invoice number): one byte at 2^61 + 2^60 plus a 60-bit hash, held
//   exclusively;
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

  // False when another session holds the record (exclusively, for a
  // `shared` hold), or the table's batch lock. A session that holds a
  // record both ways holds it exclusively until its last exclusive hold
  // ends, then shared; asking for exclusive while holding shared converts
  // the lock (and leaves the shared one when refused).
  bool TryLockRecord(qint64 tableId, qint64 rowid, bool shared = false);
  void UnlockRecord(qint64 tableId, qint64 rowid, bool shared = false);

  // A key, by a hash of the table and the key's values: exclusive, false
  // while another session holds it.
  bool TryLockKey(quint64 hash);
  void UnlockKey(quint64 hash);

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
  // One more hold of the byte by this session, shared or exclusive; false
  // (nothing held more) when another session's lock conflicts.
  bool Hold(off_t at, bool shared);
  void Drop(off_t at, bool shared);
  // One record of the table fewer: its batch byte goes with the last.
  void ReleaseBatchRef(qint64 tableId);

  int fd_ = -1;
  QString path_;
  struct TRefs {
    int shared = 0;
    int exclusive = 0;
  };
  QHash<off_t, TRefs> recordRefs_;  // bytes held for this session's records and keys
  QHash<qint64, int> batchRefs_;  // tables: records of it this session holds
  QSet<qint64> batches_;          // tables whose batch lock this session holds
};
