// The desktop program.

#include <QMainWindow>

#include "runtime/link/application.h"
#include "runtime/settings/regional.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  TApplication::setApplicationName(QStringLiteral("deskmain"));
  TApplication::setApplicationVersion(QStringLiteral(HOLLENBY_MODULE_VERSION));
  InitRegionalSettings();

  QMainWindow window;
  window.setObjectName(QStringLiteral("deskmain"));
  window.setWindowTitle(QStringLiteral("Hollenby %1").arg(QStringLiteral(HOLLENBY_MODULE_VERSION)));
  window.resize(1024, 700);
  window.show();
  return app.exec();
}
