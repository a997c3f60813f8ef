#pragma once
// Regional settings: the date picture, the home currency symbol and its side,
// applied to the process-wide format settings, and the masks built from them.

#include <QObject>
#include <QString>
#include <QWidget>

// The process-wide format settings that amounts and dates are shown with.
struct TFormatSettings {
  QString ShortDateFormat = QStringLiteral("DD/MM/YYYY");
  QString CurrencyString = QStringLiteral("$");
  int CurrencyFormat = 0;     // 0 symbol before, no space; 1 symbol after, no space
  int NegCurrFormat = 0;      // 0 "($1.00)"; 4 "(1.00$)"
  QChar DecimalSeparator = QLatin1Char('.');
  QChar ThousandSeparator = QLatin1Char(',');
  int CurrencyDecimals = 2;
};

TFormatSettings& FormatSettings();

// Reads DateFmt, CurrSmbl and CurrAlign of section "Settings" and applies them.
void InitRegionalSettings();

// The edit mask for a date picture: "DD/MM/YYYY" gives "!99/99/9999;1; ".
void DateMask(const QString& dateFormat, QString& mask);
QString DateMask(const QString& dateFormat);

// Date fields owned by owner get the date mask and the display format.
void SetDateFieldMasks(QObject* owner, const QString& dateFormat);

// Masked edits of the form that carry one of the standard date masks get the
// mask of dateFormat; other masked edits keep theirs.
void SetMaskEditDateMasks(QWidget* form, const QString& dateFormat);

// Amount masks of the report's items that begin with "$" get the current
// currency string on the current side.
void SetQRCurrencyMasks(QObject* report);
