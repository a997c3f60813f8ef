// The set-up program: creates a data folder with its root tables, loads the
// language tables, fills an empty company with the sample company, adds or
// changes a user, sets a company's password.
//
//   hbsetup [--data FOLDER] [--languages SOURCE] [--sample-company [--company N] [--language N]]
//           [--user CODE [--name NAME] [--language N] [--company N] [--store N]
//           [--rights all|none|OPTION,...]]
//           [--company N --company-password]
//           [--postgres-setup ADMIN [--member ROLE]...]
//
// Passwords are read from the terminal with echo off (typed twice), or as
// one line from standard input when it is not a terminal; never from the
// command line, where every account of the machine sees them. --password
// TEXT is kept for scripted development set-up only.
//
// The data folder defaults to the desktop's (section "Tyrg", datadrive).
//
// --postgres-setup connects to the settings' server as ADMIN (a role that
// may create roles, such as the server's superuser) and creates the group
// role of the settings' `Role`, its rights on the database and the data
// set's schemas, and makes each --member a member (a new one with the
// password typed or read as above, one line each): the workstations then
// need no superuser.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QThread>
#include <cstdio>
#include <string>

#include <termios.h>
#include <unistd.h>

#include "runtime/db/database.h"
#include "runtime/db/db_settings.h"
#include "runtime/db/pg_admin.h"
#include "runtime/lang/language_db.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/file_modes.h"
#include "runtime/settings/settings_store.h"
#include "shell/core/desk_choices.h"
#include "shell/core/desk_startup.h"
#include "shell/core/sample_company.h"
#include "shell/core/user_setup.h"
#include "shell/core/wizard_close.h"

