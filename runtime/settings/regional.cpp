#include "runtime/settings/regional.h"

TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

void InitRegionalSettings() {}
void DateMask(const QString& dateFormat, QString& mask) { mask = DateMask(dateFormat); }
QString DateMask(const QString&) { return {}; }
void SetDateFieldMasks(QObject*, const QString&) {}
void SetMaskEditDateMasks(QWidget*, const QString&) {}
void SetQRCurrencyMasks(QObject*) {}
