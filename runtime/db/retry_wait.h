#pragma once
// The wait of a retry loop while another session holds a record: the data
// layer and the engines call it between tries and never open a window; the
// forms layer implements it with a short pause and, after a few seconds,
// the notice with Cancel (TLockWait). Tests pass their own.

class TRetryWait {
 public:
  virtual ~TRetryWait();
  // Waits before the next try; false when the user cancelled (the loop
  // then abandons its operation as an error would, with EAbandon).
  virtual bool Pause() = 0;
};
