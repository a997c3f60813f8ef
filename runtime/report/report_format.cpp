/*
 * Turns numbers, dates and amounts into report text. Numbers are first made into TDecimalText
 * digit strings, from a double, a fixed-point count or numeric text, so that rounding works on
 * decimal digits. FormatFloatMask then splits a mask into sections and parses each into tokens,
 * cached per thread. It picks a section by the value's sign and by whether the rounded value is
 * zero, and lays the digits into that section's placeholders. Dates become a Qt date format
 * string, and AmountUnits turns variants into counts of 1/10000.
 */
#include "runtime/report/report_format.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "runtime/settings/currency.h"
#include "runtime/settings/detached.h"

namespace {

// An all-zero string gives "", which callers read as an integer part of 0.
QString StripLeadingZeros(const QString& digits) {
  int i = 0;
  while (i < digits.size() && digits[i] == QLatin1Char('0')) ++i;
  return digits.mid(i);
}

// Adds one unit in the last place of a digit string; returns the carry.
bool IncrementDigits(QString& digits) {
  // Each '9' becomes '0' and the carry moves left; the first other digit is raised by one and ends
  // the carry. "99" becomes "00" and returns true, and an empty string returns true at once.
  for (int i = digits.size() - 1; i >= 0; --i) {
    if (digits[i] == QLatin1Char('9')) {
      digits[i] = QLatin1Char('0');
    } else {
      digits[i] = QChar(digits[i].unicode() + 1);
      return false;
    }
  }
  return true;
}

// Rounds to `decimals` fraction digits, half away from zero.
TDecimalText RoundDecimal(TDecimalText v, int decimals) {
  // Only the first dropped digit decides: at 2 decimals "345" becomes "35", but "3449" becomes
  // "34" because '4' < '5'.
  if (v.fraction.size() > decimals) {
    const bool up = v.fraction[decimals] >= QLatin1Char('5');
    v.fraction.truncate(decimals);
    // A carry out of the fraction goes into the integer, and a carry out of the integer adds a
    // leading '1': 9.996 at 2 decimals gives integer "10" and fraction "00".
    if (up && IncrementDigits(v.fraction)) {
      if (IncrementDigits(v.integer)) v.integer.prepend(QLatin1Char('1'));
      if (v.integer.isEmpty()) v.integer = QStringLiteral("1");
    }
  }
  while (v.fraction.size() < decimals) v.fraction.append(QLatin1Char('0'));
  v.integer = StripLeadingZeros(v.integer);
  return v;
}

bool IsZero(const TDecimalText& v) {
  for (QChar c : v.integer)
    if (c != QLatin1Char('0')) return false;
  for (QChar c : v.fraction)
    if (c != QLatin1Char('0')) return false;
  return true;
}

// One token of a mask section.
struct TToken {
  enum Kind { Literal, IntDigit, Point, FracDigit } kind;
  QChar placeholder;  // '0' or '#'
  QString text;       // literal text
};

// A ',' anywhere before the point sets grouping. fracDigits counts FracDigit tokens and is the
// number of decimals the value is rounded to. hasDigits is false for a section that holds only
// literals.
struct TSection {
  std::vector<TToken> tokens;
  bool grouping = false;
  int fracDigits = 0;
  bool hasDigits = false;
};

// Splits at ';' outside quotes only. Quote characters stay in the section text for ParseSection.
// The last section is appended after the loop, so the list has at least one entry.
QStringList SplitSections(const QString& mask) {
  QStringList sections;
  QString current;
  QChar quote;
  for (QChar c : mask) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      quote = c;
    } else if (c == QLatin1Char(';')) {
      sections.append(current);
      current.clear();
      continue;
    }
    current.append(c);
  }
  sections.append(current);
  return sections;
}

TSection ParseSection(const QString& text) {
  TSection s;
  bool afterPoint = false;
  auto literal = [&s](const QString& t) {
    if (!s.tokens.empty() && s.tokens.back().kind == TToken::Literal)
      s.tokens.back().text += t;
    else
      s.tokens.push_back({TToken::Literal, QChar(), t});
  };
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A quoted run becomes literal text without its quotes, and an unclosed quote runs to the end
    // of the section.
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      const int end = text.indexOf(c, i + 1);
      const int stop = end < 0 ? text.size() : end;
      literal(text.mid(i + 1, stop - i - 1));
      i = stop;
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      s.hasDigits = true;
      if (afterPoint) {
        s.tokens.push_back({TToken::FracDigit, c, {}});
        ++s.fracDigits;
      } else {
        s.tokens.push_back({TToken::IntDigit, c, {}});
      }
    } else if (c == QLatin1Char('.') && !afterPoint) {
      afterPoint = true;
      s.tokens.push_back({TToken::Point, QChar(), {}});
    } else if (c == QLatin1Char(',') && !afterPoint) {
      s.grouping = true;
    } else {
      literal(QString(c));
    }
  }
  return s;
}

