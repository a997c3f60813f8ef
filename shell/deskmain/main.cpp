// The desktop program: start-up with the optional progress library, the
// main window, its first activation (sign-on), the message loop.

#include <QCoreApplication>

#include "runtime/forms/dialogs.h"
#include "runtime/link/application.h"
#include "runtime/link/plugin_loader.h"
#include "runtime/settings/file_modes.h"
#include "runtime/settings/regional.h"
#include "shell/deskmain/logo_app_form.h"

namespace {

// The progress library: loaded by name when it is there; each call that
// returns false says "Access denied..." and start-up goes on.
class TProgress {
 public:
  TProgress() : library_(QCoreApplication::applicationDirPath(), QStringLiteral("splashbox")) {}
  void Call(const char* function) {
    if (auto fn = library_.Resolve<bool (*)()>(function)) Check(fn());
  }
  void Caption(int number) {
    if (auto fn = library_.Resolve<bool (*)(int)>("loading_Dialog_caption")) Check(fn(number));
  }
  void Unload() { library_.Unload(); }

 private:
  static void Check(bool ok) {
    if (!ok) MessageDlg(QStringLiteral("Access denied..."), TMsgKind::Warning);
  }
  TLinkedLibrary library_;
};

}  // namespace

int main(int argc, char** argv) {
  ApplySuiteUmask();  // the books are the owner's and the suite group's only
  TApplication app(argc, argv);
  TApplication::setApplicationName(QStringLiteral("Quillmark/Tyrg"));
  TApplication::setApplicationVersion(QStringLiteral(HOLLENBY_MODULE_VERSION));
  TProgress progress;
  progress.Call("loading_Dialog_open");
  progress.Caption(0);
  progress.Call("loading_Dialog_step");
  progress.Caption(1);
  TLogoAppForm form;
  InitRegionalSettings();
  progress.Call("loading_Dialog_step");
  progress.Call("loading_Dialog_step");
  progress.Call("loading_Dialog_close");
  progress.Unload();

  form.show();
  if (!form.FirstActivation()) {
    form.close();  // the window bounds are saved as at any exit
    return form.Failed() ? 1 : 0;
  }
  const int status = app.exec();
  return form.Failed() ? 1 : status;
}
