#include "runtime/link/plugin_entry.h"

#include <dlfcn.h>

#include <QDialog>
#include <QPointer>

#include "runtime/link/application.h"
#include "runtime/link/plugin_loader.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/regional.h"

namespace {

QString& ModuleFile() {
  static QString file;
  return file;
}

}  // namespace

QString CurrentModuleFile() {
  if (!ModuleFile().isEmpty()) return ModuleFile();
  return QCoreApplication::applicationFilePath();
}

void SetCurrentModuleFile(const QString& fileName) { ModuleFile() = fileName; }

namespace {

// Everything one call created, freed in reverse order whatever happens.
class TCreatedObjects {
 public:
  ~TCreatedObjects() {
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
      delete it->object.data();  // a form may have deleted itself already
      it->forget();
    }
  }

  QObject* Create(const TModuleObject& m) {
    QObject* created = nullptr;
    try {
      created = m.create();
    } catch (...) {
      m.forget();
      if (m.guarded) return nullptr;
      throw;
    }
    objects_.push_back({QPointer<QObject>(created), m.forget});
    return created;
  }

 private:
  struct Entry {
    QPointer<QObject> object;
    std::function<void()> forget;
  };
  std::vector<Entry> objects_;
};

// The state that belongs to one module call: its copy of the record and its
// currency table start afresh and are put back as they were afterwards, so
// nothing of one launch is left for the next and an outside library called
// from a module leaves the module's state alone.
class TModuleScope {
 public:
  TModuleScope(const TLinkSection& link, const QString& moduleFile)
      : link_(LinkSection),
        symbols_(CurrencySymbols),
        align_(CurrencyAlign),
        rates_(ExchangeRates),
        moduleFile_(CurrentModuleFile()) {
    LinkSection = link;
    SetCurrentModuleFile(moduleFile);
    CurrencySymbols = {};
    CurrencyAlign.clear();
    ExchangeRates = {};
  }
  ~TModuleScope() {
    LinkSection = std::move(link_);
    CurrencySymbols = std::move(symbols_);
    CurrencyAlign = std::move(align_);
    ExchangeRates = rates_;
    SetCurrentModuleFile(moduleFile_);
  }

 private:
  TLinkSection link_;
  std::array<QString, 5> symbols_;
  QString align_;
  std::array<double, 5> rates_;
  QString moduleFile_;
};

// The file of the library whose code called RunPlugin.
QString CallerFile(const void* returnAddress) {
  Dl_info info{};
  if (dladdr(returnAddress, &info) && info.dli_fname) return QString::fromLocal8Bit(info.dli_fname);
  return {};
}

}  // namespace

int RunPlugin(const TLinkSection* link, const TPluginSpec& spec) {
  if (!link) throw Exception(QStringLiteral("No session record was passed to the module."));
  const int result = -1;
  TModuleScope scope(*link, CallerFile(__builtin_return_address(0)));
  // Destroyed in reverse order: the forms are freed, then the outside
  // libraries the module kept loaded are released, then the record goes back.
  TKeptLibraries kept;
  TCreatedObjects created;
  std::vector<QObject*> dataModules;
  std::vector<QObject*> forms;
  for (const TModuleObject& m : spec.dataModules) dataModules.push_back(created.Create(m));
  for (const TModuleObject& m : spec.forms) forms.push_back(created.Create(m));

  if (spec.mainForm < 0 || spec.mainForm >= static_cast<int>(forms.size()) || !forms[spec.mainForm])
    throw Exception(QStringLiteral("The module has no main form."));
  auto* mainForm = qobject_cast<QDialog*>(forms[spec.mainForm]);
  if (!mainForm) throw Exception(QStringLiteral("The module's main form is not a dialog."));

  switch (spec.handler) {
    case TEntryHandler::MainForm: {
      auto* host = dynamic_cast<TExceptionHandlerHost*>(mainForm);
      if (!host) throw Exception(QStringLiteral("The module's main form has no exception handler."));
      QPointer<QDialog> guard(mainForm);
      SetApplicationExceptionHandler([guard, host](const std::exception_ptr& e) {
        if (guard) host->ApplicationException(e);
      });
      break;
    }
    case TEntryHandler::Empty:
      SetApplicationExceptionHandler([](const std::exception_ptr&) {});
      break;
    case TEntryHandler::None:
      break;
  }

  InitRegionalSettings();
  const QString dateFormat = FormatSettings().ShortDateFormat;
  if (spec.dateFieldMasks)
    for (QObject* dm : dataModules)
      if (dm) SetDateFieldMasks(dm, dateFormat);
  if (spec.maskEditDateMasks) SetMaskEditDateMasks(mainForm, dateFormat);
  if (spec.reportCurrencyMasks)
    for (QObject* f : forms)
      if (f) SetQRCurrencyMasks(f);

  mainForm->exec();
  return result;
}
