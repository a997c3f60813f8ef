#include "runtime/settings/currency.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "runtime/settings/exception.h"
#include "runtime/settings/regional.h"
#include "runtime/settings/settings_store.h"

// Types that travel in a QVariant or a queued signal are registered by the
// runtime when it is loaded: a plug-in that registered one first would leave
// Qt's type registry pointing into its code once it is unloaded.
namespace {
void RegisterCurrencyType() { qRegisterMetaType<Currency>(); }
}  // namespace
Q_CONSTRUCTOR_FUNCTION(RegisterCurrencyType)

std::array<QString, 5> CurrencySymbols;
QString CurrencyAlign;
std::array<double, 5> ExchangeRates{};

namespace {

__extension__ typedef __int128 TWide;

constexpr std::int64_t kMaxCount = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinCount = std::numeric_limits<std::int64_t>::min();

Exception OutOfRange() { return Exception(QStringLiteral("The amount is out of the range of a currency value.")); }

std::optional<std::int64_t> Narrow(TWide value) {
  if (value > kMaxCount || value < kMinCount) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::int64_t NarrowOrThrow(TWide value) {
  const auto narrowed = Narrow(value);
  if (!narrowed) throw OutOfRange();
  return *narrowed;
}

TWide Abs(TWide v) { return v < 0 ? -v : v; }

// n / d rounded to the nearest integer, ties to even (d != 0).
TWide DivideHalfEven(TWide n, TWide d) {
  if (d < 0) {
    n = -n;
    d = -d;
  }
  TWide q = n / d;
  const TWide r = Abs(n % d);
  const TWide sign = n < 0 ? -1 : 1;
  if (r > d - r || (r == d - r && q % 2 != 0)) q += sign;
  return q;
}

// n / d rounded to the nearest integer, halves away from zero (d > 0).
TWide DivideHalfAway(TWide n, TWide d) {
  TWide q = n / d;
  const TWide r = Abs(n % d);
  if (r >= d - r) q += n < 0 ? -1 : 1;
  return q;
}

// A count computed in extended precision, rounded to an integer ties to even
// (the processor's default mode); nothing when not finite or out of range.
std::optional<std::int64_t> CountOf(long double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const long double rounded = std::nearbyint(value);
  // 2^63 is exact in long double; every value below it fits.
  constexpr long double kLimit = 9223372036854775808.0L;
  if (rounded >= kLimit || rounded < -kLimit) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

// The shortest decimal text that reads back as x: its digits, the first of
// them in the place of 10^exponent; nothing when x is not finite.
struct TShortestDecimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

std::optional<TShortestDecimal> ShortestDecimal(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
  if (ec != std::errc()) return std::nullopt;
  // buffer holds [-]d[.ddd]e(+|-)xx: x = d.ddd × 10^exponent.
  TShortestDecimal d;
  const char* p = buffer;
  d.negative = *p == '-';
  if (d.negative) ++p;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') d.digits += *p;
  if (p < end) std::from_chars(p + (p[1] == '+' ? 2 : 1), end, d.exponent);
  return d;
}

// The cents of x, halves away from zero, on the shortest decimal text that
// reads back as x; nothing when not finite or out of range.
std::optional<std::int64_t> CentsOf(double x) {
  const auto decimal = ShortestDecimal(x);
  if (!decimal) return std::nullopt;
  const std::string& digits = decimal->digits;
  const bool negative = decimal->negative;
  const int exponent = decimal->exponent;

  // Digits of x × 100 before the decimal point.
  const int whole = exponent + 3;
  constexpr std::int64_t kMaxCents = kMaxCount / Currency::kScale * 100;
  std::int64_t cents = 0;
  for (int i = 0; i < whole; ++i) {
    const int digit = i < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(i)] - '0' : 0;
    if (cents > (kMaxCents - digit) / 10) return std::nullopt;
    cents = cents * 10 + digit;
  }
  // The first digit dropped decides: the decimal is exact, so 5 is a half or more.
  if (whole >= 0 && whole < static_cast<int>(digits.size()) && digits[static_cast<size_t>(whole)] >= '5') ++cents;
  if (cents > kMaxCents) return std::nullopt;
  return (negative ? -cents : cents) * (Currency::kScale / 100);
}

// A count rounded to whole cents, halves away from zero. It stays in range:
// the largest count ends in ...5807 and the smallest in ...5808.
std::int64_t CentsOfCount(std::int64_t count) {
  constexpr TWide kCent = Currency::kScale / 100;
  return static_cast<std::int64_t>(DivideHalfAway(count, kCent) * kCent);
}

const QString& SymbolOrThrow(int index) {
  if (index < 0 || index >= static_cast<int>(CurrencySymbols.size()))
    throw Exception(QStringLiteral("There is no currency number %1.").arg(index));
  return CurrencySymbols[static_cast<size_t>(index)];
}

// A rate as the decimal it was written as: the shortest decimal text that
// reads back as the stored double (0.7, not 0.69999999999999996), as the
// exact fraction num / den (den > 0). Nothing for a rate that is not finite
// or does not fit.
struct TDecimalRate {
  TWide num = 0;
  TWide den = 1;
};

std::optional<TDecimalRate> DecimalRate(double rate) {
  const auto decimal = ShortestDecimal(rate);
  if (!decimal) return std::nullopt;
  TWide digits = 0;
  for (const char c : decimal->digits) digits = digits * 10 + (c - '0');
  const int count = static_cast<int>(decimal->digits.size());
  const int exponent = decimal->exponent;
  const bool negative = decimal->negative;
  // rate = digits × 10^(exponent - count + 1); at most 17 digits.
  int power = exponent - count + 1;
  TDecimalRate r;
  r.num = negative ? -digits : digits;
  constexpr int kMaxPower = 20;
  if (power > kMaxPower || power < -kMaxPower) return std::nullopt;
  for (; power > 0; --power) r.num *= 10;
  for (; power < 0; ++power) r.den *= 10;
  return r;
}

// The rate of currency `index` (0..4) as a decimal; nothing out of range.
std::optional<TDecimalRate> RateOf(int index) {
  if (index < 0 || index >= static_cast<int>(ExchangeRates.size())) return std::nullopt;
  return DecimalRate(ExchangeRates[static_cast<size_t>(index)]);
}

// a × b × c, nothing when it overflows.
std::optional<TWide> Product(TWide a, TWide b, TWide c = 1) {
  TWide ab = 0, abc = 0;
  if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc)) return std::nullopt;
  return abc;
}

