/*
 * Points HOLLENBY_SETTINGS at settings.ini in the fixture's temporary folder for one test. It
 * first saves the variable and whether it was set, along with the format settings and the currency
 * globals. The destructor restores each, unsetting the variable if it had been unset. WriteFile
 * and ReadFile work on that file.
 */
#include "tests/runtime/settings/settings_fixture.h"

#include <QFile>

#include "runtime/settings/currency.h"

MachineSettingsTest::MachineSettingsTest()
    : path_(dir_.filePath(QStringLiteral("settings.ini"))),
      hadVariable_(qEnvironmentVariableIsSet("HOLLENBY_SETTINGS")),
      savedVariable_(qgetenv("HOLLENBY_SETTINGS")),
      savedFormat_(FormatSettings()),
      savedSymbols_(CurrencySymbols),
      savedAlign_(CurrencyAlign),
      savedRates_(ExchangeRates) {
  qputenv("HOLLENBY_SETTINGS", path_.toUtf8());
}

MachineSettingsTest::~MachineSettingsTest() {
  if (hadVariable_)
    qputenv("HOLLENBY_SETTINGS", savedVariable_);
  else
    qunsetenv("HOLLENBY_SETTINGS");
  FormatSettings() = savedFormat_;
  CurrencySymbols = savedSymbols_;
  CurrencyAlign = savedAlign_;
  ExchangeRates = savedRates_;
}

void MachineSettingsTest::WriteFile(const QString& text) const {
  QFile f(path_);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text.toUtf8());
}

QString MachineSettingsTest::ReadFile() const {
  QFile f(path_);
  // A missing file reads as an empty string.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}
