#pragma once
// The undo of a posted payables transaction: the `cap` rows of its document
// and everything their posting produced (the bank reconciliation row of a
// payment, the journal entry or, once the general ledger has posted it, the
// `gla` rows with their `glm` balances, the document copies, the supplier's
// balance and purchase totals) are removed, each removed row archived
// first. Every check runs before anything is written, then the undo is one
// atomic write: whole or nothing. No window: the form maps a refusal to its
// message line.

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

#include "runtime/db/database.h"
#include "runtime/db/retry_wait.h"
#include "runtime/settings/exception.h"

// A `cap` row by its key.
struct TUndoRow {
  QString Supplier;
  QString Invoice;
  QString Ref;
  QDate Date;
  QString Type;
};

enum class TUndoRefusal {
  None,
  // The row cannot be undone (in the history, a payment missing from or
  // reconciled in the bank reconciliation, an invoice on the pending cheque
  // list, a note or adjustment alone, a row gone meanwhile).
  NotUndoable,
  // Another partner's document (or a document without one) shares the
  // journal entry or ledger rows of Reference and Date.
  SharedEntry,
  // A general-ledger row of Reference and Date has a period outside 1 to 14.
  PeriodOutside,
};

struct TUndoCheck {
  TUndoRefusal Refusal = TUndoRefusal::None;
  // The entry named by SharedEntry and PeriodOutside.
  QString Reference;
  QDate Date;
  bool Ok() const { return Refusal == TUndoRefusal::None; }
};

// Refused inside the undo: nothing was written.
class EUndoRefused : public Exception {
 public:
  explicit EUndoRefused(TUndoCheck check);
  ~EUndoRefused() override;
  TUndoCheck Check;
};

// Where the test hook runs inside the atomic write.
enum class TUndoStep { JournalDeleted };

class TUndoService {
 public:
  // Every company table exists (OpenCompany).
  explicit TUndoService(Database& db);
  ~TUndoService();
  TUndoService(const TUndoService&) = delete;
  TUndoService& operator=(const TUndoService&) = delete;

  // The refusals, in order, as the tables are now; nothing is written.
  // For a row with a reference: a history row of the supplier, reference
  // and date (case ignored); for a payment its `concil` row missing or
  // reconciled. For a purchase without a reference: another row of the
  // invoice in the history, a payment of the invoice missing from or
  // reconciled in `concil`, the invoice on the pending cheque list. A note
  // or adjustment alone. Then what the undo would remove: an entry that
  // another partner's document shares, a ledger row of a period outside 1
  // to 14.
  TUndoCheck Check(const TUndoRow& row);

  // Undoes the row and its scope: a purchase with every row of its invoice
  // and, for each payment among them, the supplier's other rows of that
  // payment (its reference and date); a payment with the supplier's rows
  // of its reference and date. The supplier, the `glm` accounts and the
  // journal headers changed or deleted are locked before the write opens;
  // one held by another station is waited for through `wait` outside it
  // (its Cancel abandons with EAbandon). Refused (EUndoRefused) as Check
  // says; any failure leaves every table as it was. Returns the number of
  // `cap` rows undone. The archive rows take `UserName` of the session
  // record and the time.
  int Undo(const TUndoRow& row, TRetryWait& wait);

  void SetStepHook(std::function<void(TUndoStep)> hook) { stepHook_ = std::move(hook); }

 private:
  struct TTables;
  struct TPlan;
  TUndoCheck CheckRow(const TUndoRow& row);
  // What the undo removes and changes, read now; refused with SharedEntry
  // or PeriodOutside.
  TPlan Plan(const TUndoRow& row);

  Database& db_;
  std::unique_ptr<TTables> t_;
  std::function<void(TUndoStep)> stepHook_;
};
