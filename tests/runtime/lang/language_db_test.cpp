// Language tables in the languages database: the loader, the reading back,
// the translation by table name, and the list of languages.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "runtime/lang/language_db.h"
#include "runtime/lang/translate.h"
#include "runtime/db/table.h"
#include "runtime/settings/exception.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

// Truncates the file, then writes UTF-8. The ASSERT only leaves this helper, so the calling test
// goes on.
void WriteText(const QString& path, const QString& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text.toUtf8());
}

const char* const kSample = R"([sample_frm]
Caption.en=Purchases
Caption.fr=Achats

[sample_frm/Exit_btn]
Caption.en=E&xit
Caption.fr=&Quitter
Hint.en=Close the window
Hint.fr=Fermer la fenêtre

[sample_frm/IntlStrings1]
Kind=Memo
0.en=
0.fr=
1.en=Post this purchase?
1.fr=Reporter cet achat ?

[sample_frm/DBGrid1]
Kind=DBGrid
0.en=Code
0.fr=Code
)";

// SetUp returns early when DbTest leaves db_ null. Otherwise it writes the sample into a src
// folder inside dir_.
class LanguageDbTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    ASSERT_TRUE(QDir().mkpath(Source()));
    WriteText(Source() + QStringLiteral("/sample.lang"), QString::fromUtf8(kSample));
  }
  QString Source() const { return dir_.path() + QStringLiteral("/src"); }
};

TEST_P(LanguageDbTest, LoadsBothLanguagesAndReadsThemBackAsWritten) {
  // The loader returns the names of the tables it made: the base name followed by the two-letter
  // code.
  EXPECT_EQ(LoadLanguageTables(Source(), *db_), (QStringList{"sampleen", "samplefr"}));
  const TLanguageSource parsed = ParseLanguageSource(QString::fromUtf8(kSample), QStringLiteral("sample.lang"));
  EXPECT_EQ(ReadLanguageTable(*db_, QStringLiteral("sampleen")).Rows(), parsed.English.Rows());
  // "sample.fr" finds the same table as "samplefr", because the table key drops the first dot.
  EXPECT_EQ(ReadLanguageTable(*db_, QStringLiteral("sample.fr")).Rows(), parsed.French.Rows());
  // A memo whose first line is empty keeps it.
  EXPECT_EQ(ReadLanguageTable(*db_, QStringLiteral("sampleen")).Find("sample_frm", "IntlStrings1")->Lines,
            (QStringList{"", "Post this purchase?"}));

  // Loading again replaces the tables: a row taken out of the source is gone.
  WriteText(Source() + QStringLiteral("/sample.lang"),
            QStringLiteral("[sample_frm]\nCaption.en=Buying\nCaption.fr=Achat\n"));
  // A second load over a shortened file replaces the tables, so only the form's own row is left.
  LoadLanguageTables(Source(), *db_);
  const TLanguageRows en = ReadLanguageTable(*db_, QStringLiteral("sampleen"));
  EXPECT_EQ(en.Rows().size(), 1u);
  EXPECT_EQ(en.Find("sample_frm", "sample_frm")->Caption, QStringLiteral("Buying"));
}

// sample.lang is changed before each load, so if a load with one bad file wrote anything, the
// English rows would differ from the first load. The cases are: a key with no language, a value of
// 256 characters against a limit of 255, a French caption with no English one, and a file name
// that cannot make a table name.
TEST_P(LanguageDbTest, ABadFileIsRefusedAndNothingIsWritten) {
  LoadLanguageTables(Source(), *db_);
  const auto before = ReadLanguageTable(*db_, QStringLiteral("sampleen")).Rows();
  WriteText(Source() + QStringLiteral("/sample.lang"),
            QStringLiteral("[sample_frm]\nCaption.en=Changed\nCaption.fr=Changé\n"));
  const struct {
    const char* file;
    QString text;
    const char* says;
  } cases[] = {
      {"zbad.lang", QStringLiteral("[f]\nCaption=no language\n"), "needs a language"},
      {"zlong.lang",
       QStringLiteral("[f]\nCaption.en=") + QString(256, QLatin1Char('x')) + QStringLiteral("\nCaption.fr=x\n"),
       "longer than 255"},
      {"zone.lang", QStringLiteral("[f]\nCaption.fr=x\n\n[f/Ok]\nCaption.en=OK\nCaption.fr=OK\n"),
       "zone.lang:2: Caption.fr of [f/f] has no Caption.en"},
      {"bad-name.lang", QStringLiteral("[f]\nCaption.en=x\n"), "cannot name a language table"},
  };
  for (const auto& c : cases) {
    const QString path = Source() + QLatin1Char('/') + QLatin1String(c.file);
    WriteText(path, c.text);
    try {
      LoadLanguageTables(Source(), *db_);
      ADD_FAILURE() << c.file << " was accepted";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.says))) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.file))) << e.Message().toStdString();
    }
    // Each bad file is removed, so the next load meets only the next case.
    QFile::remove(path);
    EXPECT_EQ(ReadLanguageTable(*db_, QStringLiteral("sampleen")).Rows(), before) << c.file;
    EXPECT_FALSE(db_->TableExists(QStringLiteral("zbaden")));
  }
}

