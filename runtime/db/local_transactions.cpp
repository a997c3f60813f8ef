/*
 * Local transactions on Database: StartTransaction marks the core as inside one and empties its
 * undo list, and writes made meanwhile (AddToFields, for one) push before-images onto that list
 * and keep their row locks for the transaction. Commit writes nothing, because the changes are
 * already in the database: it only drops the undo list and the transaction's locks. Rollback marks
 * open cursors stale, writes the before-images back newest first as one all-or-nothing step, and
 * then ends the transaction the same way.
 */
#include "runtime/db/database_internal.h"

// ---------------------------------------------------------------- local transactions

void Database::StartTransaction() {
  TDbCore& c = *core_;
  // A second StartTransaction is refused rather than nested.
  if (c.inTransaction) Refuse(kDbInvalidRequest, QStringLiteral("A transaction is already active."));
  c.inTransaction = true;
  c.undo.clear();
}

bool Database::InTransaction() const { return core_->inTransaction; }

namespace {

void EndTransaction(TDbCore& c) {
  c.inTransaction = false;
  c.undo.clear();
  // Iterates a copy, so the loop does not depend on BatchUnlock leaving txnBatchLocks unchanged.
  const QSet<qint64> batches = c.txnBatchLocks;
  for (qint64 lockId : batches) c.BatchUnlock(lockId);
  QList<TRowKey> held;
  for (auto it = c.rowLocks.begin(); it != c.rowLocks.end(); ++it)
    if (it->heldByTxn) {
      it->heldByTxn = false;
      held.append(it.key());
    }
  // The transaction is over: what it appended inside a write still open
  // needs no lock of its own.
  c.pendingTxnLocks.clear();
  c.ReleaseLocks(held);
}

void RestoreBeforeImages(TDbCore& c) {
  // Newest first, so a row changed twice ends with its oldest image: for A→B→C the entries hold A,
  // then B, and replaying B then A leaves A.
  for (auto u = c.undo.rbegin(); u != c.undo.rend(); ++u) {
    const TTableMeta& m = *u->meta;
    const TTableDef& def = m.def;
    QStringList sets, cols, marks;
    QVariantList values;
    for (int i = 0; i < def.Fields.size(); ++i) {
      // The autoincrement field is never written back.
      if (i == m.autoincField) continue;
      sets << m.cols[i] + QStringLiteral(" = ?");
      cols << m.cols[i];
      marks << QStringLiteral("?");
      values << EncodeValue(c.config.Backend, def.Fields[i].Type, u->before.value(i));
    }
    QString sql;
    switch (u->kind) {
      case TUndoKind::Update:
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(m.sqlName, sets.join(QLatin1Char(',')), m.rowidCol);
        values << u->rowid;
        break;
      case TUndoKind::Insert:
        sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m.sqlName, m.rowidCol);
        // Undoing an insert needs only the row id, so the field values are dropped.
        values = {u->rowid};
        break;
      case TUndoKind::Delete:
        sql = QStringLiteral("INSERT INTO %1 (%2%3) VALUES (?%4)")
                  .arg(m.sqlName, m.rowidCol, cols.isEmpty() ? QString() : QLatin1Char(',') + cols.join(QLatin1Char(',')),
                       marks.isEmpty() ? QString() : QLatin1Char(',') + marks.join(QLatin1Char(',')));
        // The row id leads both lists; with no other fields the statement is "INSERT INTO t
        // (rowid) VALUES (?)".
        values.prepend(u->rowid);
        break;
    }
    QSqlQuery& q = c.Stmt(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    c.Exec(q, def.Name);
  }
}

}  // namespace

void Database::Commit() {
  TDbCore& c = *core_;
  if (!c.inTransaction) Refuse(kDbInvalidRequest, QStringLiteral("No transaction is active."));
  EndTransaction(c);
}

void Database::Rollback() {
  TDbCore& c = *core_;
  if (!c.inTransaction) Refuse(kDbInvalidRequest, QStringLiteral("No transaction is active."));
  // Once, before the before-images go back: open edits end while their
  // locks are still the transaction's, and no cursor reads between here
  // and the end, so what they hold is marked stale for all that follows.
  c.InvalidateTables(true);
  if (!c.undo.empty()) {
    // Inside an open atomic write, a savepoint undoes a failed restore alone and leaves the
    // enclosing write as it was.
    if (c.inScope) {
      c.ExecDirect(QStringLiteral("SAVEPOINT hb_rollback"));
      try {
        RestoreBeforeImages(c);
      } catch (...) {
        QSqlQuery(c.db).exec(QStringLiteral("ROLLBACK TO SAVEPOINT hb_rollback"));
        throw;
      }
      c.ExecDirect(QStringLiteral("RELEASE SAVEPOINT hb_rollback"));
    } else {
      TAtomicWrite scope(*this);
      RestoreBeforeImages(c);
      scope.Commit();
    }
  }
  // Locks are released only after the rows are back.
  EndTransaction(c);
}
