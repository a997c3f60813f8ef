#pragma once
// The wait of a retry loop while another session holds a record: the data
// layer and the engines call it between tries and never open a window; the
// forms layer implements it with a short pause and, after a few seconds,
// the notice with Cancel (TLockWait). Tests pass their own.

#include <exception>
#include <functional>

class TRetryWait {
 public:
  virtual ~TRetryWait();
  // Waits before the next try; false when the user cancelled (the loop
  // then abandons its operation as an error would, with EAbandon).
  virtual bool Pause() = 0;
};

// What a retry loop does with a try's failure: the forms layer shows it in
// the error form (TErrorFormErrors); tests pass their own. The engines take
// it as they take their wait, and never open a window.
class TRetryErrors {
 public:
  virtual ~TRetryErrors();
  // Before each try.
  virtual void BeforeTry() {}
  // A try's failure: returns when the operation is to be tried again after
  // the wait (a record lock; the connection made again); otherwise reports
  // it and throws (EAbandon once shown).
  virtual void Failed(const std::exception_ptr& failure) = 0;
};

// Runs `operation` until a try succeeds: each failure goes to `errors`,
// and `wait` pauses between tries (a cancelled wait abandons with EAbandon).
void RetryUntilDone(const std::function<void()>& operation, TRetryWait& wait, TRetryErrors& errors);
