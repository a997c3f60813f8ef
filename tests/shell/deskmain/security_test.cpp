// What keeps the books to the suite's users: file modes, data shown as
// text, the two settings files, where the books are, and the set-up
// program's passwords.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextEdit>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/db/db_settings.h"
#include "runtime/db/table.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/status_bar.h"
#include "runtime/lang/language_db.h"
#include "runtime/settings/file_modes.h"
#include "runtime/settings/settings_store.h"
#include "shell/core/desk_choices.h"
#include "shell/core/desk_startup.h"
#include "shell/core/passwords.h"
#include "shell/core/user_setup.h"
#include "shell/deskmain/logo_app_form.h"
#include "tests/runtime/db/db_test_config.h"
#include "tests/support/test_support.h"

namespace {

mode_t ModeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class DeskSecurityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    settings_ = dir_.filePath(QStringLiteral("settings.ini"));
    qputenv("HOLLENBY_SETTINGS", settings_.toUtf8());
    qunsetenv("HOLLENBY_USER_SETTINGS");
    Store().WriteString(QStringLiteral("Tyrg"), QStringLiteral("datadrive"), dir_.path());
    Store().WriteString(QStringLiteral("Tyrg"), QStringLiteral("pgmdrive"), dir_.path());
    SetLanguagesFolder(dir_.filePath(QStringLiteral("languages")));
    // The shipped language tables: a table that cannot be read is reported
    // to the user, which would add a message to every test.
    ASSERT_TRUE(MakeSuiteFolders(LanguagesFolder()));
    {
      Database languages(LanguagesDbConfig(true), LanguagesFolder());
      LoadLanguageTables(QStringLiteral(HB_LANGUAGES_SOURCE), languages);
    }
    dataDir_ = dir_.filePath(QStringLiteral("Tyrg/data"));
    SetDialogHook([this](const TDialogRequest& r) {
      messages_ << r.Text;
      return TDialogAnswer{};
    });
  }
  void TearDown() override {
    SetDialogHook({});
    SetLanguagesFolder(QString());
    qunsetenv("HOLLENBY_SETTINGS");
    qunsetenv("HOLLENBY_USER_SETTINGS");
  }
  static TSettingsStore& Store() { return TSettingsStore::Machine(); }
  // The data folder with its root tables, a user and company 1 named `name`.
  std::unique_ptr<Database> MakeBooks(const QString& name = QStringLiteral("Northwind")) {
    QDir().mkpath(dataDir_);
    auto root = std::make_unique<Database>(DbConfigFromSettings(), dataDir_);
    CreateRootTables(*root);
    QString error;
    TUserSpec spec{QStringLiteral("ADMIN"), QStringLiteral("Admin"), QStringLiteral("pw"), 1, 1,
                   RightsForOptions(true, {}, error)};
    EXPECT_TRUE(SaveUser(*root, spec, error)) << error.toStdString();
    AddCompany(*root, DbConfigFromSettings(), dataDir_, name);
    return root;
  }
  // The set-up program of `programDir` (the build's when empty).
  QString RunSetup(const QStringList& args, const QByteArray& input, int* exitCode,
                   const QString& programDir = QString()) const {
    QProcess p;
    p.start(QDir(programDir.isEmpty() ? ProgramDir() : programDir).filePath(QStringLiteral("hbsetup")), args);
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardError());
  }

  QTemporaryDir dir_;
  QString settings_, dataDir_;
  QStringList messages_;
};

// A company name and a things-to-do note that hold markup: shown as the
// text they are, and the file that an <img> names is never opened.
TEST_F(DeskSecurityTest, MarkupInACompanyNameAndANoteOpensNoFile) {
  const QString probe = dir_.filePath(QStringLiteral("probe.png"));
  {
    QFile f(probe);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
  }
  const QString name = QStringLiteral("<img src=\"%1\">Acme").arg(probe);
  auto root = MakeBooks(name);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(probe).constData(), IN_OPEN), 0);

  TLogoAppForm form;
  ASSERT_TRUE(form.FirstActivation()) << messages_.join(QLatin1Char('|')).toStdString();
  form.show();
  auto* note = form.findChild<QTextEdit*>(QStringLiteral("RichEdit1"));
  ASSERT_NE(note, nullptr);
  note->setHtml(QStringLiteral("<p>Call Acme <img src=\"%1\"></p>").arg(probe));
  note->resize(300, 200);
  note->grab();
  form.grab();
  QCoreApplication::processEvents();

  char events[4096];
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "the probe file was opened";
  ::close(watch);
  auto* panel = form.StatusPanels()->findChild<QLabel*>(QStringLiteral("Panel0"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->textFormat(), Qt::PlainText);
  EXPECT_EQ(panel->text(), name);
}

