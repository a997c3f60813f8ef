// A module that shows its main form modally and reports what it saw.
// Modes: "report" closes at once; "slot" throws from a timer slot, which the
// main form's handler receives; "empty" throws from an event under the empty
// handler and closes on a later one.

#include <QDialog>
#include <QTimer>
#include <QTimerEvent>

#include "runtime/lang/version.h"
#include "runtime/link/application.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/settings/exception.h"
#include "tests/runtime/link/plugins/plugin_report.h"

namespace {

int g_launches = 0;  // back to 0 whenever the library is loaded afresh

class TTestDataModule : public QObject {
 public:
  explicit TTestDataModule(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("hbtest_dm")); }
  ~TTestDataModule() override { Report(QStringLiteral("freed"), QStringLiteral("dm")); }
};

class TTestMainForm : public QDialog, public TExceptionHandlerHost {
 public:
  TTestMainForm() {
    setObjectName(QStringLiteral("hbtest_frm"));
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &TTestMainForm::Run);
    timer->start(0);
  }
  ~TTestMainForm() override { Report(QStringLiteral("freed"), QStringLiteral("frm")); }

  void ApplicationException(const std::exception_ptr& e) override {
    Report(QStringLiteral("handled"), ExceptionMessage(e));
    reject();
  }

 private:
  void Run() {
    Report(QStringLiteral("launches"), QString::number(g_launches++));
    Report(QStringLiteral("user"), LinkSection.UserDisplayName);
    Report(QStringLiteral("company"), LinkSection.CompanyCode);
    Report(QStringLiteral("session"), QString::number(LinkSection.SessionNo));
    Report(QStringLiteral("version"), GetModuleVersion());
    Report(QStringLiteral("handler"), HasApplicationExceptionHandler() ? QStringLiteral("yes") : QStringLiteral("no"));
    Report(QStringLiteral("dm_owner_is_app"),
           parentOfDm() == QCoreApplication::instance() ? QStringLiteral("yes") : QStringLiteral("no"));
    // Changes to the module's copy must never reach the caller.
    LinkSection.UserName = QStringLiteral("changed");
    LinkSection.Parameter = QStringLiteral("N");
    const QString mode = ReportMode();
    if (mode == QLatin1String("report")) {
      accept();
      return;
    }
    if (mode == QLatin1String("empty")) {
      // Thrown from an event of our own, then closed by a later one.
      throwTimer_ = startTimer(0);
      return;
    }
    throw Exception(QStringLiteral("slot failed"));
  }

  void timerEvent(QTimerEvent* e) override {
    if (e->timerId() == throwTimer_) {
      killTimer(throwTimer_);
      throwTimer_ = 0;
      closeTimer_ = startTimer(20);
      throw Exception(QStringLiteral("event failed"));
    }
    if (e->timerId() == closeTimer_) accept();
  }

  static QObject* parentOfDm();
  int throwTimer_ = 0;
  int closeTimer_ = 0;
};

TTestDataModule* hbtest_dm = nullptr;
TTestMainForm* hbtest_frm = nullptr;

QObject* TTestMainForm::parentOfDm() { return hbtest_dm ? hbtest_dm->parent() : nullptr; }

}  // namespace

HOLLENBY_PLUGIN_ENTRY(link) {
  TakeReportParameter(link);
  const bool empty = link->Parameter.startsWith(QLatin1String("empty:"));
  return RunPlugin(link, {.dataModules = {DataModule(hbtest_dm)},
                          .forms = {Form(hbtest_frm)},
                          .handler = empty ? TEntryHandler::Empty : TEntryHandler::MainForm});
}

// A picker-style function: hands back a string that points into this
// library's constant data.
HOLLENBY_EXPORT void hbtest_pick(const TLinkSection* link, QString* result) {
  *result = link->CompanyCode == QLatin1String("1") ? QStringLiteral("SUP-0001") : QString();
}
