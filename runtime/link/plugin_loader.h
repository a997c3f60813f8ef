#pragma once
// The desktop side of the entry: loads a library of the program folder by
// name, checks it, calls its ShowDllForm with the desktop's record and
// unloads it, leaving nothing of the call behind.

#include <QString>

#include "runtime/link/linku.h"

enum class TPluginCallStatus {
  Done,         // ShowDllForm returned a value other than 0
  Refused,      // ShowDllForm returned 0: "Access denied..."
  BadName,      // the name is empty or not a plain library name
  LoadFailed,   // the library could not be loaded
  NoEntry,      // the library has no ShowDllForm: nothing was called
  WrongLayout,  // built against another layout of the session record: nothing was called
  Failed,       // an exception left the module
};

struct TPluginCallResult {
  TPluginCallStatus status = TPluginCallStatus::LoadFailed;
  int result = 0;
  QString error;  // the loader's or the module's message, copied before unloading
};

// A library name from data names a library of the program folder only.
bool IsPlainLibraryName(const QString& name);

// Path of library `name` in programDir: programDir/lib<name>.so.
QString LibraryPath(const QString& programDir, const QString& name);

// Calls plug-in `name` from programDir with `link`. Afterwards, whatever
// happened: the application's exception handler is cleared, pending events
// and deletions are flushed, the library is unloaded and link.Parameter is
// cleared. The module receives its own copy of the record.
TPluginCallResult CallPlugin(const QString& programDir, const QString& name, TLinkSection& link);
