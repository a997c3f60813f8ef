// The set-up program: creates a data folder with its root tables, loads the
// language tables, fills an empty company with the sample company, and adds
// or changes a user.
//
//   hbsetup [--data FOLDER] [--languages SOURCE] [--sample-company [--company N] [--language N]]
//           [--user CODE --password PW [--name NAME] [--language N] [--company N]
//           [--rights all|none|OPTION,...]]
//
// The data folder defaults to the desktop's (section "Tyrg", datadrive).

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QThread>
#include <cstdio>

#include "runtime/db/database.h"
#include "runtime/db/db_settings.h"
#include "runtime/lang/language_db.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/settings_store.h"
#include "shell/core/desk_startup.h"
#include "shell/core/sample_company.h"
#include "shell/core/user_setup.h"
#include "shell/core/wizard_close.h"

namespace {

int Fail(const QString& message) {
  std::fprintf(stderr, "hbsetup: %s\n", qUtf8Printable(message));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Sets up a Hollenby data folder, its language tables and its users."));
  parser.addHelpOption();
  const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Data folder."), QStringLiteral("folder"));
  const QCommandLineOption languages(QStringLiteral("languages"),
                                     QStringLiteral("Folder of the language source files to load."),
                                     QStringLiteral("folder"));
  const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User code to add or change."),
                                QStringLiteral("code"));
  const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("User name."), QStringLiteral("name"));
  const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Password."), QStringLiteral("text"));
  const QCommandLineOption language(QStringLiteral("language"), QStringLiteral("1 English, 2 French."),
                                    QStringLiteral("n"), QStringLiteral("1"));
  const QCommandLineOption company(QStringLiteral("company"), QStringLiteral("The user's company."),
                                   QStringLiteral("n"), QStringLiteral("1"));
  const QCommandLineOption rights(QStringLiteral("rights"),
                                  QStringLiteral("all, none, or option names separated by commas."),
                                  QStringLiteral("rights"), QStringLiteral("none"));
  const QCommandLineOption sample(QStringLiteral("sample-company"),
                                  QStringLiteral("Fill the company (--company, a new or empty one) with a sample "
                                                 "chart of accounts, control record and suppliers, in the "
                                                 "language of --language."));
  parser.addOptions({data, languages, sample, user, name, password, language, company, rights});
  parser.process(app);
  if (!parser.positionalArguments().isEmpty()) return Fail(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()));

  bool languageOk = false, companyOk = false;
  const int languageNo = parser.value(language).toInt(&languageOk);
  const int companyNo = parser.value(company).toInt(&companyOk);
  if (!languageOk || (languageNo != 1 && languageNo != 2)) return Fail(QStringLiteral("--language takes 1 or 2."));
  if (!companyOk || companyNo < 1) return Fail(QStringLiteral("--company takes a company number."));
  if (parser.isSet(user) && !parser.isSet(password)) return Fail(QStringLiteral("--user needs --password."));
  QByteArray security;
  if (parser.isSet(user)) {
    const QString r = parser.value(rights);
    QString error;
    if (r == QLatin1String("all") || r == QLatin1String("none"))
      security = RightsForOptions(r == QLatin1String("all"), {}, error);
    else
      security = RightsForOptions(false, r.split(QLatin1Char(','), Qt::SkipEmptyParts), error);
    if (!error.isEmpty()) return Fail(error);
  }

  try {
    const QString folder =
        parser.isSet(data) ? parser.value(data) : ReadDeskSettings(TSettingsStore::Machine()).DataDir;
    if (!QDir().mkpath(folder)) return Fail(QStringLiteral("cannot create the folder %1").arg(folder));
    const TDbConfig config = DbConfigFromSettings();
    Database root(config, folder);
    RunUnderSetUpLock(root, [] { QThread::msleep(100); return true; }, [&] { CreateRootTables(root); });
    if (parser.isSet(languages)) {
      QDir().mkpath(LanguagesFolder());
      Database langs(config, LanguagesFolder());
      const QStringList tables = LoadLanguageTables(parser.value(languages), langs);
      std::printf("language tables: %s\n", qUtf8Printable(tables.join(QStringLiteral(", "))));
    }
    if (parser.isSet(sample)) {
      QString error;
      if (!CreateSampleCompany(root, config, folder, companyNo, languageNo, QDate::currentDate(), error))
        return Fail(error);
      // A new company: the desktop's first-run wizard comes next.
      MarkSetupWizardPending(TSettingsStore::Machine());
      std::printf("sample company %d created\n", companyNo);
    }
    if (parser.isSet(user)) {
      TUserSpec spec;
      spec.Code = parser.value(user);
      spec.Name = parser.isSet(name) ? parser.value(name) : spec.Code;
      spec.Password = parser.value(password);
      spec.Language = languageNo;
      spec.Company = companyNo;
      spec.Security = security;
      QString error;
      if (!SaveUser(root, spec, error)) return Fail(error);
      std::printf("user %s saved\n", qUtf8Printable(spec.Code));
    }
  } catch (const Exception& e) {
    return Fail(e.Message());
  }
  return 0;
}
