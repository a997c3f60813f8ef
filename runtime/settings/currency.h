#pragma once
// Money and currencies: the Currency type, the table of the home currency
// and four foreign currencies, conversion between them and the rounding rule.

#include <QMetaType>
#include <QString>
#include <array>
#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>

class QObject;
struct TFormatSettings;

// An amount of money: a signed 64-bit count of 1/10000 units.
// +, - and multiplying by an integer are exact. Dividing by an integer,
// multiplying by a double or by another Currency round the result to the
// nearest 1/10000, ties to even. A result out of range, a division by zero or
// a factor that is not finite raises an Exception.
class Currency {
 public:
  static constexpr std::int64_t kScale = 10000;

  constexpr Currency() = default;
  static constexpr Currency FromCount(std::int64_t count) {
    Currency c;
    c.count_ = count;
    return c;
  }
  constexpr std::int64_t Count() const { return count_; }

  // The nearest 1/10000 (value × 10000 in extended precision, ties to even).
  static Currency FromDouble(double value);
  double ToDouble() const;

  // Plain decimal text: an optional sign, digits, optionally '.' and up to
  // four decimals ("-1234.5678"); spaces around it are allowed. Anything
  // else raises an Exception.
  static Currency Parse(const QString& text);
  // Plain decimal text without trailing zeros: "-1234.5", "12".
  QString ToString() const;

  Currency operator-() const;
  Currency& operator+=(Currency other);
  Currency& operator-=(Currency other);
  friend Currency operator+(Currency a, Currency b) { return a += b; }
  friend Currency operator-(Currency a, Currency b) { return a -= b; }

  template <std::integral I>
  friend Currency operator*(Currency a, I factor) {
    return a.MultipliedBy(static_cast<std::int64_t>(factor));
  }
  template <std::integral I>
  friend Currency operator*(I factor, Currency a) {
    return a.MultipliedBy(static_cast<std::int64_t>(factor));
  }
  template <std::integral I>
  friend Currency operator/(Currency a, I divisor) {
    return a.DividedBy(static_cast<std::int64_t>(divisor));
  }
  friend Currency operator*(Currency a, double factor) { return a.MultipliedBy(factor); }
  friend Currency operator*(double factor, Currency a) { return a.MultipliedBy(factor); }
  friend Currency operator*(Currency a, Currency b);

  friend constexpr auto operator<=>(Currency, Currency) = default;

 private:
  Currency MultipliedBy(std::int64_t factor) const;
  Currency DividedBy(std::int64_t divisor) const;
  Currency MultipliedBy(double factor) const;

  std::int64_t count_ = 0;
};

// Money travels in a QVariant as a Currency (QVariant::fromValue), so that
// whoever reads it (reports, fields) keeps the exact count.
Q_DECLARE_METATYPE(Currency)

// The amount as shown with the given settings: CurrencyDecimals decimals
// (halves away from zero), thousands grouped, the currency string placed by
// CurrencyFormat, negative amounts by NegCurrFormat.
// "$1,234.50"; negative format 0 "($1,234.50)"; format 1 "1,234.50$";
// negative format 4 "(1,234.50$)".
QString FormatCurrency(Currency value, const TFormatSettings& settings);
// The same with the process-wide FormatSettings().
QString FormatCurrency(Currency value);

// [0] the home currency, [1..4] the company's currencies 1 to 4.
extern std::array<QString, 5> CurrencySymbols;
// The CurrAlign value read by InitCurrencies.
extern QString CurrencyAlign;
// The value of one unit of each currency in home currency; [0] is 1.0.
// Kept as stored (double), and taken in conversions as the decimal it was
// written as (the shortest text that reads back as the double: 0.7, 1.3333).
extern std::array<double, 5> ExchangeRates;

// ExchangeRates[0..4] := the arguments (callers pass 1.0 and the company's
// rates of currencies 1 to 4).
void SetRates(double rate0, double rate1, double rate2, double rate3, double rate4);

