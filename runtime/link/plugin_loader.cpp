#include "runtime/link/plugin_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QRegularExpression>
#include <cstdint>

#include "runtime/link/application.h"
#include "runtime/settings/detached.h"
#include "runtime/settings/exception.h"

namespace {

using ShowDllFormFn = int (*)(const TLinkSection*);
using LinkAbiFn = std::uint32_t (*)();

void FlushPending() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Loads of each library file that are not unloaded yet. Qt unloads a file
// at the first unload() of any QLibrary on it, even while another QLibrary
// still holds it (a module started again from its own quick-link window,
// a picker called by two nested modules): only the last hold unloads it,
// so the code of an outer call is never taken from under it.
QHash<QString, int>& LoadHolds() {
  static QHash<QString, int> holds;
  return holds;
}

}  // namespace

bool IsPlainLibraryName(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]*$"));
  return plain.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

QString LibraryPath(const QString& programDir, const QString& name) {
  return QDir(programDir).filePath(QStringLiteral("lib%1.so").arg(name));
}

TLinkedLibrary::TLinkedLibrary(const QString& programDir, const QString& name) {
  if (!IsPlainLibraryName(name)) {
    status_ = TPluginCallStatus::BadName;
    error_ = QStringLiteral("Invalid module name: %1").arg(name);
    return;
  }
  library_ = std::make_unique<QLibrary>(LibraryPath(programDir, name));
  if (!library_->load()) {
    status_ = TPluginCallStatus::LoadFailed;
    error_ = library_->errorString();
    library_.reset();
    return;
  }
  holdKey_ = QFileInfo(library_->fileName()).canonicalFilePath();
  ++LoadHolds()[holdKey_];
  auto abi = reinterpret_cast<LinkAbiFn>(library_->resolve("HollenbyLinkAbi"));
  if (!abi || abi() != kLinkSectionAbi) {
    status_ = TPluginCallStatus::WrongLayout;
    error_ = QStringLiteral("%1 was built for another version of the program.").arg(name);
    return;
  }
  status_ = TPluginCallStatus::Done;
}

TLinkedLibrary::~TLinkedLibrary() { Unload(); }

QFunctionPointer TLinkedLibrary::ResolveSymbol(const char* symbol) const {
  return library_ ? library_->resolve(symbol) : nullptr;
}

void TLinkedLibrary::Unload() {
  if (!library_) return;
  FlushPending();
  if (--LoadHolds()[holdKey_] <= 0) {
    LoadHolds().remove(holdKey_);
    library_->unload();
  }
  library_.reset();
  if (status_ == TPluginCallStatus::Done) status_ = TPluginCallStatus::LoadFailed;
}

namespace {

// Loads `name` from the program's folder and resolves `symbol`, or raises.
template <class Fn>
Fn OutsideFunction(TLinkedLibrary& library, const QString& name, const char* symbol) {
  if (!library.IsReady())
    throw Exception(QStringLiteral("The library %1 cannot be used: %2").arg(name, library.Error()));
  Fn fn = library.Resolve<Fn>(symbol);
  if (!fn) throw Exception(QStringLiteral("The library %1 has no %2.").arg(name, QString::fromLatin1(symbol)));
  return fn;
}

}  // namespace

QString CallOutsideString(const QString& name, const char* symbol, const TLinkSection& link) {
  TLinkedLibrary library(QCoreApplication::applicationDirPath(), name);
  auto fn = OutsideFunction<void (*)(const TLinkSection*, QString*)>(library, name, symbol);
  QString result;
  fn(&link, &result);
  return DetachedString(result);
}

int CallOutsideInt(const QString& name, const char* symbol, const TLinkSection& link) {
  TLinkedLibrary library(QCoreApplication::applicationDirPath(), name);
  auto fn = OutsideFunction<int (*)(const TLinkSection*)>(library, name, symbol);
  return fn(&link);
}

namespace {

TKeptLibraries* g_currentKept = nullptr;

// Holds on each kept library, over every running module: a library's
// windows are freed only when its last hold goes.
QHash<QString, int>& KeptHolds() {
  static QHash<QString, int> holds;
  return holds;
}

}  // namespace

TKeptLibraries::TKeptLibraries() : outer_(g_currentKept) { g_currentKept = this; }

TKeptLibraries::~TKeptLibraries() {
  g_currentKept = outer_;
  if (kept_.empty()) return;
  ClearApplicationExceptionHandler();
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    if (--KeptHolds()[it->name] <= 0) {
      KeptHolds().remove(it->name);
      if (auto release = it->library->Resolve<void (*)()>("ReleaseOutsideLibrary")) {
        try {
          release();
        } catch (...) {
          // Nothing may leave a destructor; the library is unloaded anyway.
        }
      }
    }
    it->library->Unload();
  }
}

void TKeptLibraries::Keep(std::unique_ptr<TLinkedLibrary> library, const QString& name) {
  if (!library || !library->IsReady()) throw Exception(QStringLiteral("The library %1 cannot be kept loaded.").arg(name));
  // The name may be the calling plug-in's literal: the holds keep a copy.
  const QString owned = DetachedString(name);
  ++KeptHolds()[owned];
  kept_.push_back({std::move(library), owned});
}

TKeptLibraries* TKeptLibraries::Current() { return g_currentKept; }

int CallOutsideIntKeptLoaded(const QString& name, const char* symbol, const TLinkSection& link) {
  TKeptLibraries* holder = TKeptLibraries::Current();
  if (!holder)
    throw Exception(QStringLiteral("The library %1 can only be called from a running module.").arg(name));
  auto library = std::make_unique<TLinkedLibrary>(QCoreApplication::applicationDirPath(), name);
  auto fn = OutsideFunction<int (*)(const TLinkSection*)>(*library, name, symbol);
  // Kept before the call: a window it opens may outlive an exception too.
  holder->Keep(std::move(library), name);
  return fn(&link);
}

int CallQuickLink(const TLinkSection& link) {
  return CallOutsideIntKeptLoaded(QStringLiteral("navpad"), "QuickLink", link);
}

TPluginCallResult CallPlugin(const QString& programDir, const QString& name, TLinkSection& link) {
  TPluginCallResult r;
  {
    TLinkedLibrary library(programDir, name);
    auto entry = library.Resolve<ShowDllFormFn>("ShowDllForm");
    if (!library.IsReady()) {
      r.status = library.Status();
      r.error = library.Error();
    } else if (!entry) {
      r.status = TPluginCallStatus::NoEntry;
      r.error = QStringLiteral("%1 has no ShowDllForm entry.").arg(name);
    } else {
      // The module gets a copy: nothing it does to its record reaches ours.
      const TLinkSection copy = link;
      try {
        r.result = entry(&copy);
        r.status = r.result == 0 ? TPluginCallStatus::Refused : TPluginCallStatus::Done;
      } catch (...) {
        r.status = TPluginCallStatus::Failed;
        r.error = ExceptionMessage(std::current_exception());
      }
    }
    ClearApplicationExceptionHandler();
  }  // flushed and unloaded here
  link.Parameter.clear();
  return r;
}
