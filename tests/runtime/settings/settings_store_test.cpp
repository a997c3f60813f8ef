// The settings store: names that ignore case, raw values, defaults, writes
// that keep the file and lose nothing when several writers meet.

#include "runtime/settings/settings_store.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>

#include "runtime/settings/exception.h"
#include "tests/runtime/settings/settings_fixture.h"

namespace {

using SettingsStoreTest = MachineSettingsTest;

const QString kSection = QStringLiteral("Settings");

TEST_F(SettingsStoreTest, SectionsAndKeysIgnoreCaseAndKeepTheirSpelling) {
  WriteFile(QStringLiteral("[Settings]\nDateFmt=YYYY-MM-DD\n[Tyrg]\nJobCost=Y\n"));
  TSettingsStore store(Path());
  EXPECT_EQ(store.ReadString(QStringLiteral("SETTINGS"), QStringLiteral("datefmt")), QStringLiteral("YYYY-MM-DD"));
  EXPECT_EQ(store.ReadString(QStringLiteral("tyrg"), QStringLiteral("JOBCOST")), QStringLiteral("Y"));
  EXPECT_TRUE(store.SectionExists(QStringLiteral("TYRG")));
  // ReadSection gives key names as the file spells them, not as the caller asked.
  EXPECT_EQ(store.ReadSection(QStringLiteral("settings")), QStringList{QStringLiteral("DateFmt")});

  // A write under another spelling updates the line as it is written.
  store.WriteString(QStringLiteral("settings"), QStringLiteral("DATEFMT"), QStringLiteral("DD/MM/YYYY"));
  // Only the value changes: the line keeps the spelling DateFmt, the header keeps [Settings], and
  // the other section stays byte for byte.
  EXPECT_EQ(ReadFile(), QStringLiteral("[Settings]\nDateFmt=DD/MM/YYYY\n[Tyrg]\nJobCost=Y\n"));
}

TEST_F(SettingsStoreTest, ValuesAreKeptAsWritten) {
  const QStringList values = {QStringLiteral("a,b, c"),
                              QStringLiteral("e:\\Tyrg\\data\\"),
                              QStringLiteral("\"quoted\""),
                              QStringLiteral("Marie Éthier ç €"),
                              QStringLiteral("  spaced  "),
                              QStringLiteral("x=y;z"),
                              QString(),
                              QStringLiteral("'single'"),
                              QStringLiteral("# not a comment")};
  // Each value goes through the file: one store writes it and is destroyed at the closing brace,
  // then a fresh store reads it, so no cache of the writer can answer.
  for (int i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(values[i].toStdString());
    const QString key = QStringLiteral("Value%1").arg(i);
    {
      TSettingsStore writer(Path());
      writer.WriteString(kSection, key, values[i]);
    }
    TSettingsStore reader(Path());
    // The default must not come back for any value; the null QString reads back empty, and the
    // quotes, edge spaces, '=' and leading '#' survive unchanged.
    EXPECT_EQ(reader.ReadString(kSection, key, QStringLiteral("default")), values[i]);
  }
  // Written by hand, with spaces around the name and a CRLF ending.
  WriteFile(QStringLiteral("[Settings]\r\n  Email Host  =  smtp.example.com, port 25 \r\n"));
  TSettingsStore store(Path());
  // The name is trimmed and matched without case, while the value keeps its edge spaces; only the
  // CR of the CRLF ending is dropped.
  EXPECT_EQ(store.ReadString(kSection, QStringLiteral("email host")), QStringLiteral("  smtp.example.com, port 25 "));
}

TEST_F(SettingsStoreTest, EveryReadHasItsDefault) {
  TSettingsStore missing(dir_.filePath(QStringLiteral("none.ini")));
  EXPECT_EQ(missing.ReadString(kSection, QStringLiteral("DateFmt"), QStringLiteral("DD/MM/YYYY")),
            QStringLiteral("DD/MM/YYYY"));
  EXPECT_EQ(missing.ReadInteger(kSection, QStringLiteral("Count"), 7), 7);
  EXPECT_TRUE(missing.ReadBool(kSection, QStringLiteral("Flag"), true));
  EXPECT_FALSE(missing.SectionExists(kSection));
  EXPECT_TRUE(missing.ReadSection(kSection).isEmpty());

  // Orphan comes before any header and Z belongs to [Other], so neither is found in Settings; B
  // has spaces around -3, and E overflows an int.
  WriteFile(
      QStringLiteral("Orphan=1\n[Settings]\nA=12\nB= -3 \nC=twelve\nD=\nE=99999999999\n"
                     "T=1\nF=0\nY=Y\n[Other]\nZ=5\n"));
  TSettingsStore store(Path());
  struct Case {
    const char* key;
    int integer;  // with default 42
    int boolean;  // with default true: 1 true, 0 false
  };
  // ReadInteger accepts only in-range integers, with spaces trimmed, and otherwise gives 42;
  // ReadBool is false only for 0, and true here from a non-zero integer or from the default.
  const Case cases[] = {{"A", 12, 1}, {"B", -3, 1}, {"C", 42, 1}, {"D", 42, 1}, {"E", 42, 1},
                        {"T", 1, 1},  {"F", 0, 0},  {"Y", 42, 1}, {"Z", 42, 1}, {"Orphan", 42, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(store.ReadInteger(kSection, QString::fromLatin1(c.key), 42), c.integer);
    EXPECT_EQ(store.ReadBool(kSection, QString::fromLatin1(c.key), true), c.boolean == 1);
  }
  // Y does not parse as a number, so ReadBool returns whatever default it is given: false here,
  // true in the table above.
  EXPECT_FALSE(store.ReadBool(kSection, QStringLiteral("Y"), false));
  EXPECT_EQ(store.ReadString(kSection, QStringLiteral("Missing"), QStringLiteral("dflt")), QStringLiteral("dflt"));
  // An empty value counts as present: ReadString returns it and not the default, whereas
  // ReadInteger and ReadBool fell back to theirs for D.
  EXPECT_EQ(store.ReadString(kSection, QStringLiteral("D"), QStringLiteral("dflt")), QString());
}

TEST_F(SettingsStoreTest, EnsureSectionCreatesAMissingSectionOnce) {
  TSettingsStore store(Path());
  store.EnsureSection(kSection);
  store.EnsureSection(QStringLiteral("SETTINGS"));
  EXPECT_EQ(ReadFile(), QStringLiteral("[Settings]\n"));

  WriteFile(QStringLiteral("; machine settings\n[Tyrg]\nlanguage=2\n"));
  // The file was replaced behind the store; the header must be appended to the new contents after
  // a blank line, with the comment and the existing section kept.
  store.EnsureSection(kSection);
  EXPECT_EQ(ReadFile(), QStringLiteral("; machine settings\n[Tyrg]\nlanguage=2\n\n[Settings]\n"));
}

TEST_F(SettingsStoreTest, FileThatCannotBeWrittenStillReadsAndRefusesWrites) {
  // A folder that does not exist: nothing can be created there.
  const QString path = dir_.filePath(QStringLiteral("absent/settings.ini"));
  TSettingsStore store(path);
  // The folder absent does not exist, so the store cannot create the file: EnsureSection must
  // neither throw nor create it, and reads still give their defaults.
  EXPECT_NO_THROW(store.EnsureSection(kSection));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(store.ReadString(kSection, QStringLiteral("CurrSmbl"), QStringLiteral("$")), QStringLiteral("$"));
  // A write, unlike EnsureSection, must fail loudly: it throws an Exception whose message contains
  // the path, and ADD_FAILURE is reached only if it returns normally.
  try {
    store.WriteString(kSection, QStringLiteral("CurrSmbl"), QStringLiteral("€"));
    ADD_FAILURE() << "the write was reported as done";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
  }
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SettingsStoreTest, MachineStoreFollowsTheEnvironmentVariable) {
  EXPECT_EQ(TSettingsStore::Machine().Path(), Path());
  WriteFile(QStringLiteral("[Settings]\nCurrSmbl=€\n"));
  EXPECT_EQ(TSettingsStore::Machine().ReadString(kSection, QStringLiteral("CurrSmbl")), QStringLiteral("€"));

  const QString other = dir_.filePath(QStringLiteral("other.ini"));
  // Changing the variable mid-test changes Machine() at once, so its path comes from the
  // environment on each call rather than being kept from the first.
  qputenv("HOLLENBY_SETTINGS", other.toUtf8());
  EXPECT_EQ(TSettingsStore::Machine().Path(), other);
  EXPECT_EQ(TSettingsStore::Machine().ReadString(kSection, QStringLiteral("CurrSmbl"), QStringLiteral("$")),
            QStringLiteral("$"));

  qunsetenv("HOLLENBY_SETTINGS");
  // An unset variable and an empty one both give the fixed path under /etc; the fixture restores
  // the variable after the test.
  EXPECT_EQ(TSettingsStore::MachinePath(), QStringLiteral("/etc/hollenby/settings.ini"));
  qputenv("HOLLENBY_SETTINGS", QByteArray());
  EXPECT_EQ(TSettingsStore::MachinePath(), QStringLiteral("/etc/hollenby/settings.ini"));
}

TEST_F(SettingsStoreTest, WritesKeepEveryOtherLine) {
  WriteFile(
      QStringLiteral("; machine settings\n"
                     "[Settings]\n"
                     "DateFmt=DD/MM/YYYY\n"
                     "# the symbol\n"
                     "CurrSmbl=$\n"
                     "\n"
                     "[Tyrg]\n"
                     "language=1\n"));
  TSettingsStore store(Path());
  // The new key CurrAlign goes after the section's last key and before the blank line, and the new
  // section Mail is appended after a blank line. DeleteKey ignores case in both names, and
  // deleting an absent key is a no-op.
  store.WriteString(kSection, QStringLiteral("CurrSmbl"), QStringLiteral("€"));
  store.WriteString(kSection, QStringLiteral("CurrAlign"), QStringLiteral("R"));
  store.WriteString(QStringLiteral("Mail"), QStringLiteral("Email Host"), QStringLiteral("smtp.example.com"));
  store.DeleteKey(QStringLiteral("TYRG"), QStringLiteral("Language"));
  store.DeleteKey(QStringLiteral("Tyrg"), QStringLiteral("absent"));
  EXPECT_EQ(ReadFile(), QStringLiteral("; machine settings\n"
                                       "[Settings]\n"
                                       "DateFmt=DD/MM/YYYY\n"
                                       "# the symbol\n"
                                       "CurrSmbl=€\n"
                                       "CurrAlign=R\n"
                                       "\n"
                                       "[Tyrg]\n"
                                       "\n"
                                       "[Mail]\n"
                                       "Email Host=smtp.example.com\n"));

  // A file with CRLF endings keeps them.
  WriteFile(QStringLiteral("[Settings]\r\nIntl=N\r\n"));
  // The store that made the edits above writes again after the file was replaced behind it.
  store.WriteString(kSection, QStringLiteral("Intl"), QStringLiteral("Y"));
  EXPECT_EQ(ReadFile(), QStringLiteral("[Settings]\r\nIntl=Y\r\n"));
}

TEST_F(SettingsStoreTest, BadNamesAndLineBreaksAreRefusedAndChangeNothing) {
  const QString original = QStringLiteral("[Settings]\nEmail Return=a@example.com\n");
  WriteFile(original);
  TSettingsStore store(Path());
  struct Case {
    QString section, key, value;
  };
  // Each case would break the line format: a CR or LF would start a new line, and '=' in a key
  // would split it. A leading '[' or ';' would read as a header or comment, a leading space would
  // be trimmed on reading, and ']' or an empty name would give a malformed header or key.
  const Case cases[] = {
      {kSection, QStringLiteral("Email Return"), QStringLiteral("a@example.com\nBcc: x@example.com")},
      {kSection, QStringLiteral("Email Return"), QStringLiteral("a@example.com\r")},
      {kSection, QStringLiteral("New\nKey"), QStringLiteral("1")},
      {kSection, QStringLiteral("a=b"), QStringLiteral("1")},
      {kSection, QStringLiteral("[Other]"), QStringLiteral("1")},
      {kSection, QStringLiteral(";x"), QStringLiteral("1")},
      {kSection, QString(), QStringLiteral("1")},
      {kSection, QStringLiteral(" padded"), QStringLiteral("1")},
      {QStringLiteral("Bad]Section"), QStringLiteral("Key"), QStringLiteral("1")},
      {QStringLiteral("Bad\nSection"), QStringLiteral("Key"), QStringLiteral("1")},
      {QString(), QStringLiteral("Key"), QStringLiteral("1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.section + QLatin1Char('/') + c.key + QLatin1Char('=') + c.value).toStdString());
    EXPECT_THROW(store.WriteString(c.section, c.key, c.value), Exception);
    // Every refusal must leave the file exactly as it was, so each check happens before anything
    // is written.
    EXPECT_EQ(ReadFile(), original);
  }
  EXPECT_EQ(store.ReadString(kSection, QStringLiteral("Email Return")), QStringLiteral("a@example.com"));
}

TEST_F(SettingsStoreTest, FileChangedBehindTheCacheIsReadAgain) {
  WriteFile(QStringLiteral("[Settings]\nCurrSmbl=$\n"));
  TSettingsStore store(Path());
  EXPECT_EQ(store.ReadString(kSection, QStringLiteral("CurrSmbl")), QStringLiteral("$"));

  // Rewritten in place with another size.
  WriteFile(QStringLiteral("[Settings]\nCurrSmbl=CHF\n"));
  EXPECT_EQ(store.ReadString(kSection, QStringLiteral("CurrSmbl")), QStringLiteral("CHF"));

  // Rewritten in place with the same size: the modification time tells.
  WriteFile(QStringLiteral("[Settings]\nCurrSmbl=EUR\n"));
  // CHF and EUR have the same length. Moving the time an hour back makes it differ from the cached
  // time even on coarse time stamps, but also makes it older, so the store must reload on any
  // difference, not only on a newer time.
  QFile f(Path());
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
  f.close();
  EXPECT_EQ(store.ReadString(kSection, QStringLiteral("CurrSmbl")), QStringLiteral("EUR"));

  // Removed: every read gives its default again.
  QFile::remove(Path());
  EXPECT_EQ(store.ReadString(kSection, QStringLiteral("CurrSmbl"), QStringLiteral("$")), QStringLiteral("$"));
}

TEST_F(SettingsStoreTest, TwoStoresWritingOneFileLoseNothing) {
  TSettingsStore first(Path());
  TSettingsStore second(Path());
  // Each write must start from the file as it is on disk, since the other store has written since;
  // writing from a stale cache would drop the other's keys.
  for (int i = 0; i < 20; ++i) {
    // Each store has the file cached from its own last write.
    first.WriteString(kSection, QStringLiteral("First%1").arg(i), QString::number(i));
    second.WriteString(kSection, QStringLiteral("Second%1").arg(i), QString::number(i));
  }
  TSettingsStore reader(Path());
  EXPECT_EQ(reader.ReadSection(kSection).size(), 40);
  EXPECT_EQ(first.ReadString(kSection, QStringLiteral("Second19")), QStringLiteral("19"));
  EXPECT_EQ(second.ReadString(kSection, QStringLiteral("First19")), QStringLiteral("19"));
}

// Run by ProcessesWritingAtOnceLoseNothing in child processes: writes keys
// <name>0 .. <name>(n-1) into the file it is given.
TEST(SettingsStoreChild, WritesItsKeys) {
  const QString path = qEnvironmentVariable("HOLLENBY_TEST_WRITER_FILE");
  // In a normal run the variable is unset and this test skips, so it only writes when started as a
  // child.
  if (path.isEmpty()) GTEST_SKIP() << "runs only as a child of ProcessesWritingAtOnceLoseNothing";
  const QString name = qEnvironmentVariable("HOLLENBY_TEST_WRITER_NAME");
  const int count = qEnvironmentVariableIntValue("HOLLENBY_TEST_WRITER_COUNT");
  TSettingsStore store(path);
  for (int i = 0; i < count; ++i) store.WriteString(kSection, name + QString::number(i), QString::number(i));
}

TEST_F(SettingsStoreTest, ProcessesWritingAtOnceLoseNothing) {
  constexpr int kWriters = 3;
  constexpr int kKeys = 100;
  std::vector<std::unique_ptr<QProcess>> writers;
  for (int w = 0; w < kWriters; ++w) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOLLENBY_TEST_WRITER_FILE"), Path());
    env.insert(QStringLiteral("HOLLENBY_TEST_WRITER_NAME"), QStringLiteral("Writer%1_").arg(w));
    env.insert(QStringLiteral("HOLLENBY_TEST_WRITER_COUNT"), QString::number(kKeys));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    // Each child is this same test binary, filtered so that it runs only WritesItsKeys, with the
    // file, its own key prefix and the count in its environment. The children start without
    // waiting, so their writes overlap.
    p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SettingsStoreChild.*")});
    writers.push_back(std::move(p));
  }
  for (auto& p : writers) {
    ASSERT_TRUE(p->waitForFinished(120000));
    ASSERT_EQ(p->exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(p->exitCode(), 0);
  }
  TSettingsStore store(Path());
  // 3 writers times 100 keys gives 300; any smaller count means one process overwrote another's
  // keys.
  EXPECT_EQ(store.ReadSection(kSection).size(), kWriters * kKeys);
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kKeys; ++i)
      EXPECT_EQ(store.ReadInteger(kSection, QStringLiteral("Writer%1_%2").arg(w).arg(i), -1), i);
}

}  // namespace

namespace {

mode_t ModeOf(const QString& path) {
  struct stat st {};
  // Only the permission bits are kept; a path that cannot be stat'ed gives 0, which matches no
  // expected mode.
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace

// The machine file that users only read, and the user's own file over it:
// key by key for what is the user's, machine-only for the shared keys,
// every write to the user's file (made private), the machine file untouched.
TEST_F(SettingsStoreTest, UserFileOverridesKeyByKeyAndTakesTheWritesButNotTheSharedKeys) {
  WriteFile(QStringLiteral("[Tyrg]\ndatadrive=/srv/books\nlanguage=1\nForm=1,2,3,4,N\n"
                           "[Database]\nHost=db.office\n[Settings]\nEmail Host=mail.office\nDateFmt=DD/MM/YYYY\n"));
  const QString user = dir_.filePath(QStringLiteral("home/.config/hollenby/settings.ini"));
  TSettingsStore store(Path(), user);
  ASSERT_TRUE(QDir().mkpath(QFileInfo(user).path()));
  QFile f(user);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Tyrg]\ndatadrive=/tmp/elsewhere\nlanguage=2\n[Database]\nHost=evil.example\n"
          "[Settings]\nEmail Host=evil.example\nDateFmt=YYYY/MM/DD\n");
  f.close();
  const QString machineBefore = ReadFile();

  // language and DateFmt come from the user file, and Form falls back to the machine file. The
  // shared keys datadrive, Database Host and Email Host come from the machine file even though the
  // user file sets them, so sharing goes by key and not by section.
  EXPECT_EQ(store.ReadString(QStringLiteral("tyrg"), QStringLiteral("language")), QStringLiteral("2"));
  EXPECT_EQ(store.ReadString(QStringLiteral("Settings"), QStringLiteral("DateFmt")), QStringLiteral("YYYY/MM/DD"));
  EXPECT_EQ(store.ReadString(QStringLiteral("Tyrg"), QStringLiteral("Form")), QStringLiteral("1,2,3,4,N"));
  EXPECT_EQ(store.ReadString(QStringLiteral("Tyrg"), QStringLiteral("datadrive")), QStringLiteral("/srv/books"));
  EXPECT_EQ(store.ReadString(QStringLiteral("Database"), QStringLiteral("Host")), QStringLiteral("db.office"));
  EXPECT_EQ(store.ReadString(QStringLiteral("Settings"), QStringLiteral("Email Host")), QStringLiteral("mail.office"));

  // The write goes to the user file, as WritePath confirms, is read back from there, and leaves
  // the machine file unchanged.
  store.WriteString(QStringLiteral("Tyrg"), QStringLiteral("Form"), QStringLiteral("5,6,7,8,Y"));
  EXPECT_EQ(store.WritePath(QStringLiteral("Tyrg"), QStringLiteral("Form")), user);
  EXPECT_EQ(store.ReadString(QStringLiteral("Tyrg"), QStringLiteral("Form")), QStringLiteral("5,6,7,8,Y"));
  EXPECT_EQ(ReadFile(), machineBefore);

  // A user file made by the store is private, and so is its folder.
  const QString fresh = dir_.filePath(QStringLiteral("fresh/hollenby/settings.ini"));
  TSettingsStore second(Path(), fresh);
  ::umask(0);
  // This write creates the user file and its folders; with umask 0 their modes, 0600 and 0700, are
  // set by the store itself and do not come from the process mask.
  second.WriteString(QStringLiteral("Settings"), QStringLiteral("DateFmt"), QStringLiteral("MM/DD/YYYY"));
  ::umask(022);
  EXPECT_EQ(ModeOf(fresh), 0600u);
  EXPECT_EQ(ModeOf(QFileInfo(fresh).path()), 0700u);
  EXPECT_EQ(ReadFile(), machineBefore);

  // The administrator may leave the shared keys to each user.
  WriteFile(machineBefore + QStringLiteral("[Security]\nPerUserSharedKeys=Y\n"));
  // After PerUserSharedKeys=Y is added to the machine file, the same store gives the user's
  // Database Host, so it notices the machine file's change without a new store.
  EXPECT_EQ(store.ReadString(QStringLiteral("Database"), QStringLiteral("Host")), QStringLiteral("evil.example"));
}

// A relative folder is taken from the folder of the file that holds it.
TEST_F(SettingsStoreTest, RelativeFolderIsTakenFromTheSettingsFilesFolder) {
  WriteFile(QStringLiteral("[Tyrg]\ndatadrive=local\n"));
  TSettingsStore store(Path());
  const QString base = QFileInfo(Path()).absolutePath();
  // A relative value is joined to the absolute folder of the settings file; an absolute one comes
  // back unchanged.
  EXPECT_EQ(store.ResolveFolder(QStringLiteral("Tyrg"), QStringLiteral("datadrive"), QStringLiteral("local/Tyrg/data")),
            base + QStringLiteral("/local/Tyrg/data"));
  EXPECT_EQ(store.ResolveFolder(QStringLiteral("Tyrg"), QStringLiteral("datadrive"), QStringLiteral("/srv/x")),
            QStringLiteral("/srv/x"));
}
