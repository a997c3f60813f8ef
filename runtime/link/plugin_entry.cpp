#include "runtime/link/plugin_entry.h"

#include <QDialog>
#include <QPointer>

#include "runtime/link/application.h"
#include "runtime/link/exception.h"
#include "runtime/settings/regional.h"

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

// Puts the module's copy of the record back as it was before the call.
class TLinkScope {
 public:
  explicit TLinkScope(const TLinkSection& link) : saved_(LinkSection) { LinkSection = link; }
  ~TLinkScope() { LinkSection = std::move(saved_); }

 private:
  TLinkSection saved_;
};

}  // namespace

int RunPlugin(const TLinkSection* link, const TPluginSpec& spec) {
  if (!link) throw Exception(QStringLiteral("No session record was passed to the module."));
  const int result = -1;
  TLinkScope scope(*link);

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