// A mask's sections: positive; negative and zero where the mask has them.
struct TMask {
  TSection positive, negative, zero;
  bool hasNegative = false;
  bool hasZero = false;
};

TMask ParseMask(const QString& mask) {
  const QStringList sections = SplitSections(mask);
  TMask m;
  m.positive = ParseSection(sections[0]);
  // An empty section counts as absent: with "0.00;;'none'", negatives print with a '-' in front of
  // the positive section.
  m.hasNegative = sections.size() > 1 && !sections[1].isEmpty();
  m.hasZero = sections.size() > 2 && !sections[2].isEmpty();
  if (m.hasNegative) m.negative = ParseSection(sections[1]);
  if (m.hasZero) m.zero = ParseSection(sections[2]);
  return m;
}

// Lists and reports format many values with the same few masks: each mask
// is parsed once per thread. The masks are the program's own (a handful),
// and the cache starts over should it ever hold more than kMaxMasks.
const TMask& ParsedMask(const QString& mask) {
  constexpr int kMaxMasks = 256;
  thread_local QHash<QString, TMask> masks;
  auto it = masks.constFind(mask);
  if (it != masks.constEnd()) return *it;
  // When the cache is full, every entry is dropped and masks are parsed again as they are next
  // used.
  if (masks.size() >= kMaxMasks) masks.clear();
  // The mask may be a plug-in's literal, and the parsed parts share its
  // text: both are made from a copy that outlives the plug-in.
  const QString owned = DetachedString(mask);
  return *masks.insert(owned, ParseMask(owned));
}

QString FormatSection(const TSection& s, const TDecimalText& v, QChar decimalSeparator,
                      QChar thousandSeparator) {
  // A section with no '0' or '#' prints only its literals, so a zero section "'nil'" prints "nil".
  if (!s.hasDigits) {
    QString out;
    for (const TToken& t : s.tokens)
      if (t.kind == TToken::Literal) out += t.text;
    return out;
  }
  // Integer digits: at least as many as there are placeholders from the first
  // '0' of the integer part on.
  int intSlots = 0, forced = 0;
  bool seenZero = false;
  for (const TToken& t : s.tokens) {
    if (t.kind != TToken::IntDigit) continue;
    ++intSlots;
    if (t.placeholder == QLatin1Char('0')) seenZero = true;
    if (seenZero) ++forced;
  }
  QString digits = v.integer;
  while (digits.size() < forced) digits.prepend(QLatin1Char('0'));

  // Fraction digits: trailing zeros on '#' places are dropped.
  QString fraction = v.fraction;
  {
    std::vector<QChar> fracPlaces;
    for (const TToken& t : s.tokens)
      if (t.kind == TToken::FracDigit) fracPlaces.push_back(t.placeholder);
    // The index stays in range because the fraction has fracDigits digits. Under "0.0#", 1.5 has
    // the fraction "50" and loses the '0' that sits under '#', printing "1.5". Under "0.##", 1
    // loses both digits and also its point.
    while (!fraction.isEmpty() && fraction.back() == QLatin1Char('0') &&
           fracPlaces[static_cast<size_t>(fraction.size() - 1)] == QLatin1Char('#'))
      fraction.chop(1);
  }

  QString out;
  int intSlot = 0;      // placeholders of the integer part met so far
  int digitsUsed = 0;   // digits of `digits` written so far
  int fracUsed = 0;
  auto writeDigit = [&](QChar d) {
    out += d;
    ++digitsUsed;
    const int fromRight = static_cast<int>(digits.size()) - digitsUsed;
    if (s.grouping && fromRight > 0 && fromRight % 3 == 0) out += thousandSeparator;
  };
  for (const TToken& t : s.tokens) {
    switch (t.kind) {
      case TToken::Literal:
        out += t.text;
        break;
      case TToken::IntDigit: {
        // Each placeholder takes the digits left over after one is kept back for each placeholder
        // that follows it. The first placeholder thus takes every surplus digit, and a placeholder
        // with nothing left prints nothing. For 1234.5 under "#,##0.00", each of the four
        // placeholders takes one digit and writeDigit adds ',' after the '1', where three digits
        // remain, giving "1,234.50".
        ++intSlot;
        // The first placeholder takes every digit beyond the placeholders.
        const int slotsLeft = intSlots - intSlot;  // placeholders after this one
        const int take = static_cast<int>(digits.size()) - digitsUsed - slotsLeft;
        for (int k = 0; k < take; ++k) writeDigit(digits[digitsUsed]);
        break;
      }
      case TToken::Point:
        // The separator prints only if a fraction digit follows, so a fraction whose '#' digits
        // were all dropped leaves no bare point.
        if (!fraction.isEmpty()) out += decimalSeparator;
        break;
      case TToken::FracDigit:
        if (fracUsed < fraction.size()) out += fraction[fracUsed];
        ++fracUsed;
        break;
    }
  }
  return out;
}

}  // namespace

