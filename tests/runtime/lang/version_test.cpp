// Version text of files and the status bar that shows it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "runtime/forms/status_bar.h"
#include "runtime/lang/version.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/link/plugin_loader.h"
#include "tests/support/test_support.h"

namespace {

TEST(VersionTest, FileVersionByCount) {
  const QString plugin = LibraryPath(ProgramDir(), QStringLiteral("hbtest_modal"));
  const QStringList full = GetFileVersion(plugin).split(QLatin1Char('.'));
  ASSERT_EQ(full.size(), 4);
  const struct {
    int count;
    int numbers;
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {0, 4}, {5, 4}, {-1, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    QString text;
    GetFileVersion(plugin, c.count, text);
    EXPECT_EQ(text, full.mid(0, c.numbers).join(QLatin1Char('.')));
  }
  // The runtime library carries its own version, not a copy of its search text.
  EXPECT_EQ(GetFileVersion(LibraryPath(ProgramDir(), QStringLiteral("hbruntime"))), full.join(QLatin1Char('.')));
}

TEST(VersionTest, FileWithoutVersionGivesEmptyText) {
  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("plain.so"));
  QFile f(plain);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("no version here\nHOLLENBY-FILE-VERSION:x.y\n");
  f.close();
  EXPECT_EQ(GetFileVersion(plain), QString());
  EXPECT_EQ(GetFileVersion(dir.filePath(QStringLiteral("missing.so"))), QString());
  EXPECT_EQ(GetModuleVersion(), QString());  // the test program is built without one
}

TEST(StatusBarTest, ThreePanelsAreFilledAfterTheirDesignTexts) {
  TLinkSection link = SampleLinkSection();
  TStatusBar bar;
  bar.SetPanelTexts({QStringLiteral("Company: "), QStringLiteral("User: "), QStringLiteral("V")});
  SetCurrentModuleFile(LibraryPath(ProgramDir(), QStringLiteral("hbtest_modal")));
  FillStatusBar(&bar, link);
  SetCurrentModuleFile({});
  EXPECT_EQ(bar.PanelTexts(),
            (QStringList{QStringLiteral("Company: 1-Distribution Nord"), QStringLiteral("User: Marie Éthier"),
                         QStringLiteral("V") + GetFileVersion(LibraryPath(ProgramDir(), QStringLiteral("hbtest_modal")))}));

  // A module file without version: the panel shows only its prefix.
  TStatusBar plain;
  plain.SetPanelTexts({QString(), QString(), QStringLiteral("Version ")});
  FillStatusBar(&plain, link);
  EXPECT_EQ(plain.PanelText(2), QStringLiteral("Version "));

  // Any other number of panels is left alone.
  TStatusBar four;
  four.SetPanelTexts({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
  FillStatusBar(&four, link);
  EXPECT_EQ(four.PanelTexts(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
}

}  // namespace
