#pragma once
// Helpers shared by the test programs.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "runtime/link/linku.h"
#include "runtime/link/plugin_loader.h"

class QProcess;
class QWidget;

// The folder that holds the programs and libraries of the build.
QString ProgramDir();

// An installation of the test's own in `folder`, for tests that run the
// programs: bin/ holds copies of the desktop and the set-up program (a
// program finds its plug-ins and the languages database "../languages"
// from where it runs) and links to the build's libraries, so the programs
// read and write `folder`/languages instead of the build's folder that
// every test shares. Returns the program folder, empty when it could not
// be made.
QString MakeOwnInstallation(const QString& folder);

// A session record as the desktop fills it at sign-on.
TLinkSection SampleLinkSection();

// Calls a plug-in of the program folder as the desktop does; a modal window
// still open after 20 s is closed, so that a test that goes wrong ends
// instead of hanging.
TPluginCallResult CallPluginGuarded(const QString& name, TLinkSection& link);

// What a shown window does not show whole, as "component: text": a label,
// button, check box or group box narrower than its text (a label that wraps:
// lower than its lines), a tab bar whose titles do not all fit, a combo box
// narrower than its longest item, the window narrower than its title; and
// "window: ..." when the window's size
// (as it opens or at its smallest) does not fit a 1024x768 screen below its
// title bar. Hidden components are left out.
QStringList CutTexts(QWidget* window);

// The standard output of a program run to its end, or "<program failed: ...>"
// when it could not run or failed.
QString RunTool(const QString& program, const QStringList& args);

// A self-signed certificate for localhost and 127.0.0.1 made for the test
// alone (no authority vouches for it): `name`.crt and `name`.key in
// `folder`. Empty paths when it could not be made.
struct TThrowawayCertificate {
  QString Cert;
  QString Key;
};
TThrowawayCertificate MakeThrowawayCertificate(const QString& folder, const QString& name);

// A module's surroundings for a test: the settings file and the languages
// folder inside `folder`, the language tables loaded from the source
// folder `languageSources`; both put back as they were when it goes.
class TModuleTestSurroundings {
 public:
  TModuleTestSurroundings(const QString& folder, const QString& languageSources);
  ~TModuleTestSurroundings();
  TModuleTestSurroundings(const TModuleTestSurroundings&) = delete;
  TModuleTestSurroundings& operator=(const TModuleTestSurroundings&) = delete;

 private:
  QByteArray savedSettings_;
  bool hadSettings_;
};

// The station processes of a concurrency test: started from the program
// folder, killed and waited for at KillAll or when the set goes.
class TTestStations {
 public:
  TTestStations() = default;
  ~TTestStations();
  TTestStations(const TTestStations&) = delete;
  TTestStations& operator=(const TTestStations&) = delete;

  // Starts the program `program` of the program folder with `args`.
  QProcess* Start(const QString& program, const QStringList& args);
  void KillAll();
  // Waits until the station has printed the line `word`; false when it
  // printed nothing for 30 s or ended first.
  static bool WaitForLine(QProcess* p, const QByteArray& word);

 private:
  std::vector<std::unique_ptr<QProcess>> processes_;
};
