#pragma once
// The desktop side of the entry: loads a library of the program folder by
// name, checks it, calls its ShowDllForm with the desktop's record and
// unloads it, leaving nothing of the call behind.

#include <QLibrary>
#include <QString>
#include <memory>
#include <vector>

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

// A library of the program folder that receives the session record: loaded
// when the name is plain and the library was built for this layout of the
// record; unloaded, after pending events and deletions are flushed, when the
// object goes and no other TLinkedLibrary holds the same file (a call nested
// in another call of the same library leaves its code loaded).
class TLinkedLibrary {
 public:
  TLinkedLibrary(const QString& programDir, const QString& name);
  ~TLinkedLibrary();
  TLinkedLibrary(const TLinkedLibrary&) = delete;
  TLinkedLibrary& operator=(const TLinkedLibrary&) = delete;

  // Done when the library is loaded and may be called; otherwise BadName,
  // LoadFailed or WrongLayout, with Error() saying why.
  TPluginCallStatus Status() const { return status_; }
  const QString& Error() const { return error_; }
  bool IsReady() const { return status_ == TPluginCallStatus::Done; }

  // The exported function `symbol`, or null.
  template <class Fn>
  Fn Resolve(const char* symbol) const {
    return IsReady() ? reinterpret_cast<Fn>(ResolveSymbol(symbol)) : nullptr;
  }

  void Unload();

 private:
  QFunctionPointer ResolveSymbol(const char* symbol) const;

  std::unique_ptr<QLibrary> library_;
  QString holdKey_;  // the loaded file, counted in the process's holds
  TPluginCallStatus status_ = TPluginCallStatus::LoadFailed;
  QString error_;
};

// Calls function `symbol` of the outside library `name` of the program's
// folder with the running module's record and returns what it hands back
// (a string it writes through its second argument, or its integer result).
// Raises Exception when the library or the function cannot be had.
QString CallOutsideString(const QString& name, const char* symbol, const TLinkSection& link);
int CallOutsideInt(const QString& name, const char* symbol, const TLinkSection& link);

// An outside library whose window outlives the call (the quick-link window)
// stays loaded until the running module's RunPlugin call ends: RunPlugin
// holds a TKeptLibraries for its call. When it ends (after the module's forms
// are freed, before its record is put back) the application's exception
// handler is cleared (a handler may live in the library's code), each kept
// library's exported ReleaseOutsideLibrary() is called when the last hold on
// that library goes (it frees the library's windows), and the libraries are
// unloaded, last kept first.
class TKeptLibraries {
 public:
  TKeptLibraries();
  ~TKeptLibraries();
  TKeptLibraries(const TKeptLibraries&) = delete;
  TKeptLibraries& operator=(const TKeptLibraries&) = delete;

  // Keeps `library` loaded until this call ends. Raises Exception when the
  // library is not ready.
  void Keep(std::unique_ptr<TLinkedLibrary> library, const QString& name);

  // The holder of the innermost running module, or null outside a module.
  static TKeptLibraries* Current();

 private:
  struct Entry {
    std::unique_ptr<TLinkedLibrary> library;
    QString name;
  };
  std::vector<Entry> kept_;
  TKeptLibraries* outer_;
};

// Calls integer function `symbol` of the outside library `name` with the
// module's record and keeps the library loaded until the running module
// ends. Raises Exception outside a module, or when the library or the
// function cannot be had.
int CallOutsideIntKeptLoaded(const QString& name, const char* symbol, const TLinkSection& link);

// The quick-link button of a module: QuickLink of `navpad`, kept loaded while
// its window may be open. The caller installs its own exception handler again
// afterwards.
int CallQuickLink(const TLinkSection& link);

// Calls plug-in `name` from programDir with `link`. Afterwards, whatever
// happened: the application's exception handler is cleared, pending events
// and deletions are flushed, the library is unloaded and link.Parameter is
// cleared. The module receives its own copy of the record.
TPluginCallResult CallPlugin(const QString& programDir, const QString& name, TLinkSection& link);