// The window bounds go to the user's own file at exit, never to the
// machine file; a user file that cannot be written keeps them quietly.
TEST_F(DeskSecurityTest, BoundsGoToTheUsersFileAndNothingIsSaidWhenItCannotBeWritten) {
  auto root = MakeBooks();
  QFile machine(settings_);
  ASSERT_TRUE(machine.open(QIODevice::ReadOnly));
  const QByteArray before = machine.readAll();
  machine.close();
  const QString user = dir_.filePath(QStringLiteral("home/hollenby/settings.ini"));
  for (const QString& userFile : {user, QStringLiteral("/proc/hollenby-test/settings.ini")}) {
    qputenv("HOLLENBY_USER_SETTINGS", userFile.toUtf8());
    {
      TLogoAppForm form;
      ASSERT_TRUE(form.FirstActivation()) << messages_.join(QLatin1Char('|')).toStdString();
      form.close();
    }
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(machine.open(QIODevice::ReadOnly));
    EXPECT_EQ(machine.readAll(), before);
    machine.close();
  }
  EXPECT_TRUE(TSettingsStore(user).ReadString(QStringLiteral("Tyrg"), QStringLiteral("Form")).endsWith(QStringLiteral(",Y")));
}

// A relative datadrive is taken from the settings file's folder, whatever
// the current folder; a data folder that is not there is said, with its
// path, and nothing is created.
TEST_F(DeskSecurityTest, RelativeDataFolderIsTheSettingsFilesAndAMissingOneIsRefused) {
  Store().WriteString(QStringLiteral("Tyrg"), QStringLiteral("datadrive"), QStringLiteral("books"));
  QTemporaryDir elsewhere;
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
  const QString expected = dir_.filePath(QStringLiteral("books/Tyrg/data"));
  EXPECT_EQ(ReadDeskSettings(Store()).DataDir, expected);
  {
    TLogoAppForm form;
    EXPECT_FALSE(form.FirstActivation());
  }
  QDir::setCurrent(saved);
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_[0].contains(expected)) << messages_[0].toStdString();
  EXPECT_FALSE(QFileInfo::exists(expected));
  EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());

  // A folder that holds other things and no books is not taken for books.
  QDir().mkpath(expected);
  QFile(QDir(expected).filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
  EXPECT_EQ(CheckDataFolder(DbConfigFromSettings(), expected, true), kMsgDataFolderNotBooks);
  QFile::remove(QDir(expected).filePath(QStringLiteral("notes.txt")));
  EXPECT_EQ(CheckDataFolder(DbConfigFromSettings(), expected, false), kMsgDataFolderNotBooks);
  EXPECT_EQ(CheckDataFolder(DbConfigFromSettings(), expected, true), kDataFolderOk);
}

