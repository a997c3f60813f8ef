// A module whose quick-link button is pressed once: it reports what the
// window shows, starts the option named by its Parameter from it (when there
// is one) and ends while the window is still open.

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "runtime/forms/main_form_support.h"
#include "runtime/link/application.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/link/plugin_loader.h"
#include "runtime/settings/exception.h"
#include "tests/outside/navpad/plugins/report.h"

namespace {

class TQuickLinkTestForm : public QDialog, public TExceptionHandlerHost {
 public:
  TQuickLinkTestForm() {
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &TQuickLinkTestForm::Run);
    timer->start(0);
  }

  void ApplicationException(const std::exception_ptr& e) override {
    Report(QStringLiteral("module_handler"), ExceptionMessage(e));
  }

 private:
  void Run() {
    Report(QStringLiteral("button_enabled"), IsQuickLinkOpen() ? QStringLiteral("no") : QStringLiteral("yes"));
    Report(QStringLiteral("quicklink"), QString::number(CallQuickLink(LinkSection)));
    Report(QStringLiteral("navpad_handler"),
           HasApplicationExceptionHandler() ? QStringLiteral("yes") : QStringLiteral("no"));
    // As every module does after the call: its own handler again.
    SetApplicationExceptionHandler([this](const std::exception_ptr& e) { ApplicationException(e); });
    Report(QStringLiteral("open"), IsQuickLinkOpen() ? QStringLiteral("yes") : QStringLiteral("no"));

    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && (w->windowTitle() == QLatin1String("Quick Link") ||
                             w->windowTitle() == QLatin1String("Lien Rapide")))
        window = w;
    if (!window) {
      accept();
      return;
    }
    Report(QStringLiteral("caption"), window->windowTitle());
    auto* list = window->findChild<QListWidget*>(QStringLiteral("Options"));
    const QString option = LinkSection.Parameter;
    for (int i = 0; list && i < list->count(); ++i) {
      Report(QStringLiteral("option"), list->item(i)->data(Qt::UserRole).toString());
      if (list->item(i)->data(Qt::UserRole).toString() == option) list->setCurrentRow(i);
    }
    if (!option.isEmpty()) {
      window->findChild<QPushButton*>(QStringLiteral("Run_btn"))->click();
      // The module's handler is the one in place after the launch.
      HandleApplicationException(std::make_exception_ptr(Exception(QStringLiteral("after launch"))));
    }
    accept();  // the module ends with the window open
  }
};

TQuickLinkTestForm* quicklink_frm = nullptr;

}  // namespace

HOLLENBY_PLUGIN_ENTRY(link) { return RunPlugin(link, {.forms = {Form(quicklink_frm)}}); }
