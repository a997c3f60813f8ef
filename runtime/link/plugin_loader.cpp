#include "runtime/link/plugin_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLibrary>
#include <QRegularExpression>
#include <cstdint>

#include "runtime/link/application.h"
#include "runtime/link/exception.h"

namespace {

using ShowDllFormFn = int (*)(const TLinkSection*);
using LinkAbiFn = std::uint32_t (*)();

void FlushPending() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

bool IsPlainLibraryName(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]*$"));
  return plain.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

QString LibraryPath(const QString& programDir, const QString& name) {
  return QDir(programDir).filePath(QStringLiteral("lib%1.so").arg(name));
}

TPluginCallResult CallPlugin(const QString& programDir, const QString& name, TLinkSection& link) {
  TPluginCallResult r;
  if (!IsPlainLibraryName(name)) {
    r.status = TPluginCallStatus::BadName;
    r.error = QStringLiteral("Invalid module name: %1").arg(name);
    link.Parameter.clear();
    return r;
  }

  QLibrary library(LibraryPath(programDir, name));
  if (!library.load()) {
    r.status = TPluginCallStatus::LoadFailed;
    r.error = library.errorString();
    link.Parameter.clear();
    return r;
  }

  auto abi = reinterpret_cast<LinkAbiFn>(library.resolve("HollenbyLinkAbi"));
  auto entry = reinterpret_cast<ShowDllFormFn>(library.resolve("ShowDllForm"));
  if (!entry) {
    r.status = TPluginCallStatus::NoEntry;
    r.error = QStringLiteral("%1 has no ShowDllForm entry.").arg(name);
  } else if (!abi || abi() != kLinkSectionAbi) {
    r.status = TPluginCallStatus::WrongLayout;
    r.error = QStringLiteral("%1 was built for another version of the program.").arg(name);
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
  FlushPending();
  library.unload();
  link.Parameter.clear();
  return r;
}