// A missing table raises the engine's kDbNotFound and leaves the caption set by the earlier call.
TEST_P(LanguageDbTest, TranslatesByTableNameWithoutItsFirstDotAndAMissingTableIsAnEngineError) {
  LoadLanguageTables(Source(), *db_);
  QDialog form;
  form.setObjectName(QStringLiteral("sample_frm"));
  auto* exit = new QPushButton(QStringLiteral("Exit"), &form);
  exit->setObjectName(QStringLiteral("Exit_btn"));
  TranslateForm(&form, QStringLiteral("sample.fr"), *db_);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Achats"));
  EXPECT_EQ(exit->text(), QStringLiteral("&Quitter"));
  EXPECT_EQ(exit->toolTip(), QStringLiteral("Fermer la fenêtre"));
  EXPECT_EQ(HB_DB_ERROR_CODE(TranslateForm(&form, QStringLiteral("missing.en"), *db_)), kDbNotFound);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Achats"));
}

TEST_P(LanguageDbTest, TheListOfLanguagesHasEnglishAndFrenchOnceWhateverWasThere) {
  // Writing the list again restores the name changed in row 2.
  WriteLanguagesList(*db_);
  Table t(*db_, QStringLiteral("Languages.db"));
  t.Open();
  ASSERT_TRUE(t.FindKey({2}));
  t.Edit();
  t.FieldByName("LangName").SetAsString(QStringLiteral("x"));
  t.Post();
  WriteLanguagesList(*db_);
  // A row that is right is not written again: one held by another session
  // (another desktop starting) does not stop the next start.
  auto other = OpenSession();
  // A second session keeps row 1 in edit while the list is written. The write must not fail,
  // because that row is already right.
  Table held(*other, QStringLiteral("Languages.db"));
  held.Open();
  ASSERT_TRUE(held.FindKey({1}));
  held.Edit();
  WriteLanguagesList(*db_);
  held.Cancel();
  QStringList rows;
  for (t.First(); !t.Eof(); t.Next())
    rows << QStringLiteral("%1 %2 %3").arg(t.FieldByName("LangKey").AsInteger()).arg(
        t.FieldByName("LangCode").AsString(), t.FieldByName("LangName").AsString());
  EXPECT_EQ(rows, (QStringList{"1 en English", "2 fr Français"}));
}

// At run time the language tables are only read: nothing is created beside
// them, and a write is refused.
TEST_P(LanguageDbTest, RunTimeSessionOnlyReads) {
  // The tables are written in a block, so that database is closed before the read-only one opens
  // over the same folder.
  TDbConfig writing = config_;
  writing.RollbackJournal = true;
  const QString folder = dir_.path() + QStringLiteral("/languages");
  ASSERT_TRUE(QDir().mkpath(folder));
  {
    Database db(writing, folder);
    LoadLanguageTables(Source(), db);
  }
  // Listing the folder with hidden entries before and after shows whether the reading session
  // created any file there.
  const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  TDbConfig reading = writing;
  reading.ReadOnly = true;
  Database db(reading, folder);
  QWidget form;
  form.setObjectName(QStringLiteral("sample_frm"));
  TranslateForm(&form, QStringLiteral("samplefr"), db);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Achats"));
  EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
  EXPECT_NE(HB_DB_ERROR_CODE(db.CreateTable(TTableDef{QStringLiteral("more"), {{QStringLiteral("A"), TFieldType::Long}}, {QStringLiteral("A")}, {}})), 0);
  EXPECT_FALSE(db.TableExists(QStringLiteral("more")));
  // On PostgreSQL the tables live in a schema rather than in the folder, so it is dropped here.
  if (config_.Backend == TDbBackend::PostgreSQL) DropTestSchema(writing, folder);
}