enum class TRounding { HalfAway, HalfEven };

// n / d rounded once (d != 0).
TWide Divide(TWide n, TWide d, TRounding rounding) {
  if (d < 0) {
    n = -n;
    d = -d;
  }
  return rounding == TRounding::HalfAway ? DivideHalfAway(n, d) : DivideHalfEven(n, d);
}

// amount × rate[source] (target 0), or amount × rate[source] / rate[k - 1]
// (target k, 1..5), in units of `unit` counts (1: 1/10000, 100: cents),
// computed on the exact decimal rates and rounded once. Nothing for a zero
// target rate, an index out of range or a result out of range.
std::optional<std::int64_t> Convert(int target, int source, Currency amount, TWide unit, TRounding rounding) {
  const auto from = RateOf(source);
  if (!from || target < 0) return std::nullopt;
  TDecimalRate to{1, 1};  // target 0: the home currency, rate 1
  if (target > 0) {
    const auto rate = RateOf(target - 1);
    if (!rate || rate->num == 0) return std::nullopt;
    to = *rate;
  }
  // count × from.num / from.den / (to.num / to.den) / unit
  const auto n = Product(amount.Count(), from->num, to.den);
  const auto d = Product(from->den, to.num, unit);
  if (n && d) {
    const TWide units = Divide(*n, *d, rounding);
    if (!Narrow(units)) return std::nullopt;
    return Narrow(units * unit);
  }
  // Too many digits for exact arithmetic: extended precision, still rounded once.
  const long double value = static_cast<long double>(amount.Count()) * static_cast<long double>(from->num) /
                            static_cast<long double>(from->den) * static_cast<long double>(to.den) /
                            static_cast<long double>(to.num) / static_cast<long double>(unit);
  if (!std::isfinite(value)) return std::nullopt;
  const long double rounded = rounding == TRounding::HalfAway ? std::round(value) : std::nearbyint(value);
  const auto units = CountOf(rounded);
  if (!units) return std::nullopt;
  return Narrow(TWide(*units) * unit);
}

}  // namespace

