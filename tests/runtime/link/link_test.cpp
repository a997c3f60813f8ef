// The plug-in entry and the loader, through real libraries of the program folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include "runtime/forms/data_source.h"
#include "runtime/forms/db_controls.h"
#include "runtime/lang/version.h"
#include "runtime/link/application.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/link/plugin_loader.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/exception.h"
#include "tests/support/test_support.h"

namespace {

class LinkTest : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  QString reportFile_ = dir_.filePath(QStringLiteral("report.txt"));

  // Runs a test plug-in in `mode` and returns the loader's result.
  TPluginCallResult Launch(const QString& name, const QString& mode, TLinkSection& link) {
    QFile::remove(reportFile_);
    link.Parameter = mode + QLatin1Char(':') + reportFile_;
    return CallPlugin(ProgramDir(), name, link);
  }

  QMultiMap<QString, QString> ReadReport() const {
    QMultiMap<QString, QString> lines;
    QFile f(reportFile_);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return lines;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      lines.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    return lines;
  }
};

TEST_F(LinkTest, ModuleSeesACopyOfTheRecordAndNothingSurvivesTheCall) {
  const TLinkSection original = SampleLinkSection();
  for (int launch = 0; launch < 2; ++launch) {
    TLinkSection link = original;
    const int topLevelBefore = static_cast<int>(QApplication::topLevelWidgets().size());
    const TPluginCallResult r = Launch(QStringLiteral("hbtest_modal"), QStringLiteral("report"), link);
    ASSERT_EQ(r.status, TPluginCallStatus::Done) << r.error.toStdString();
    EXPECT_EQ(r.result, -1);

    const auto seen = ReadReport();
    // A fresh library instance each time: its static counter starts at 0.
    EXPECT_EQ(seen.value(QStringLiteral("launches")), QStringLiteral("0"));
    EXPECT_EQ(seen.value(QStringLiteral("user")), original.UserDisplayName);
    EXPECT_EQ(seen.value(QStringLiteral("company")), original.CompanyCode);
    EXPECT_EQ(seen.value(QStringLiteral("session")), QString::number(original.SessionNo));
    EXPECT_EQ(seen.value(QStringLiteral("handler")), QStringLiteral("yes"));
    // The module's own file gives the version inside the call, the program's after it.
    EXPECT_EQ(seen.value(QStringLiteral("version")), GetFileVersion(LibraryPath(ProgramDir(), QStringLiteral("hbtest_modal"))));
    EXPECT_EQ(CurrentModuleFile(), QCoreApplication::applicationFilePath());
    EXPECT_EQ(seen.value(QStringLiteral("dm_owner_is_app")), QStringLiteral("yes"));
    EXPECT_EQ(seen.values(QStringLiteral("freed")).size(), 2);

    // The caller's record is untouched but for Parameter, cleared after the call.
    TLinkSection expected = original;
    expected.Parameter.clear();
    EXPECT_EQ(link, expected);
    // The module's copy is gone, the handler cleared, its objects freed.
    EXPECT_EQ(LinkSection, TLinkSection{});
    EXPECT_FALSE(HasApplicationExceptionHandler());
    EXPECT_TRUE(QCoreApplication::instance()->findChildren<QObject*>(QStringLiteral("hbtest_dm")).isEmpty());
    EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), topLevelBefore);
  }
}

TEST_F(LinkTest, ExceptionInTheModuleGoesToItsHandlerWhichIsClearedAfterTheCall) {
  TLinkSection link = SampleLinkSection();
  const TPluginCallResult r = Launch(QStringLiteral("hbtest_modal"), QStringLiteral("slot"), link);
  ASSERT_EQ(r.status, TPluginCallStatus::Done) << r.error.toStdString();
  EXPECT_EQ(ReadReport().value(QStringLiteral("handled")), QStringLiteral("slot failed"));
  EXPECT_FALSE(HasApplicationExceptionHandler());
}

TEST_F(LinkTest, EmptyHandlerDropsTheException) {
  // The test program's default presentation fails the test if reached.
  TLinkSection link = SampleLinkSection();
  const TPluginCallResult r = Launch(QStringLiteral("hbtest_modal"), QStringLiteral("empty"), link);
  ASSERT_EQ(r.status, TPluginCallStatus::Done) << r.error.toStdString();
  EXPECT_FALSE(ReadReport().contains(QStringLiteral("handled")));
  EXPECT_FALSE(HasApplicationExceptionHandler());
}

TEST_F(LinkTest, ExceptionLeavingTheEntryIsReportedAfterEverythingWasFreed) {
  TLinkSection link = SampleLinkSection();
  const TPluginCallResult r = Launch(QStringLiteral("hbtest_throw"), QStringLiteral("x"), link);
  EXPECT_EQ(r.status, TPluginCallStatus::Failed);
  EXPECT_EQ(r.error, QStringLiteral("form could not be created"));
  const auto freed = ReadReport().values(QStringLiteral("freed"));
  EXPECT_TRUE(freed.contains(QStringLiteral("dm")));
  EXPECT_TRUE(freed.contains(QStringLiteral("frm")));
  EXPECT_TRUE(link.Parameter.isEmpty());
  EXPECT_EQ(LinkSection, TLinkSection{});
}