namespace {

int Fail(const QString& message) {
  std::fprintf(stderr, "hbsetup: %s\n", qUtf8Printable(message));
  return 1;
}

// One line of standard input without its line ending; false at its end.
bool ReadLine(QString& line) {
  std::string text;
  int c;
  while ((c = std::getchar()) != EOF && c != '\n') text.push_back(static_cast<char>(c));
  if (c == EOF && text.empty()) return false;
  if (!text.empty() && text.back() == '\r') text.pop_back();
  line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  return true;
}

// Asks on the terminal with echo off.
bool AskHidden(const char* prompt, QString& answer) {
  std::fprintf(stderr, "%s", prompt);
  std::fflush(stderr);
  termios saved{};
  const bool restore = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (restore) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  const bool ok = ReadLine(answer);
  if (restore) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  return ok;
}

// A password from the terminal (typed twice) or from standard input.
bool ReadPassword(const QString& what, QString& password, QString& error) {
  if (!::isatty(STDIN_FILENO)) {
    if (ReadLine(password) && !password.isEmpty()) return true;
    error = QStringLiteral("no %1 on standard input.").arg(what);
    return false;
  }
  QString again;
  const QByteArray first = QStringLiteral("%1: ").arg(what).toUtf8();
  const QByteArray second = QStringLiteral("%1 again: ").arg(what).toUtf8();
  if (!AskHidden(first.constData(), password) || password.isEmpty() || !AskHidden(second.constData(), again)) {
    error = QStringLiteral("no %1 typed.").arg(what);
    return false;
  }
  if (again != password) {
    error = QStringLiteral("the two %1s differ: nothing was changed.").arg(what);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ApplySuiteUmask();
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
  const QCommandLineOption password(
      QStringLiteral("password"),
      QStringLiteral("The user's password on the command line: for scripted development set-up only (other "
                     "accounts of the machine can see it)."),
      QStringLiteral("text"));
  const QCommandLineOption companyPassword(
      QStringLiteral("company-password"),
      QStringLiteral("Sets the password of the company given with --company (read from the terminal or standard input)."));
  const QCommandLineOption language(QStringLiteral("language"), QStringLiteral("1 English, 2 French."),
                                    QStringLiteral("n"), QStringLiteral("1"));
  const QCommandLineOption company(QStringLiteral("company"), QStringLiteral("The user's company."),
                                   QStringLiteral("n"), QStringLiteral("1"));
  const QCommandLineOption store(QStringLiteral("store"),
                                 QStringLiteral("The store the user's purchase orders go to (0: none)."),
                                 QStringLiteral("n"), QStringLiteral("0"));
  const QCommandLineOption rights(QStringLiteral("rights"),
                                  QStringLiteral("all, none, or option names separated by commas."),
                                  QStringLiteral("rights"), QStringLiteral("none"));
  const QCommandLineOption sample(QStringLiteral("sample-company"),
                                  QStringLiteral("Fill the company (--company, a new or empty one) with a sample "
                                                 "chart of accounts, control record and suppliers, in the "
                                                 "language of --language."));
  const QCommandLineOption postgresSetup(
      QStringLiteral("postgres-setup"),
      QStringLiteral("Create the group role (settings key Role) and its rights on the PostgreSQL server, connected as "
                     "this administrator role."),
      QStringLiteral("admin"));
  const QCommandLineOption member(QStringLiteral("member"),
                                  QStringLiteral("With --postgres-setup: a role to make a member of the group (a new "
                                                 "one asks for its password)."),
                                  QStringLiteral("role"));
  parser.addOptions({data, languages, sample, user, name, password, language, company, store, rights,
                     companyPassword, postgresSetup, member});
  parser.process(app);
  if (!parser.positionalArguments().isEmpty()) return Fail(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()));

  bool languageOk = false, companyOk = false;
  const int languageNo = parser.value(language).toInt(&languageOk);
  const int companyNo = parser.value(company).toInt(&companyOk);
  if (!languageOk || (languageNo != 1 && languageNo != 2)) return Fail(QStringLiteral("--language takes 1 or 2."));
  if (!companyOk || companyNo < 1) return Fail(QStringLiteral("--company takes a company number."));
  bool storeOk = false;
  const int storeNo = parser.value(store).toInt(&storeOk);
  if (!storeOk || storeNo < 0) return Fail(QStringLiteral("--store takes a store number."));
  if (parser.isSet(user) && parser.isSet(companyPassword))
    return Fail(QStringLiteral("set a user and a company password in two runs."));
  if (parser.isSet(password) && !parser.isSet(user)) return Fail(QStringLiteral("--password goes with --user."));
  if (parser.isSet(companyPassword) && !parser.isSet(company))
    return Fail(QStringLiteral("--company-password needs --company N."));
  if (parser.isSet(member) && !parser.isSet(postgresSetup)) return Fail(QStringLiteral("--member goes with --postgres-setup."));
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
    const TDbConfig config = DbConfigFromSettings();
    if (parser.isSet(postgresSetup)) {
      TDbConfig admin = config;
      admin.PgUser = parser.value(postgresSetup);
      QString error;
      const QStringList done = SetUpPgGroup(admin, folder, parser.values(member), [&](const QString& role) {
        QString typed;
        if (!ReadPassword(QStringLiteral("password of %1").arg(role), typed, error)) throw Exception(error);
        return typed;
      });
      for (const QString& line : done) std::printf("%s\n", qUtf8Printable(line));
      // The server's set-up alone: the data set is made by a member.
      if (!parser.isSet(languages) && !parser.isSet(sample) && !parser.isSet(user) && !parser.isSet(companyPassword))
        return 0;
    }
    // On PostgreSQL the books are schemas of the server: no local folder.
    const bool local = config.Backend == TDbBackend::SQLite;
    QString error;
    if (local && !MakeSuiteFolders(folder, &error)) return Fail(QStringLiteral("cannot create the folder %1").arg(error));
    Database root(config, folder);
    RunUnderSetUpLock(root, [] { QThread::msleep(100); return true; }, [&] { CreateRootTables(root); });
    if (parser.isSet(languages)) {
      if (local && !MakeSuiteFolders(LanguagesFolder(), &error))
        return Fail(QStringLiteral("cannot create the folder %1").arg(error));
      Database langs(LanguagesDbConfig(true), LanguagesFolder());
      const QStringList tables = LoadLanguageTables(parser.value(languages), langs);
      std::printf("language tables: %s\n", qUtf8Printable(tables.join(QStringLiteral(", "))));
    }
    if (parser.isSet(sample)) {
      if (!CreateSampleCompany(root, config, folder, companyNo, languageNo, QDate::currentDate(), error))
        return Fail(error);
      // The first company, new or empty until now: the desktop's first-run
      // wizard comes next. Another company leaves the first one's set-up
      // alone (finished, or still to do).
      if (companyNo == kSetupWizardCompany) MarkSetupWizardPending(TSettingsStore::Machine());
      std::printf("sample company %d created\n", companyNo);
    }
    if (parser.isSet(user)) {
      TUserSpec spec;
      spec.Code = parser.value(user);
      spec.Name = parser.isSet(name) ? parser.value(name) : spec.Code;
      if (parser.isSet(password)) spec.Password = parser.value(password);
      else if (!ReadPassword(QStringLiteral("password"), spec.Password, error)) return Fail(error);
      spec.Language = languageNo;
      spec.Company = companyNo;
      spec.Store = storeNo;
      spec.Security = security;
      if (!SaveUser(root, spec, error)) return Fail(error);
      std::printf("user %s saved\n", qUtf8Printable(spec.Code));
    }
    if (parser.isSet(companyPassword)) {
      QString typed;
      if (!ReadPassword(QStringLiteral("company password"), typed, error)) return Fail(error);
      if (!SetCompanyPassword(root, companyNo, typed, error)) return Fail(error);
      std::printf("password of company %d saved\n", companyNo);
    }
  } catch (const Exception& e) {
    return Fail(e.Message());
  }
  return 0;
}
