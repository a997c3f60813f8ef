/*
 * Locks of tables, records, keys and table batches as one-byte fcntl ranges of a lock file, taken
 * without waiting. Each kind gets its own offset range, computed from the table id and row id or
 * from a hash. The session counts its holds per byte (recordRefs_, batchRefs_), so the kernel lock
 * changes only on the first hold, the last release or a change of strength. A record hold first
 * takes its table's batch byte shared, and UnlockRecord gives both back. TryLockBatch upgrades
 * that byte to a write lock, and UnlockBatch returns it to shared while records of the table are
 * still held.
 */
#include "runtime/db/lock_file.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/db/db_error.h"
#include "runtime/settings/file_modes.h"

namespace {

constexpr off_t kRecordBase = off_t{1} << 62;

off_t RecordOffset(qint64 tableId, qint64 rowid) {
  // splitmix64 over both numbers: neighbouring rows spread over the range.
  quint64 x = static_cast<quint64>(tableId) * 0x9E3779B97F4A7C15ull ^ static_cast<quint64>(rowid);
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  // Keeps the low 62 bits and sets bit 62, so every record offset lies in [2^62, 2^63), above all
  // table bytes.
  return kRecordBase | static_cast<off_t>(x & (static_cast<quint64>(kRecordBase) - 1));
}

off_t TableOffset(qint64 tableId) { return static_cast<off_t>(tableId & (kRecordBase - 1)); }

constexpr off_t kBatchBase = off_t{1} << 61;

off_t BatchOffset(qint64 tableId) { return kBatchBase | static_cast<off_t>(tableId & (kBatchBase - 1)); }

// Bits 61 and 60 set: key bytes lie in [2^61 + 2^60, 2^62).
constexpr off_t kKeyBase = kBatchBase | (off_t{1} << 60);

off_t KeyOffset(quint64 hash) { return kKeyBase | static_cast<off_t>(hash & ((quint64{1} << 60) - 1)); }

}  // namespace

TLockFile::TLockFile(const QString& path) : path_(path) {
  const QByteArray name = QFile::encodeName(path);
  // Retries the open when a signal interrupts it.
  do fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, kSuiteFileMode);
  while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0)
    throw EDBEngineError(kDbConnectFailed,
                         QStringLiteral("Cannot open the lock file %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}

TLockFile::~TLockFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Sets one byte without waiting: true on success, false on a conflicting lock of another open file
// description, throws on any other error.
bool TLockFile::Set(short type, off_t start) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = 1;
  for (;;) {
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return false;
    throw EDBEngineError(kDbBackendError,
                         QStringLiteral("Cannot lock in %1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
  }
}

bool TLockFile::TryLockRecord(qint64 tableId, qint64 rowid, bool shared) {
  // The table's batch byte first (shared, once for all the session's
  // records of the table; a batch lock of this session covers it).
  int& tableRefs = batchRefs_[tableId];
  // Only the table's first record takes the batch byte, and not while this session holds the batch
  // lock itself. On a refusal, the zero entry that operator[] created is removed.
  if (tableRefs == 0 && !batches_.contains(tableId) && !Set(F_RDLCK, BatchOffset(tableId))) {
    batchRefs_.remove(tableId);
    return false;
  }
  ++tableRefs;
  // A refused record byte gives back the batch reference just added, which unlocks the batch byte
  // when no other record of the table is held.
  if (!Hold(RecordOffset(tableId, rowid), shared)) {
    ReleaseBatchRef(tableId);
    return false;
  }
  return true;
}

void TLockFile::UnlockRecord(qint64 tableId, qint64 rowid, bool shared) {
  const off_t at = RecordOffset(tableId, rowid);
  // A byte this session does not hold is left alone, batch reference included.
  if (!recordRefs_.contains(at)) return;
  ReleaseBatchRef(tableId);
  Drop(at, shared);
}

bool TLockFile::TryLockKey(quint64 hash) { return Hold(KeyOffset(hash), false); }

void TLockFile::UnlockKey(quint64 hash) {
  const off_t at = KeyOffset(hash);
  if (recordRefs_.contains(at)) Drop(at, false);
}

bool TLockFile::Hold(off_t at, bool shared) {
  TRefs& refs = recordRefs_[at];
  // The byte's lock changes only when this session held it less strongly.
  const bool needed = shared ? refs.shared == 0 && refs.exclusive == 0 : refs.exclusive == 0;
  if (needed && !Set(shared ? F_RDLCK : F_WRLCK, at)) {
    // The entry goes only if it was new, so a refused conversion keeps the existing shared hold.
    if (refs.shared == 0 && refs.exclusive == 0) recordRefs_.remove(at);
    return false;
  }
  ++(shared ? refs.shared : refs.exclusive);
  return true;
}

void TLockFile::Drop(off_t at, bool shared) {
  auto it = recordRefs_.find(at);
  if (it == recordRefs_.end()) return;
  int& count = shared ? it->shared : it->exclusive;
  if (count == 0) return;
  --count;
  if (it->shared == 0 && it->exclusive == 0) {
    recordRefs_.erase(it);
    Set(F_UNLCK, at);
  } else if (!shared && it->exclusive == 0) {
    // The last exclusive hold has ended while shared holds remain: the byte drops to a read lock.
    Set(F_RDLCK, at);
  }
}

void TLockFile::ReleaseBatchRef(qint64 tableId) {
  auto it = batchRefs_.find(tableId);
  if (it == batchRefs_.end()) return;
  if (--*it > 0) return;
  batchRefs_.erase(it);
  // While the batch lock is held the byte stays write-locked, and UnlockBatch decides what it
  // becomes.
  if (!batches_.contains(tableId)) Set(F_UNLCK, BatchOffset(tableId));
}

bool TLockFile::TryLockBatch(qint64 tableId) {
  // Repeat calls take nothing more; one UnlockBatch ends the lock.
  if (batches_.contains(tableId)) return true;
  // Converts this session's shared hold, if any: refused while another
  // session holds one.
  if (!Set(F_WRLCK, BatchOffset(tableId))) return false;
  batches_.insert(tableId);
  return true;
}

void TLockFile::UnlockBatch(qint64 tableId) {
  if (!batches_.remove(tableId)) return;
  // Drops back to a read lock while records of the table are still held.
  Set(batchRefs_.value(tableId) > 0 ? F_RDLCK : F_UNLCK, BatchOffset(tableId));
}

bool TLockFile::TryLockTable(qint64 tableId, bool exclusive) { return Set(exclusive ? F_WRLCK : F_RDLCK, TableOffset(tableId)); }

void TLockFile::UnlockTable(qint64 tableId, bool keepShared) { Set(keepShared ? F_RDLCK : F_UNLCK, TableOffset(tableId)); }