HB_DB_TEST_SUITE(LanguageDbTest);

// Only two ASCII letters select a language, and they are lowered ("EN" gives "poentryen"). Any
// other code, even two characters such as "é?" or "f1", falls back to English.
TEST(LanguageTableNames, CodeThatIsNotTwoLettersFallsBackToEnglish) {
  const struct {
    const char* code;
    const char* table;
  } cases[] = {{"fr", "poentryfr"}, {"EN", "poentryen"}, {"f", "poentryen"},   {"", "poentryen"},
               {"fra", "poentryen"}, {"f1", "poentryen"}, {"é?", "poentryen"}, {"/x", "poentryen"}};
  for (const auto& c : cases)
    EXPECT_EQ(LanguageTableName(QStringLiteral("poentry"), QString::fromUtf8(c.code)), QLatin1String(c.table)) << c.code;
  EXPECT_EQ(LanguageTableKey(QStringLiteral("poentry.en")), QStringLiteral("poentryen"));
  // Only the first dot is dropped: "a.b.c" becomes "ab.c".
  EXPECT_EQ(LanguageTableKey(QStringLiteral("a.b.c")), QStringLiteral("ab.c"));
}

// Setting an empty folder restores the default, which sits beside the program's folder.
TEST(LanguageTableNames, TheFolderIsBesideTheProgramFolderUnlessSet) {
  const QString beside = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../languages"));
  EXPECT_EQ(LanguagesFolder(), beside);
  SetLanguagesFolder(QStringLiteral("/tmp/elsewhere"));
  EXPECT_EQ(LanguagesFolder(), QStringLiteral("/tmp/elsewhere"));
  SetLanguagesFolder({});
  EXPECT_EQ(LanguagesFolder(), beside);
}

TEST(MessageLineFallback, ALineTheTableLacksComesFromEnglishAndIsLogged) {
  QTemporaryDir dir;
  // The settings file and the languages folder both point into the temporary folder, so the test
  // touches no real files.
  qputenv("HOLLENBY_SETTINGS", dir.filePath(QStringLiteral("settings.ini")).toLocal8Bit());
  SetLanguagesFolder(dir.filePath(QStringLiteral("languages")));
  QDir().mkpath(LanguagesFolder());
  QDir().mkpath(dir.filePath(QStringLiteral("src")));
  WriteText(dir.filePath(QStringLiteral("src/sample.lang")), QString::fromUtf8(kSample));
  {
    Database languages(TDbConfig{}, LanguagesFolder());
    LoadLanguageTables(dir.filePath(QStringLiteral("src")), languages);
    // A French table written without its last line (by an older loader).
    Table fr(languages, QStringLiteral("samplefr"));
    fr.Open();
    ASSERT_TRUE(fr.FindKey({QStringLiteral("sample_frm"), QStringLiteral("IntlStrings1")}));
    fr.Edit();
    // The French memo row is rewritten with only a line break, so it lacks "Post this purchase?".
    fr.FieldByName(QStringLiteral("Lines")).SetAsString(QStringLiteral("\n"));
    fr.Post();
  }
  // The message handler is a plain function pointer, so the lambda cannot capture. It writes to a
  // static instead.
  static QStringList logged;
  logged.clear();
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
    logged << m;
  });
  const QStringList french{QString()};
  auto line = [&](int n) {
    return MessageLineOrEnglish(french, n, QStringLiteral("sample"), QStringLiteral("fr"), QStringLiteral("sample_frm"),
                                QStringLiteral("IntlStrings1"));
  };
  EXPECT_EQ(line(0), QString());  // present, though empty: the table's
  EXPECT_TRUE(logged.isEmpty());
  EXPECT_EQ(line(1), QStringLiteral("Post this purchase?"));
  ASSERT_EQ(logged.size(), 1);
  EXPECT_TRUE(logged[0].contains(QStringLiteral("Message line 1 ")) && logged[0].contains(QStringLiteral("samplefr")))
      << logged[0].toStdString();
  // A line in neither table gives an empty string and is still logged.
  EXPECT_EQ(line(7), QString());  // in neither table
  EXPECT_EQ(logged.size(), 2);
  // The handler, the folder and the environment variable are put back so later tests see the
  // defaults.
  qInstallMessageHandler(previous);
  SetLanguagesFolder({});
  qunsetenv("HOLLENBY_SETTINGS");
}

}  // namespace