// ---- Currency

Currency Currency::FromDouble(double value) {
  const auto count = CountOf(static_cast<long double>(value) * kScale);
  if (!count) throw OutOfRange();
  return FromCount(*count);
}

double Currency::ToDouble() const { return static_cast<double>(count_) / kScale; }

Currency Currency::Parse(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
  const QString trimmed = text.trimmed();
  const QRegularExpressionMatch m = pattern.match(trimmed);
  const QString whole = m.captured(2);
  QString fraction = m.captured(3);
  while (fraction.size() > 4 && fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
  if (!m.hasMatch() || (whole.isEmpty() && fraction.isEmpty()) || fraction.size() > 4)
    throw Exception(QStringLiteral("'%1' is not a valid amount.").arg(text));
  TWide count = 0;
  for (const QChar c : whole + fraction.leftJustified(4, QLatin1Char('0'))) {
    count = count * 10 + (c.unicode() - '0');
    if (count > TWide(kMaxCount) + 1) throw OutOfRange();
  }
  return FromCount(NarrowOrThrow(m.captured(1) == QLatin1String("-") ? -count : count));
}

QString Currency::ToString() const {
  const TWide magnitude = Abs(count_);
  QString text = QString::number(static_cast<unsigned long long>(magnitude / kScale));
  QString fraction = QString::number(static_cast<int>(magnitude % kScale)).rightJustified(4, QLatin1Char('0'));
  while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
  if (!fraction.isEmpty()) text += QLatin1Char('.') + fraction;
  return count_ < 0 ? QLatin1Char('-') + text : text;
}

Currency Currency::operator-() const { return FromCount(NarrowOrThrow(-TWide(count_))); }

Currency& Currency::operator+=(Currency other) {
  count_ = NarrowOrThrow(TWide(count_) + other.count_);
  return *this;
}

Currency& Currency::operator-=(Currency other) {
  count_ = NarrowOrThrow(TWide(count_) - other.count_);
  return *this;
}

Currency Currency::MultipliedBy(std::int64_t factor) const { return FromCount(NarrowOrThrow(TWide(count_) * factor)); }

Currency Currency::DividedBy(std::int64_t divisor) const {
  if (divisor == 0) throw Exception(QStringLiteral("Division of an amount by zero."));
  return FromCount(NarrowOrThrow(DivideHalfEven(count_, divisor)));
}

Currency Currency::MultipliedBy(double factor) const {
  const auto count = CountOf(static_cast<long double>(count_) * factor);
  if (!count) throw OutOfRange();
  return FromCount(*count);
}

Currency operator*(Currency a, Currency b) {
  return Currency::FromCount(NarrowOrThrow(DivideHalfEven(TWide(a.Count()) * b.Count(), Currency::kScale)));
}

// ---- Display

QString FormatCurrency(Currency value, const TFormatSettings& settings) {
  // Positive and negative patterns of the currency formats: '$' stands for
  // the currency string, '1' for the amount.
  static const char* const kPositive[] = {"$1", "1$", "$ 1", "1 $"};
  static const char* const kNegative[] = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)", "-1$",  "1-$",   "1$-",
                                          "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
  const int decimals = std::clamp(settings.CurrencyDecimals, 0, 4);
  TWide unit = 1;
  for (int i = decimals; i < 4; ++i) unit *= 10;
  const TWide rounded = DivideHalfAway(value.Count(), unit);

  QString digits =
      QString::number(static_cast<unsigned long long>(Abs(rounded))).rightJustified(decimals + 1, QLatin1Char('0'));
  QString amount = digits.left(digits.size() - decimals);
  for (qsizetype at = amount.size() - 3; at > 0; at -= 3) amount.insert(at, settings.ThousandSeparator);
  if (decimals > 0) amount += settings.DecimalSeparator + digits.right(decimals);
  for (int i = 4; i < settings.CurrencyDecimals; ++i) amount += QLatin1Char('0');

  const bool negative = rounded < 0;
  const int format = negative ? settings.NegCurrFormat : settings.CurrencyFormat;
  const int patterns = negative ? 16 : 4;
  const char* pattern = (negative ? kNegative : kPositive)[format >= 0 && format < patterns ? format : 0];
  QString text;
  for (const char* c = pattern; *c; ++c) {
    if (*c == '$')
      text += settings.CurrencyString;
    else if (*c == '1')
      text += amount;
    else
      text += QLatin1Char(*c);
  }
  return text;
}

