/*
 * Helpers for the test programs: finding the build's programs, giving a test its own installation,
 * settings file and languages folder, calling plug-ins with a time limit on modal windows, running
 * outside tools and station processes, and measuring which shown texts a window cuts.
 * TModuleTestSurroundings points the settings variable and the languages folder into the test's
 * folder for as long as it lives, and puts them back in its destructor. TTestStations owns its
 * QProcess objects and kills each one before it is freed.
 */
#include "tests/support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "runtime/db/database.h"
#include "runtime/lang/language_db.h"
#include "runtime/lang/translate.h"

QString ProgramDir() { return QCoreApplication::applicationDirPath(); }

QString MakeOwnInstallation(const QString& folder) {
  const QString bin = QDir(folder).filePath(QStringLiteral("bin"));
  if (!QDir().mkpath(bin)) return {};
  const QDir build(ProgramDir());
  for (const QString& program : {QStringLiteral("deskmain"), QStringLiteral("hbsetup")})
    if (!QFile::copy(build.filePath(program), QDir(bin).filePath(program))) return {};
  for (const QString& library : build.entryList({QStringLiteral("lib*.so")}, QDir::Files))
    if (!QFile::link(build.filePath(library), QDir(bin).filePath(library))) return {};
  return bin;
}

// Only ProgDir depends on the run, so plug-ins load from the build; the other fields are fixed
// sample values with LangCode "fr".
TLinkSection SampleLinkSection() {
  TLinkSection link;
  link.UserName = QStringLiteral("marie");
  link.UserDisplayName = QStringLiteral("Marie Éthier");
  link.CompanyCode = QStringLiteral("1");
  link.CompanyName = QStringLiteral("Distribution Nord");
  link.Language = 2;
  link.LangCode = QStringLiteral("fr");
  link.PrinterIndex = QStringLiteral("0");
  link.ProgDir = ProgramDir();
  link.DataDir = QStringLiteral("/tmp/hollenby-data");
  link.SessionNo = 7;
  link.UserDetail = 3;
  link.UserCode = QStringLiteral("MARIE");
  return link;
}

QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  // A run longer than 60 s, a crash or a nonzero exit gives the failure text with standard error;
  // callers tell failure by its leading '<'.
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
  return QString::fromUtf8(p.readAllStandardOutput());
}

TThrowawayCertificate MakeThrowawayCertificate(const QString& folder, const QString& name) {
  const TThrowawayCertificate c{QDir(folder).filePath(name + QStringLiteral(".crt")),
                                QDir(folder).filePath(name + QStringLiteral(".key"))};
  const QString made = RunTool(
      QStringLiteral("openssl"),
      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
       QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"),
       QStringLiteral("-keyout"), c.Key, QStringLiteral("-out"), c.Cert});
  // RunTool's failure text starts with '<', so the paths are returned only when openssl ran to a
  // clean exit.
  if (made.startsWith(QLatin1Char('<'))) return {};
  return c;
}

TModuleTestSurroundings::TModuleTestSurroundings(const QString& folder, const QString& languageSources)
    : savedSettings_(qgetenv("HOLLENBY_SETTINGS")), hadSettings_(qEnvironmentVariableIsSet("HOLLENBY_SETTINGS")) {
  qputenv("HOLLENBY_SETTINGS", QDir(folder).filePath(QStringLiteral("settings.ini")).toLocal8Bit());
  SetLanguagesFolder(QDir(folder).filePath(QStringLiteral("languages")));
  QDir().mkpath(LanguagesFolder());
  // The database is closed when the constructor ends, after the tables are loaded into the new
  // folder.
  Database languages(LanguagesDbConfig(true), LanguagesFolder());
  LoadLanguageTables(languageSources, languages);
}

TModuleTestSurroundings::~TModuleTestSurroundings() {
  SetLanguagesFolder({});
  if (hadSettings_)
    qputenv("HOLLENBY_SETTINGS", savedSettings_);
  else
    qunsetenv("HOLLENBY_SETTINGS");
}