TDecimalText DecimalFromDouble(double value) {
  TDecimalText d;
  if (!std::isfinite(value) || value == 0.0) return d;
  d.negative = value < 0;
  const double a = std::fabs(value);
  // Most values shown are quantities and amounts of a few decimals: a value
  // that is the double nearest to units / 10^k (k <= 4, under 10^11) has at
  // most 15 significant digits, which are then its digits to 15 significant
  // ones (without the printing of 15 digits and their trailing zeros below).
  if (a < 1e11) {
    static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
    static constexpr int kMaxDecimals = 4;
    // For 2.345, k = 0, 1 and 2 give 2, 2.3 and 2.34, which differ from the value. k = 3 gives
    // 2345/1000, which equals it, so the result is "2" and "345".
    for (int k = 0; k <= kMaxDecimals; ++k) {
      const double units = std::nearbyint(a * kScale[k]);
      if (units / kScale[k] != a) continue;
      d = DecimalFromUnits(static_cast<std::int64_t>(units), k);
      d.negative = value < 0;
      return d;
    }
  }
  // Larger values print with enough decimals for 15 significant digits. 123456789012.5 has
  // magnitude 11 and precision 3, giving "123456789012.500" and the fraction "5". Very small
  // values are capped at 30 decimals.
  const int magnitude = static_cast<int>(std::floor(std::log10(a)));
  const int precision = std::clamp(14 - magnitude, 0, 30);
  const QString text = QString::number(a, 'f', precision);
  const int point = text.indexOf(QLatin1Char('.'));
  d.integer = StripLeadingZeros(point < 0 ? text : text.left(point));
  d.fraction = point < 0 ? QString() : text.mid(point + 1);
  while (d.fraction.endsWith(QLatin1Char('0'))) d.fraction.chop(1);
  return d;
}

TDecimalText DecimalFromUnits(std::int64_t units, int scale) {
  TDecimalText d;
  d.negative = units < 0;
  // The magnitude as unsigned, so that the most negative count is exact.
  const std::uint64_t mag = d.negative ? std::uint64_t(0) - static_cast<std::uint64_t>(units)
                                       : static_cast<std::uint64_t>(units);
  QString digits = QString::number(mag);
  while (digits.size() <= scale) digits.prepend(QLatin1Char('0'));
  // Units 5 at scale 4 is padded to "00005", giving integer "" and fraction "0005". 10000 gives
  // "1" with no fraction once trailing zeros are chopped. The most negative count has magnitude
  // 9223372036854775808.
  d.integer = StripLeadingZeros(digits.left(digits.size() - scale));
  d.fraction = digits.right(scale);
  while (d.fraction.endsWith(QLatin1Char('0'))) d.fraction.chop(1);
  return d;
}