QString FormatCurrency(Currency value) { return FormatCurrency(value, FormatSettings()); }

// ---- Currencies

void SetRates(double rate0, double rate1, double rate2, double rate3, double rate4) {
  ExchangeRates = {rate0, rate1, rate2, rate3, rate4};
}

void InitCurrencies(const QString& symbol1, const QString& symbol2, const QString& symbol3, const QString& symbol4) {
  const TSettingsStore& store = RegionalSettingsStore();
  const QString home = store.ReadString(kRegionalSection, QStringLiteral("CurrSmbl"), QStringLiteral("$"));
  const QString align = store.ReadString(kRegionalSection, QStringLiteral("CurrAlign"), QStringLiteral("L"));
  TFormatSettings& fs = FormatSettings();
  fs.CurrencyString = home;
  CurrencyAlign = align;
  SetCurrencySide(fs, SymbolBeforeAmount(align));
  CurrencySymbols = {home, symbol1, symbol2, symbol3, symbol4};
}

namespace {

// The longest of the currency symbols (and the design symbol "$") that
// `mask` begins with (atEnd: ends with); empty when none.
QString CurrencyTextAt(const QString& mask, const std::array<QString, 5>& symbols, bool atEnd) {
  QString found;
  auto consider = [&](const QString& symbol) {
    if (symbol.isEmpty() || symbol.size() <= found.size()) return;
    if (atEnd ? mask.endsWith(symbol) : mask.startsWith(symbol)) found = symbol;
  };
  consider(QStringLiteral("$"));
  for (const QString& symbol : symbols) consider(symbol);
  return found;
}

bool BeginsWithSymbolCharacter(const QString& mask, const std::array<QString, 5>& symbols) {
  if (mask.front() == QLatin1Char('$')) return true;
  return std::any_of(symbols.begin(), symbols.end(),
                     [&mask](const QString& s) { return !s.isEmpty() && s.front() == mask.front(); });
}

bool IsOneCharacterSymbol(QChar c, const std::array<QString, 5>& symbols) {
  if (c == QLatin1Char('$')) return true;
  return std::any_of(symbols.begin(), symbols.end(),
                     [c](const QString& s) { return s.size() == 1 && s.front() == c; });
}

}  // namespace

QString ReportCurrencyMask(const QString& designMask, int currencyFormat, const QString& newSymbol,
                           const std::array<QString, 5>& symbols) {
  const QString& m = designMask;
  if (!m.contains(QLatin1Char('0')) && !m.contains(QLatin1Char('#'))) return m;
  const QChar space = QLatin1Char(' ');
  if (currencyFormat == 0 && (m.front() == space || BeginsWithSymbolCharacter(m, symbols))) {
    const QString leading = CurrencyTextAt(m, symbols, false);
    return newSymbol + m.mid(leading.isEmpty() ? 1 : leading.size());
  }
  if (currencyFormat == 1 && (m.front() == space || IsOneCharacterSymbol(m.front(), symbols)))
    return m.mid(1) + newSymbol;
  if (m.front() == QLatin1Char('#')) {
    const QString trailing = m.back() == space ? QString(space) : CurrencyTextAt(m, symbols, true);
    if (!trailing.isEmpty()) return m.left(m.size() - trailing.size()) + newSymbol;
  }
  return m;
}

