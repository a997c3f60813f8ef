#pragma once
// The error form of every module: it shows a database engine error (or any
// other exception) with its category, code and message; its status byte
// drives the modules' retry loops while a record is locked.

#include <QDialog>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

#include "runtime/forms/retry_notice.h"

namespace Ui {
class TErrorForm;
}

// What an exception that reached a retry loop means.
struct TDBErrorDisplay {
  enum Kind {
    Show,          // show the form with these texts, then abandon the operation
    RecordLocked,  // engine error 10241: try again
    Abandoned,     // already shown, or the wait was cancelled: pass it on
    ConnectionLost,  // the database is out of reach: Retry or Close
  };
  Kind kind = Show;
  QString category;
  QString code;
  QString message;
};

// Decides what HandleDBError shows: an engine error gives its category and
// sub-code in decimal, any other exception "xxxxx" for both.
TDBErrorDisplay DescribeDBError(const std::exception_ptr& e);

class TErrorForm : public QDialog {
  Q_OBJECT
 public:
  explicit TErrorForm(QWidget* parent = nullptr);
  ~TErrorForm() override;

  // What happens after the form: the window that met the error closes, or
  // only the operation is abandoned (said on the form, in the session's
  // language).
  enum class TOutcome { WindowCloses, OperationAbandoned };
  // Fills ErrCat, ErrCode and ErrMess and shows the form modally.
  void ShowError(const QString& category, const QString& code, const QString& message,
                 TOutcome outcome = TOutcome::WindowCloses);
  // A record lock sets Status to 1 and returns; a lost connection asks
  // Retry or Close (Retry connected again: Status 1, the operation runs
  // again); anything else is shown and then leaves by EAbandon (an
  // exception with an empty message).
  void HandleDBError(const std::exception_ptr& e);
  void ResetErrorStatus() { Status = 2; }
  // The status of the module's error form (the global ErrorForm), 0 when
  // none is created.
  unsigned char GetErrorStatus() const;

  // Runs the operation until it does not meet a record lock: between tries
  // it waits through `wait` (the standard wait when null), and Cancel there
  // abandons it with EAbandon; any other error is shown and abandons it.
  void RetryThroughErrorForm(const std::function<void()>& operation, TRetryWait* wait = nullptr);

  // 0 before creation, 2 after creation or a reset, 1 after a record lock.
  unsigned char Status = 0;

 private:
  void PrintImage();
  std::unique_ptr<Ui::TErrorForm> ui_;
};

// The error form's side of a retry loop (RetryUntilDone): a record lock is
// tried again, a lost connection offers to connect again, anything else is
// shown and abandons the operation. `form` shows the errors; null: the
// module's error form when there is one, otherwise a form of its own, made
// only for an error that is to be shown (building a form costs far more
// than the operation it guards).
class TErrorFormErrors : public TRetryErrors {
 public:
  explicit TErrorFormErrors(TErrorForm* form = nullptr) : form_(form) {}
  void BeforeTry() override;
  void Failed(const std::exception_ptr& failure) override;

 private:
  TErrorForm* Form() const;
  TErrorForm* form_;
  std::unique_ptr<TErrorForm> own_;
};

// The module's error form, created at entry.
extern TErrorForm* ErrorForm;

unsigned char GetErrorStatus();

// RetryThroughErrorForm on the module's error form (when the module has
// none, a form of its own, made only for an error that is to be shown).
void RetryThroughErrorForm(const std::function<void()>& operation, TRetryWait* wait = nullptr);