TEST_F(LinkTest, TypesInAVariantOutliveThePluginThatUsedThemFirst) {
  // Each case runs in a process of its own: nothing here has used the types
  // yet, so only the runtime can have registered them, when it was loaded.
  const char* names[] = {"Currency", "TNavigateBtn", "TDataChange"};
  for (const char* name : names) EXPECT_TRUE(QMetaType::fromName(name).isValid()) << name;

  TLinkSection link = SampleLinkSection();
  const TPluginCallResult r = Launch(QStringLiteral("hbtest_money"), QStringLiteral("x"), link);
  ASSERT_EQ(r.status, TPluginCallStatus::Done) << r.error.toStdString();
  const auto seen = ReadReport();
  EXPECT_EQ(seen.value(QStringLiteral("money")), QStringLiteral("12.345"));
  EXPECT_EQ(seen.value(QStringLiteral("button")), QString::number(nbLast));
  EXPECT_EQ(seen.value(QStringLiteral("change")), QString::number(static_cast<int>(TDataChange::Record)));

  // The library is unloaded: the types still work in the process.
  const QVariant money = QVariant::fromValue(Currency::FromCount(-5));
  QVariant copy = money;
  EXPECT_EQ(copy.value<Currency>(), Currency::FromCount(-5));
  EXPECT_EQ(copy.metaType(), QMetaType::fromName("Currency"));
  EXPECT_EQ(QVariant::fromValue(nbFirst).value<TNavigateBtn>(), nbFirst);
  EXPECT_EQ(QVariant::fromValue(TDataChange::Scroll).value<TDataChange>(), TDataChange::Scroll);
}

TEST_F(LinkTest, LibrariesThatCannotBeCalledAreReportedAndNothingIsCalled) {
  const struct {
    const char* name;
    TPluginCallStatus status;
  } cases[] = {
      {"hbtest_noentry", TPluginCallStatus::NoEntry},
      {"hbtest_oldlayout", TPluginCallStatus::WrongLayout},
      {"hbtest_absent", TPluginCallStatus::LoadFailed},
      {"../bin/hbtest_modal", TPluginCallStatus::BadName},
      {"sub/hbtest_modal", TPluginCallStatus::BadName},
      {"sub\\hbtest_modal", TPluginCallStatus::BadName},
      {"..", TPluginCallStatus::BadName},
      {"", TPluginCallStatus::BadName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLinkSection link = SampleLinkSection();
    link.Parameter = QStringLiteral("value");
    // The libraries abort the process if anything of theirs is called.
    const TPluginCallResult r = CallPlugin(ProgramDir(), QString::fromUtf8(c.name), link);
    EXPECT_EQ(r.status, c.status);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(link.Parameter.isEmpty());
  }
}

TEST(OutsideLibraries, CalledByNameWithTheModulesRecord) {
  TLinkSection link = SampleLinkSection();
  // The string outlives the library it came from.
  EXPECT_EQ(CallOutsideString(QStringLiteral("hbtest_modal"), "hbtest_pick", link), QStringLiteral("SUP-0001"));
  link.CompanyCode = QStringLiteral("2");
  EXPECT_EQ(CallOutsideString(QStringLiteral("hbtest_modal"), "hbtest_pick", link), QString());
  EXPECT_THROW(CallOutsideString(QStringLiteral("hbtest_modal"), "absent_function", link), Exception);
  EXPECT_THROW(CallOutsideInt(QStringLiteral("hbtest_absent"), "PickLedgerAccount", link), Exception);
  EXPECT_THROW(CallOutsideInt(QStringLiteral("hbtest_oldlayout"), "ShowDllForm", link), Exception);
}

TEST(PluginLibraries, HaveNoUniqueSymbolsThatWouldKeepThemLoaded) {
  const QStringList libraries = QDir(ProgramDir()).entryList({QStringLiteral("lib*.so")}, QDir::Files);
  ASSERT_FALSE(libraries.isEmpty());
  for (const QString& lib : libraries) {
    if (lib == QLatin1String("libhbruntime.so")) continue;  // linked, never unloaded
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("--dyn-syms"), QStringLiteral("-W"),
                                              QDir(ProgramDir()).filePath(lib)});
    ASSERT_TRUE(readelf.waitForFinished(30000));
    const QString out = QString::fromUtf8(readelf.readAllStandardOutput());
    EXPECT_FALSE(out.contains(QStringLiteral(" UNIQUE "))) << lib.toStdString();
  }
}

// Labels show their text as it stands, whenever it was set: before the
// window shows, after, or on a label added to a window already shown. A
// label that asks for rich text keeps it.
TEST(ApplicationLabels, ShowDataAsPlainTextUnlessTheyAskForRichText) {
  const QString markup = QStringLiteral("<b>Bold</b><img src=\"hb-none.png\">");
  QWidget window;
  auto* before = new QLabel(markup, &window);
  auto* after = new QLabel(&window);
  auto* rich = new QLabel(&window);
  rich->setTextFormat(Qt::RichText);
  rich->setText(QStringLiteral("<b>Ours</b>"));
  window.show();
  after->setText(markup);
  auto* added = new QLabel(markup, &window);
  added->show();
  for (QLabel* label : {before, after, added}) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), markup);
  }
  EXPECT_EQ(rich->textFormat(), Qt::RichText);
}

}  // namespace