void SetReportCurrency(QObject* report, int selection) {
  if (selection < 0 || selection > static_cast<int>(CurrencySymbols.size()))
    throw Exception(QStringLiteral("There is no currency choice %1.").arg(selection));
  TFormatSettings& fs = FormatSettings();
  fs.CurrencyString = selection == 0 ? QStringLiteral(" ") : SymbolOrThrow(selection - 1);
  const int format = fs.CurrencyFormat;
  const QString symbol = fs.CurrencyString;
  const std::array<QString, 5> symbols = CurrencySymbols;
  RebuildCurrencyMasks(report, [&](const QString& design) {
    return ReportCurrencyMask(design, format, symbol, symbols);
  });
}

void SelectCurrency(int index) {
  TFormatSettings& fs = FormatSettings();
  if (index == -1) {
    fs.CurrencyString.clear();
    SetCurrencySide(fs, false);
    return;
  }
  fs.CurrencyString = SymbolOrThrow(index);
  SetCurrencySide(fs, SymbolBeforeAmount(CurrencyAlign));
}

// ---- Rounding and conversion

Currency RoundCents(Currency value) { return Currency::FromCount(CentsOfCount(value.Count())); }

Currency RoundCents(double x) {
  const auto count = CentsOf(x);
  if (!count) throw OutOfRange();
  return Currency::FromCount(*count);
}

Currency ConvertAmount(int target, int source, Currency amount) {
  const auto count = Convert(target, source, amount, Currency::kScale / 100, TRounding::HalfAway);
  return count ? Currency::FromCount(*count) : Currency{};
}

Currency ConvertAmountNoRound(int target, int source, Currency amount) {
  const auto count = Convert(target, source, amount, 1, TRounding::HalfEven);
  return count ? Currency::FromCount(*count) : Currency{};
}

// ---- The currency field's text

Currency ParseTypedAmount(const QString& typed, int language) {
  QString text = typed.trimmed();
  if (text.isEmpty()) return Currency();
  const bool french = language == 2;
  const QChar decimal = french && text.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char('.');
  // Thousands: ',' in English; a space, a no-break or a narrow no-break space in French.
  const QString groups = french ? QStringLiteral("[ \\x{00A0}\\x{202F}]") : QStringLiteral(",");
  const QRegularExpression pattern(QStringLiteral("^([+-]?)(\\d{1,3}(?:%1\\d{3})+|\\d*)(?:%2(\\d*))?(-?)$")
                                       .arg(groups, QRegularExpression::escape(decimal)));
  const QRegularExpressionMatch m = pattern.match(text);
  QString whole = m.captured(2);
  const QString fraction = m.captured(3);
  const bool twoSigns = !m.captured(1).isEmpty() && !m.captured(4).isEmpty();
  if (!m.hasMatch() || twoSigns || (whole.isEmpty() && fraction.isEmpty()))
    throw Exception(QStringLiteral("'%1' is not a valid amount.").arg(typed));
  whole.remove(QRegularExpression(groups));
  // The third decimal decides the rounding of a half cent away from zero.
  const bool negative = m.captured(1) == QLatin1String("-") || !m.captured(4).isEmpty();
  const Currency amount = Currency::Parse(whole + QLatin1Char('.') + fraction.left(3));
  return RoundCents(negative ? Currency() - amount : amount);
}

std::optional<double> ParseCurrencyFieldText(const QString& text) {
  QString number = text.trimmed();
  if (number.isEmpty()) return std::nullopt;
  if (number.endsWith(QLatin1Char('-'))) number = QLatin1Char('-') + number.chopped(1);
  const QChar separator = FormatSettings().DecimalSeparator;
  if (separator != QLatin1Char('.')) number.replace(separator, QLatin1Char('.'));
  static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  bool ok = pattern.match(number).hasMatch();
  const double value = ok ? number.toDouble(&ok) : 0.0;
  if (!ok || !std::isfinite(value))
    throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text));
  return value;
}