// Reads CurrSmbl and CurrAlign of section "Settings" (created when missing)
// into the currency string, CurrencySymbols[0] and CurrencyAlign, sets the
// currency formats from CurrencyAlign, and takes the four company symbols.
void InitCurrencies(const QString& symbol1, const QString& symbol2, const QString& symbol3, const QString& symbol4);

// The currency of displayed amounts: -1 none (empty currency string, symbol
// after), else CurrencySymbols[index] on the CurrencyAlign side. Any other
// index raises an Exception and changes nothing.
void SelectCurrency(int index);

// The mask of an amount in a report printed in currency `newSymbol`, built
// from the item's design mask (its currency written as "$"). The design
// symbol "$" counts as a currency symbol besides the five of `symbols`; the
// currency text a mask carries is the longest such symbol it begins (or
// ends) with, else its first character:
//  a. format 0 and the mask begins with the first character of a symbol, or
//     with a space: newSymbol + the mask without its leading currency text;
//  b. format 1 and its first character, as a one-character text, is a
//     symbol, or is a space: the mask without that character + newSymbol;
//  c. otherwise, a mask that begins with "#" and ends with a symbol or a
//     space: the mask without that ending + newSymbol;
//  d. any other mask is returned as it is, and so is a mask without a digit
//     placeholder ('0' or '#'), which is not an amount's (a date picture).
// "$#,##0.00" with "€" and format 1 gives "#,##0.00€".
QString ReportCurrencyMask(const QString& designMask, int currencyFormat, const QString& newSymbol,
                           const std::array<QString, 5>& symbols);

// A report printed in another currency: the currency string becomes
// CurrencySymbols[selection - 1], or a single space for selection 0, and the
// amount masks of the report's items (the report and its descendants) are
// rebuilt from their design masks with ReportCurrencyMask. An item without
// a design mask, or whose mask fails, is skipped. A selection outside 0..5
// raises an Exception and changes nothing.
void SetReportCurrency(QObject* report, int selection);

// Rounds to cents, halves away from zero: 1.0050 gives 1.01, -2.3450 -2.35.
Currency RoundCents(Currency value);
// Rounds to cents, halves away from zero, the decimal value that x stands
// for (the shortest decimal text that reads back as x): 1.005 gives 1.01,
// -0.005 gives -0.01, 0.004999 gives 0.00. A value out of range or not
// finite raises an Exception.
Currency RoundCents(double x);

// Converts an amount of currency `source` (0..4): `target` 0 gives amount ×
// ExchangeRates[source], target k (1..5) amount × ExchangeRates[source] /
// ExchangeRates[k - 1], computed exactly on the decimal rates and rounded
// once, to cents, halves away from zero (1,000,000.00 at 0.7 gives
// 700,000.00). A zero target rate, an index out of range or a result out of
// range gives 0.
Currency ConvertAmount(int target, int source, Currency amount);
// The same rounded once to 1/10000, ties to even, instead of to cents.
Currency ConvertAmountNoRound(int target, int source, Currency amount);

// An amount typed into an entry screen's cell, as it will post: rounded to
// cents, halves away from zero ("12.345" is 12.35). Empty text is 0; a
// trailing minus moves to the front. `language` 2 (French) reads ',' as the
// decimal separator ('.' too when the text has no ',') and a space or a
// no-break space between groups of three digits ("1 234,56"); any other
// language reads '.' and ',' between groups of three ("1,234.56"). Other
// text raises an Exception.
Currency ParseTypedAmount(const QString& text, int language);

// The rule of the currency field for typed text. Spaces around the text are
// ignored; a trailing minus moves to the front ("12.50-" is -12.50); the
// number takes '.' or the current decimal separator and an optional
// exponent. Empty text gives no value (the field is cleared); text that is
// not a number raises an Exception "'<text>' is not a valid floating point
// value".
std::optional<double> ParseCurrencyFieldText(const QString& text);
