// The quick-link window: the options that the session's user may run,
// started through the desktop's launch path. It stays open after QuickLink
// returns (not modal), so a module calls it through CallQuickLink, which keeps
// this library loaded until the module ends; ReleaseOutsideLibrary frees the
// window before the library is unloaded.

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "runtime/db/company_schema.h"
#include "runtime/db/db_settings.h"
#include "runtime/forms/db_retry.h"
#include "runtime/forms/dialogs.h"
#include "runtime/lang/language_db.h"
#include "runtime/link/application.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/link/plugin_loader.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/settings_store.h"
#include "shell/core/desk_startup.h"
#include "shell/core/option_routing.h"
#include "shell/core/user_table.h"

namespace {

QString Text(const TLinkSection& link, const char* english, const char* french) {
  return QString::fromUtf8(link.Language == 2 ? french : english);
}

// The shell's refusals that a launch from this window can meet.
QString StopMessage(const TLinkSection& link, int line) {
  switch (line) {
    case kMsgNoTrackerDatabase:
      return Text(link, "Choose a tracker database first.", "Choisissez d'abord une base de données de suivi.");
    case kMsgPayrollFilesMissing:
      return Text(link, "The payroll files of this company are missing.",
                  "Les fichiers de paie de cette compagnie sont absents.");
    default:
      return Text(link, "You may not run this option.", "Vous ne pouvez pas exécuter cette option.");
  }
}

class TQuickLinkForm : public QWidget {
 public:
  TQuickLinkForm(const TLinkSection& link, std::vector<TRunnableOption> options, TModuleFlags flags, QWidget* parent)
      : QWidget(parent, Qt::Window), link_(link), options_(std::move(options)), flags_(std::move(flags)) {
    setObjectName(QStringLiteral("QuickLink"));
    setWindowTitle(link_.Language == 2 ? QStringLiteral("Lien Rapide") : QStringLiteral("Quick Link"));
    setAttribute(Qt::WA_DeleteOnClose);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("Options"));
    for (const TRunnableOption& o : options_) {
      auto* item = new QListWidgetItem(o.Caption, list_);
      item->setData(Qt::UserRole, o.Name);
    }
    if (list_->count() > 0) list_->setCurrentRow(0);
    connect(list_, &QListWidget::itemActivated, this, [this] { RunCurrent(); });

    auto* run = new QPushButton(Text(link_, "&Run", "E&xécuter"), this);
    run->setObjectName(QStringLiteral("Run_btn"));
    connect(run, &QPushButton::clicked, this, [this] { RunCurrent(); });
    auto* close = new QPushButton(Text(link_, "&Close", "&Fermer"), this);
    close->setObjectName(QStringLiteral("Close_btn"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    resize(320, 480);
  }

 private:
  void RunCurrent() {
    const QListWidgetItem* item = list_->currentItem();
    if (!item) return;
    try {
      Launch(item->data(Qt::UserRole).toString());
    } catch (const std::exception&) {
      MessageDlg(ExceptionMessage(std::current_exception()), TMsgKind::Error);
    }
  }

  // The desktop's launch path, with this window's copy of the record.
  void Launch(const QString& option) {
    TLaunchContext context;
    for (const TRunnableOption& o : options_) context.AllowedOptions << o.Name;
    context.PayrollFlag = flags_.PayrollFlag;
    const TLinkSection& link = link_;
    context.PayrollFilesExist = [&link] {
      try {
        return OpenCompany(DbConfigFromSettings(), CompanyFolder(link))->TableExists(QStringLiteral("Pndept"));
      } catch (const std::exception&) {
        return false;
      }
    };
    const TLaunchPlan plan = PlanLaunch(option, context);
    if (plan.Do == TLaunchPlan::Action::Stop) {
      MessageDlg(StopMessage(link_, plan.MessageLine), TMsgKind::Information);
      return;
    }
    TLinkSection record = link_;
    record.Parameter = plan.Parameter.value_or(QString());
    // The launch clears the application's handler: the one in place now (the
    // calling module's, or this window's) comes back afterwards.
    const TExceptionEvent handler = ApplicationExceptionHandler();
    const TPluginCallResult r = CallPlugin(QCoreApplication::applicationDirPath(), plan.Library, record);
    SetApplicationExceptionHandler(handler);
    switch (r.status) {
      case TPluginCallStatus::Done:
        break;
      case TPluginCallStatus::Refused:
        MessageDlg(QStringLiteral("Access denied..."), TMsgKind::Information);
        break;
      case TPluginCallStatus::Failed:
        MessageDlg(r.error, TMsgKind::Error);
        break;
      default:
        // As the desktop reports it.
        MessageDlg(LoadFailureMessage(plan.Option,
                                      LaunchFailureCode(r, QCoreApplication::applicationDirPath(), plan.Library)),
                   TMsgKind::Error);
        break;
    }
  }

  TLinkSection link_;
  std::vector<TRunnableOption> options_;
  TModuleFlags flags_;
  QListWidget* list_ = nullptr;
};

QPointer<TQuickLinkForm> g_form;

void ShowException(const std::exception_ptr& e) { MessageDlg(ExceptionMessage(e), TMsgKind::Error); }

}  // namespace

HOLLENBY_LINK_ABI()

HOLLENBY_EXPORT int QuickLink(const TLinkSection* link) {
  if (!link) return 0;
  try {
    if (!g_form) {
      TUserRights rights;
      try {
        Database root(DbConfigFromSettings(), DataRootFolder(*link));
        ReadUserRights(root, link->UserCode, rights);
      } catch (const std::exception&) {
        MessageDlg(OpenTableErrorText(QStringLiteral("user"), link->Language, TOpenTableBuild::A), TMsgKind::Error);
        return 0;
      }
      const TModuleFlags flags = ModuleFlagsFromSettings(TSettingsStore::Machine());
      // A child window of the module's modal form, so that the form does not
      // block it; it goes when the form goes.
      // The options by the captions and family suffixes of the desktop's
      // language table, as its option lists show them.
      TLanguageRows captions;
      try {
        Database languages(DbConfigFromSettings(), LanguagesFolder());
        captions = ReadLanguageTable(languages, LanguageTableName(QStringLiteral("MainMenu"), link->LangCode));
      } catch (const std::exception&) {
        // Without the table the option names stand.
      }
      const TLangRow* lines = captions.Find(QStringLiteral("LogoAppForm"), QStringLiteral("IntlStrings1"));
      const auto caption = [&captions](const QString& option) {
        const TLangRow* row = captions.Find(QStringLiteral("LogoAppForm"), option);
        return row ? row->Caption : QString();
      };
      g_form = new TQuickLinkForm(*link, RunnableOptions(rights, flags, lines ? lines->Lines : QStringList(), caption),
                                  flags, QApplication::activeModalWidget());
    }
    g_form->show();
    g_form->raise();
    g_form->activateWindow();
  } catch (const std::exception&) {
    MessageDlg(ExceptionMessage(std::current_exception()), TMsgKind::Error);
    return 0;
  }
  SetApplicationExceptionHandler(ShowException);
  return -1;
}

HOLLENBY_EXPORT void ReleaseOutsideLibrary() { delete g_form.data(); }
