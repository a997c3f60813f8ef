#pragma once
// The session's scratch row: one row of `virmem` at the root of the data
// folder per session number. A module puts its session's row into edit mode
// and binds `Curr_1`..`Curr_24` to its controls; it never posts the row and
// cancels the edit when it is done, so nothing of it persists.

#include "runtime/db/table.h"
#include "runtime/db/table_def.h"
#include "runtime/db/retry_wait.h"

// `Session_id` (key), `Session_lock`, `Curr_1`..`Curr_24` (money).
TTableDef VirmemTableDef();

// Opens `virmem` (when it is closed), finds the row of `sessionNo` and puts
// it into edit mode. A missing row (another module of the session may have
// deleted it) is appended blank first, so one module never breaks another;
// another session's row is never touched. While the row is held by another
// cursor the edit is tried again through `wait`. A negative session number
// raises kDbInvalidRequest.
void EditSessionScratch(Table& virmem, int sessionNo, TRetryWait& wait);