TPluginCallResult CallPluginGuarded(const QString& name, TLinkSection& link) {
  QTimer guard;
  guard.setSingleShot(true);
  // Single shot: only the modal widget active at 20 s is closed, once. The timer fires only inside
  // the event loops run during CallPlugin and dies when the call returns.
  QObject::connect(&guard, &QTimer::timeout, &guard, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  guard.start(20000);
  return CallPlugin(ProgramDir(), name, link);
}

TTestStations::~TTestStations() { KillAll(); }

QProcess* TTestStations::Start(const QString& program, const QStringList& args) {
  auto p = std::make_unique<QProcess>();
  p->setProgram(ProgramDir() + QLatin1Char('/') + program);
  p->setArguments(args);
  // start() does not wait for the program to run; callers wait through WaitForLine. The pointer
  // stays valid until KillAll or destruction.
  p->start();
  processes_.push_back(std::move(p));
  return processes_.back().get();
}

void TTestStations::KillAll() {
  for (auto& p : processes_) {
    p->kill();
    // Each process gets up to 5 s to end before its QProcess is freed by clear().
    p->waitForFinished(5000);
  }
  processes_.clear();
}

bool TTestStations::WaitForLine(QProcess* p, const QByteArray& word) {
  for (;;) {
    // Lines are trimmed, so "\r\n" endings match; lines read before `word` are dropped. The 30 s
    // limit is per wait, so a station that keeps printing other lines keeps this waiting.
    while (p->canReadLine())
      if (p->readLine().trimmed() == word) return true;
    if (!p->waitForReadyRead(30000)) return false;
  }
}

QStringList CutTexts(QWidget* window) {
  QStringList cut;
  const auto add = [&cut](const QWidget* w, const QString& text, int has, int needs) {
    cut << QStringLiteral("%1: %2 (%3 px of %4)").arg(w->objectName(), text).arg(has).arg(needs);
  };
  // A screen of 1024x768 less a title bar.
  constexpr int kWidth = 1024, kHeight = 768 - 32;
  // Both sizes are checked against 1024x736; a size hint of 1100x600 adds "window: 1100x600 does
  // not fit 1024x736".
  for (const QSize size : {window->sizeHint(), window->minimumSizeHint()})
    if (size.width() > kWidth || size.height() > kHeight)
      cut << QStringLiteral("window: %1x%2 does not fit %3x%4").arg(size.width()).arg(size.height()).arg(kWidth).arg(kHeight);
  // The title's need is capped at the screen width, so a title longer than 1024 px asks no more
  // than that.
  const int title = std::min(TitleWidth(window), kWidth);
  if (window->width() < title) add(window, window->windowTitle(), window->width(), title);
  for (QWidget* w : window->findChildren<QWidget*>()) {
    // isVisibleTo skips a component hidden by itself or by an ancestor below `window`, even when
    // the window itself is not shown.
    if (!w->isVisibleTo(window)) continue;
    if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().trimmed().isEmpty()) {
      if (label->wordWrap()) {
        // A wrapping label needs the height its text takes at its current width; one 20 px high
        // that needs 40 gives "(20 px of 40)".
        const int needs = label->heightForWidth(label->width());
        if (label->height() < needs) add(w, label->text(), label->height(), needs);
      } else if (label->width() < label->minimumSizeHint().width()) {
        add(w, label->text(), label->width(), label->minimumSizeHint().width());
      }
    } else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().trimmed().isEmpty()) {
      if (button->width() < button->sizeHint().width()) add(w, button->text(), button->width(), button->sizeHint().width());
    } else if (auto* group = qobject_cast<QGroupBox*>(w); group && !group->title().trimmed().isEmpty()) {
      if (group->width() < group->minimumSizeHint().width())
        add(w, group->title(), group->width(), group->minimumSizeHint().width());
    } else if (auto* tabs = qobject_cast<QTabBar*>(w); tabs && tabs->count() > 0) {
      if (tabs->width() < tabs->sizeHint().width()) {
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
        add(w, titles.join(QStringLiteral(" | ")), tabs->width(), tabs->sizeHint().width());
      }
    } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->count() > 0 && !combo->isEditable()) {
      if (combo->width() < combo->minimumSizeHint().width())
        add(w, combo->currentText(), combo->width(), combo->minimumSizeHint().width());
    }
  }
  return cut;
}
