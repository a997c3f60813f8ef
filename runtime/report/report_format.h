#pragma once
// Display masks of report items, in the suite's format-float notation:
// "$#,##0.00", "#,##0.00", "0.00", with up to three ';' sections (positive,
// negative, zero). '0' is a digit always shown, '#' a digit shown when
// significant, the first '.' the decimal point, a ',' in the integer part
// turns on thousands grouping; text in single or double quotes and any other
// character is printed as it stands. The separators printed for '.' and ','
// are parameters.

#include <QChar>
#include <QDate>
#include <QString>
#include <QVariant>
#include <cstdint>

// A value exactly as decimal digits: sign, integer digits, fraction digits.
struct TDecimalText {
  bool negative = false;
  QString integer;   // no sign; may be empty for 0
  QString fraction;  // digits after the point
};

// Decimal digits of a double, to 15 significant digits (what the user typed
// or the database stored, without binary noise).
TDecimalText DecimalFromDouble(double value);
// Decimal digits of a fixed-point count: units / 10^scale, exactly.
TDecimalText DecimalFromUnits(std::int64_t units, int scale);

// Formats a value with a mask. Rounding to the mask's decimals is half away
// from zero on the decimal digits (2.345 -> 2.35). A value that rounds to
// zero is shown as zero (third section when there is one), never as "-0.00".
// With one section, or an empty negative section, a negative value gets a
// '-' in front of the whole text. An empty mask gives the plain number.
QString FormatFloatMask(const QString& mask, const TDecimalText& value,
                        QChar decimalSeparator = QLatin1Char('.'),
                        QChar thousandSeparator = QLatin1Char(','));
QString FormatFloatMask(const QString& mask, double value,
                        QChar decimalSeparator = QLatin1Char('.'),
                        QChar thousandSeparator = QLatin1Char(','));

// A date shown with a date picture ("DD/MM/YYYY", "yyyy-mm-dd": D, M and Y in
// either case; other characters as they stand).
QString FormatDatePicture(const QDate& date, const QString& picture);

// Money and other amounts as a count of 1/10000, the precision of the suite's
// amounts: a Currency gives its count exactly; numbers and numeric text
// convert (rounded half away from zero); anything else, or a value out of
// range, gives false.
bool AmountUnits(const QVariant& value, std::int64_t* units);
inline constexpr int kAmountScale = 4;
