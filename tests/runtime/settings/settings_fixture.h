#pragma once
// A fixture that points the machine settings store at a file of a throwaway
// folder, and puts the environment, the format settings and the currency
// globals back as they were afterwards.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <array>

#include "runtime/settings/regional.h"

class MachineSettingsTest : public ::testing::Test {
 protected:
  MachineSettingsTest();
  ~MachineSettingsTest() override;

  QString Path() const { return path_; }
  // Replaces the settings file with text (UTF-8).
  void WriteFile(const QString& text) const;
  QString ReadFile() const;

  QTemporaryDir dir_;

 private:
  QString path_;
  bool hadVariable_;
  QByteArray savedVariable_;
  TFormatSettings savedFormat_;
  std::array<QString, 5> savedSymbols_;
  QString savedAlign_;
  std::array<double, 5> savedRates_;
};