// Under a permissive umask, every file and folder that the set-up program
// and the company creation make is the owner's and the group's only.
TEST_F(DeskSecurityTest, FilesAndFoldersAreTheOwnersAndTheGroupsOnly) {
  // Its own installation: the languages it writes are this test's
  // (LanguagesFolder(), beside its program folder).
  const QString bin = MakeOwnInstallation(dir_.path());
  ASSERT_FALSE(bin.isEmpty());
  ASSERT_EQ(QDir::cleanPath(QDir(bin).filePath(QStringLiteral("../languages"))), LanguagesFolder());
  const mode_t saved = ::umask(0);
  int code = -1;
  const QString error = RunSetup({QStringLiteral("--data"), dataDir_, QStringLiteral("--languages"),
                                  QStringLiteral(HB_LANGUAGES_SOURCE), QStringLiteral("--user"), QStringLiteral("ANN")},
                                 "annpw\n", &code, bin);
  EXPECT_EQ(code, 0) << error.toStdString();
  {
    Database root(DbConfigFromSettings(), dataDir_);
    AddCompany(root, DbConfigFromSettings(), dataDir_, QStringLiteral("Acme"));
    Database company(DbConfigFromSettings(), dataDir_ + QStringLiteral("1"));
    Table ctrl(company, QStringLiteral("ctrl"));
    ctrl.Open();  // the session's files while it is open
    int checked = 0;
    for (const QString& top : {dir_.filePath(QStringLiteral("Tyrg")), LanguagesFolder()}) {
      QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString path = it.next();
        const mode_t mode = ModeOf(path);
        EXPECT_EQ(mode & 07, 0u) << path.toStdString() << " is open to other accounts";
        EXPECT_EQ(mode & 060, 060u) << path.toStdString() << " is not the group's";
        ++checked;
      }
    }
    EXPECT_GT(checked, 8);
  }
  ::umask(saved);
}

// Passwords reach the set-up program on standard input, never on its
// command line: a user's, then a company's.
TEST_F(DeskSecurityTest, SetUpProgramReadsPasswordsFromStandardInput) {
  auto root = MakeBooks();
  int code = -1;
  QString error = RunSetup({QStringLiteral("--data"), dataDir_, QStringLiteral("--user"), QStringLiteral("BOB")},
                           "bobs secret\n", &code);
  EXPECT_EQ(code, 0) << error.toStdString();
  const std::optional<TSignOnUser> bob = SignOnByPassword(*root, QStringLiteral("BOBS SECRET"));
  ASSERT_TRUE(bob);
  EXPECT_EQ(bob->Code, QStringLiteral("BOB"));

  error = RunSetup({QStringLiteral("--data"), dataDir_, QStringLiteral("--company"), QStringLiteral("1"),
                    QStringLiteral("--company-password")},
                   "Sesame\n", &code);
  EXPECT_EQ(code, 0) << error.toStdString();
  const std::optional<TCompanyRow> company = FindCompany(ReadCompanies(*root), 1);
  ASSERT_TRUE(company);
  EXPECT_TRUE(IsProtectedPassword(company->Password));
  EXPECT_TRUE(VerifyPassword(company->Password, QStringLiteral("Sesame")));

  // No password on standard input: refused, nothing changed.
  RunSetup({QStringLiteral("--data"), dataDir_, QStringLiteral("--user"), QStringLiteral("CAROL")}, "", &code);
  EXPECT_NE(code, 0);
  EXPECT_EQ(ReadSignOnUsers(*root).size(), 2u);
}

// The administrator's set-up of a PostgreSQL server through the set-up
// program: the group of the settings' Role and a new member whose password
// comes on standard input; the member then works without the superuser.
TEST_F(DeskSecurityTest, SetUpProgramMakesTheServersGroupAndMembers) {
  TPrivatePgCluster cluster;
  ASSERT_TRUE(cluster.Started()) << cluster.Error().toStdString();
  WritePgSettings(cluster.Config());
  Store().WriteString(QStringLiteral("Database"), QStringLiteral("Role"), QStringLiteral("hollenby"));
  int code = 0;
  EXPECT_TRUE(RunSetup({QStringLiteral("--member"), QStringLiteral("carol")}, {}, &code).contains(QStringLiteral("--postgres-setup")));
  EXPECT_EQ(code, 1);
  const QString out = RunSetup({QStringLiteral("--postgres-setup"), QStringLiteral("postgres"), QStringLiteral("--member"),
                                QStringLiteral("carol")},
                               "carol-Secret3\n", &code);
  ASSERT_EQ(code, 0) << out.toStdString();
  ASSERT_TRUE(cluster.RequirePasswords()) << cluster.Error().toStdString();
  Store().WriteString(QStringLiteral("Database"), QStringLiteral("User"), QStringLiteral("carol"));
  TDbConfig carol = DbConfigFromSettings();
  carol.PgPassword = QStringLiteral("carol-Secret3");
  Database root(carol, dataDir_);
  CreateRootTables(root);
  EXPECT_TRUE(root.TableExists(QStringLiteral("comp.db")));
}

}  // namespace