QString FormatFloatMask(const QString& mask, const TDecimalText& value, QChar decimalSeparator,
                        QChar thousandSeparator) {
  if (mask.isEmpty()) {
    QString out = value.integer.isEmpty() ? QStringLiteral("0") : value.integer;
    if (!value.fraction.isEmpty()) out += decimalSeparator + value.fraction;
    return (value.negative && !IsZero(value) ? QStringLiteral("-") : QString()) + out;
  }
  const TMask& m = ParsedMask(mask);
  const TSection& positive = m.positive;
  const TSection* section = &positive;
  bool minus = false;
  // The sign is judged before rounding. A negative value takes the negative section, whose own
  // literals show the sign, as in "0.00;(0.00)"; without one, a '-' prefix is planned.
  if (value.negative && !IsZero(value)) {
    if (m.hasNegative)
      section = &m.negative;
    else
      minus = true;
  }
  TDecimalText rounded = RoundDecimal(value, section->fracDigits);
  // -0.004 under "0.00" rounds to zero here, so it prints "0.00" from the positive section with no
  // '-'.
  if (IsZero(rounded)) {
    // Shown as zero: the zero section, else the positive one, without sign.
    minus = false;
    if (m.hasZero)
      return FormatSection(m.zero, RoundDecimal(TDecimalText{}, m.zero.fracDigits), decimalSeparator,
                           thousandSeparator);
    section = &positive;
    rounded = RoundDecimal(TDecimalText{}, positive.fracDigits);
  }
  const QString text = FormatSection(*section, rounded, decimalSeparator, thousandSeparator);
  return minus ? QLatin1Char('-') + text : text;
}

QString FormatFloatMask(const QString& mask, double value, QChar decimalSeparator,
                        QChar thousandSeparator) {
  return FormatFloatMask(mask, DecimalFromDouble(value), decimalSeparator, thousandSeparator);
}

QString FormatDatePicture(const QDate& date, const QString& picture) {
  if (!date.isValid()) return {};
  QString format;
  QString literal;
  auto flushLiteral = [&] {
    if (literal.isEmpty()) return;
    format += QLatin1Char('\'') + QString(literal).replace(QLatin1Char('\''), QStringLiteral("''")) +
              QLatin1Char('\'');
    literal.clear();
  };
  // D and Y become Qt's lower-case day and year letters, and M becomes 'M' because Qt reads 'm' as
  // minutes. Every other run is quoted with its single quotes doubled, so a letter such as 'h'
  // prints as written. "DD/MM/YYYY" becomes "dd'/'MM'/'yyyy".
  for (QChar c : picture) {
    const QChar l = c.toLower();
    if (l == QLatin1Char('d') || l == QLatin1Char('y')) {
      flushLiteral();
      format += l;
    } else if (l == QLatin1Char('m')) {
      flushLiteral();
      format += QLatin1Char('M');
    } else {
      literal += c;
    }
  }
  flushLiteral();
  return date.toString(format);
}

bool AmountUnits(const QVariant& value, std::int64_t* units) {
  constexpr std::int64_t scale = 10000;
  static_assert(Currency::kScale == scale);
  if (value.metaType() == QMetaType::fromType<Currency>()) {
    *units = value.value<Currency>().Count();
    return true;
  }
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
      const qlonglong v = value.toLongLong();
      // Values beyond about 9.2e14 whole units overflow and give false.
      return !__builtin_mul_overflow(static_cast<std::int64_t>(v), scale, units);
    }
    case QMetaType::ULongLong: {
      const qulonglong v = value.toULongLong();
      if (v > static_cast<qulonglong>(INT64_MAX)) return false;
      return !__builtin_mul_overflow(static_cast<std::int64_t>(v), scale, units);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
      const double v = value.toDouble() * scale;
      // 9.2e18 lies just below INT64_MAX (about 9.22e18), so llround's result fits in
      // std::int64_t.
      if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) return false;
      *units = std::llround(v);  // half away from zero
      return true;
    }
    case QMetaType::QString: {
      // Exact decimal text: "-1234.5678"
      QString t = value.toString().trimmed();
      bool negative = false;
      if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t.remove(0, 1);
      }
      const int point = t.indexOf(QLatin1Char('.'));
      const QString whole = point < 0 ? t : t.left(point);
      const QString frac = point < 0 ? QString() : t.mid(point + 1);
      // "", "-" and "." are refused, while "12." and ".5" are accepted.
      if (whole.isEmpty() && frac.isEmpty()) return false;
      for (QChar c : whole + frac)
        if (!c.isDigit() || c.unicode() > '9') return false;
      TDecimalText d{negative, whole, frac};
      d = RoundDecimal(d, kAmountScale);
      bool ok = false;
      const qlonglong magnitude = (d.integer + d.fraction).toLongLong(&ok);
      if (!ok) return false;
      *units = negative ? -magnitude : magnitude;
      return true;
    }
    default:
      // Other non-null types that convert to double are retried as a double, with the same scaling
      // and range check.
      if (value.canConvert<double>() && !value.isNull()) {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok) return false;
        return AmountUnits(QVariant(v), units);
      }
      return false;
  }
}
