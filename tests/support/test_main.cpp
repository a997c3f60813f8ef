// Test programs run with the application object, offscreen; an exception
// that reaches the event loop without a handler fails the running test.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtGlobal>

#include "runtime/link/application.h"
#include "runtime/settings/exception.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  TApplication app(argc, argv);
  // Settings go to a file of the test run, never to the machine's.
  QTemporaryDir settingsDir;
  qputenv("HOLLENBY_SETTINGS", settingsDir.filePath(QStringLiteral("settings.ini")).toLocal8Bit());
  SetDefaultExceptionPresenter([](const std::exception_ptr& e) {
    ADD_FAILURE() << "unhandled exception: " << ExceptionMessage(e).toStdString();
  });
  return RUN_ALL_TESTS();
}
