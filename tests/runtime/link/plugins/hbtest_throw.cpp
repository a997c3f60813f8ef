// A module whose second form fails while it is created: the exception leaves
// the entry after everything already created was freed.

#include <QDialog>

#include "runtime/link/application.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/settings/exception.h"
#include "tests/runtime/link/plugins/plugin_report.h"

namespace {

// An exception type that lives in this library only, whose message points
// into this library's constant data.
class EModuleFailure : public Exception {
 public:
  using Exception::Exception;
};

class TThrowDataModule : public QObject {
 public:
  explicit TThrowDataModule(QObject* parent) : QObject(parent) {}
  ~TThrowDataModule() override { Report(QStringLiteral("freed"), QStringLiteral("dm")); }
};

class TThrowMainForm : public QDialog, public TExceptionHandlerHost {
 public:
  ~TThrowMainForm() override { Report(QStringLiteral("freed"), QStringLiteral("frm")); }
  void ApplicationException(const std::exception_ptr&) override {}
};

class TFailingForm : public QDialog {
 public:
  TFailingForm() { throw EModuleFailure(QStringLiteral("form could not be created")); }
};

TThrowDataModule* throw_dm = nullptr;
TThrowMainForm* throw_frm = nullptr;
TFailingForm* failing_frm = nullptr;

}  // namespace

HOLLENBY_PLUGIN_ENTRY(link) {
  TakeReportParameter(link);
  return RunPlugin(link, {.dataModules = {DataModule(throw_dm)}, .forms = {Form(throw_frm), Form(failing_frm)}});
}
