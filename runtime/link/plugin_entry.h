#pragma once
// The plug-in side of the entry: every plug-in's ShowDllForm names its data
// modules, its forms and its handler choice, and RunPlugin does the rest.
//
//   HOLLENBY_PLUGIN_ENTRY(link) {
//     return RunPlugin(link, {.dataModules = {DataModule(buyentry_dm)},
//                             .forms = {Form(buyentry_frm)},
//                             .maskEditDateMasks = true});
//   }

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/link/linku.h"

// The file of the running module. The entry sets it for the time of a call;
// outside one it is the program's file.
QString CurrentModuleFile();
void SetCurrentModuleFile(const QString& fileName);

// How the application's exception handler is set at entry.
enum class TEntryHandler {
  MainForm,  // the main form's handler (the main form is a TExceptionHandlerHost)
  None,      // none installed by the entry (the module may install one itself later)
  Empty,     // exceptions that reach the application are dropped without a message
};

// One data module or form that the entry creates, stores in its global and
// frees before returning.
struct TModuleObject {
  std::function<QObject*()> create;  // creates the object and stores it in its global
  std::function<void()> forget;      // gives the global back its value from before create
  bool guarded = false;              // a failure to create it is ignored
};

// The object of one call in `global`: the value the global had before the
// call (a run of the same module that this one is nested in, started again
// from its quick-link window; null otherwise) is set aside while the object
// is created and comes back when the call forgets it, so each run works on
// its own objects.
template <class T>
TModuleObject ModuleGlobal(T*& global, std::function<T*()> make) {
  auto outer = std::make_shared<T*>(nullptr);
  return {[&global, outer, make = std::move(make)]() -> QObject* {
            *outer = global;
            global = nullptr;
            global = make();
            return global;
          },
          [&global, outer] { global = *outer; }};
}

// A data module: a QObject owned by the application object.
template <class T>
TModuleObject DataModule(T*& global) {
  return ModuleGlobal<T>(global, [] { return new T(QCoreApplication::instance()); });
}

// A form: a top-level widget, found through the application's top-level list.
template <class T>
TModuleObject Form(T*& global) {
  return ModuleGlobal<T>(global, [] { return new T(); });
}

// A form whose creation may fail without stopping the module.
template <class T>
TModuleObject GuardedForm(T*& global) {
  TModuleObject m = Form(global);
  m.guarded = true;
  return m;
}

struct TPluginSpec {
  std::vector<TModuleObject> dataModules;  // created first, in this order
  std::vector<TModuleObject> forms;        // then these, in this order
  int mainForm = 0;                        // index in forms of the form shown modally
  TEntryHandler handler = TEntryHandler::MainForm;
  bool dateFieldMasks = true;        // date field masks on every data module
  bool maskEditDateMasks = false;    // date masks of the main form's masked edits
  bool reportCurrencyMasks = false;  // currency masks of the report items of every form
};

// Runs a module: copies the record into LinkSection, creates the data modules
// and forms, installs the handler, applies the regional settings, shows the
// main form modally, frees everything it created (also when an exception
// escapes, which then goes on to the caller) and puts LinkSection back.
// Returns -1.
int RunPlugin(const TLinkSection* link, const TPluginSpec& spec);

#define HOLLENBY_EXPORT extern "C" __attribute__((visibility("default")))

// Every library that receives the session record exports the layout version
// it was built with; the loader checks it before calling anything.
#define HOLLENBY_LINK_ABI()                                       \
  HOLLENBY_EXPORT std::uint32_t HollenbyLinkAbi() { return kLinkSectionAbi; }

// Declares the plug-in entry with the record parameter named `link`.
#define HOLLENBY_PLUGIN_ENTRY(link) \
  HOLLENBY_LINK_ABI()               \
  HOLLENBY_EXPORT int ShowDllForm(const TLinkSection* link)
