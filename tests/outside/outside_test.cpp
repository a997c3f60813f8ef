// The outside libraries, loaded by name from the program folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLibrary>
#include <QProgressBar>

#include "runtime/forms/dialogs.h"
#include "runtime/link/plugin_loader.h"
#include "tests/support/test_support.h"

namespace {

// Matches by object name among every top-level widget, visible or not; returns null when there is
// none.
QWidget* SplashWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("splashbox")) return w;
  return nullptr;
}

TEST(SplashBoxTest, OpenCaptionStepClose) {
  QLibrary lib(LibraryPath(ProgramDir(), QStringLiteral("splashbox")));
  ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
  // Each export is found by name and cast to the signature the test assumes; a missing one leaves
  // a null pointer, which the ASSERT below catches.
  auto open = reinterpret_cast<bool (*)()>(lib.resolve("loading_Dialog_open"));
  auto caption = reinterpret_cast<bool (*)(int)>(lib.resolve("loading_Dialog_caption"));
  auto step = reinterpret_cast<bool (*)()>(lib.resolve("loading_Dialog_step"));
  auto close = reinterpret_cast<bool (*)()>(lib.resolve("loading_Dialog_close"));
  ASSERT_TRUE(open && caption && step && close);

  EXPECT_FALSE(step());  // nothing open yet
  EXPECT_TRUE(open());
  EXPECT_FALSE(open());  // one window at a time
  QWidget* window = SplashWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  // Caption 0, one step, then caption 1: the progress bar reads 1 after that single step.
  EXPECT_TRUE(caption(0));
  EXPECT_TRUE(step());
  EXPECT_TRUE(caption(1));
  EXPECT_FALSE(window->findChild<QLabel*>(QStringLiteral("Caption"))->text().isEmpty());
  EXPECT_EQ(window->findChild<QProgressBar*>(QStringLiteral("Progress"))->value(), 1);
  EXPECT_TRUE(close());
  EXPECT_EQ(SplashWindow(), nullptr);
  // Once closed, a second close reports false.
  EXPECT_FALSE(close());
  EXPECT_TRUE(lib.unload());
}

TEST(DoneBoxTest, ShowsTheNoticeInTheSessionLanguage) {
  QStringList shown;
  // Every notice's text is recorded instead of shown, and an empty answer is returned.
  SetDialogHook([&](const TDialogRequest& r) {
    shown << r.Text;
    return TDialogAnswer{};
  });
  QLibrary lib(LibraryPath(ProgramDir(), QStringLiteral("donebox")));
  ASSERT_TRUE(lib.load());
  auto finished = reinterpret_cast<int (*)(const TLinkSection*)>(lib.resolve("Finished_Dialog"));
  ASSERT_NE(finished, nullptr);
  TLinkSection link = SampleLinkSection();
  // The sample section's language gives the French notice; Language 1 then gives the English one.
  finished(&link);
  link.Language = 1;
  finished(&link);
  // The hook is cleared before the library is unloaded and before the checks run.
  SetDialogHook({});
  lib.unload();
  EXPECT_EQ(shown, (QStringList{QStringLiteral("Terminé."), QStringLiteral("Finished.")}));
}

}  // namespace
