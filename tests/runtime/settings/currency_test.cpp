// Currency: exact money, its display, rounding to cents, the currency table
// and conversion between currencies, the currency field's text rule.

#include "runtime/settings/currency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/settings/exception.h"
#include "runtime/settings/regional.h"
#include "runtime/settings/settings_store.h"
#include "tests/runtime/settings/settings_fixture.h"

namespace {

using CurrencyTest = MachineSettingsTest;

// The count is a signed 64-bit number of ten-thousandths, so these limits are the amounts
// 922337203685477.5807 and -922337203685477.5808, as the parse cases below check.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// C parses Latin-1 text through Currency::Parse, so a bad literal throws inside the test that used
// it; Count builds a value straight from its count, where Count(12345) is 1.2345.
Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }
Currency Count(std::int64_t count) { return Currency::FromCount(count); }

// Each text must give an exact count, print in its shortest plain form and parse back to an equal
// value: "12.50" is 125000 and prints "12.5"; a leading "+" and trailing zeros are dropped, "-0"
// prints "0", and surrounding spaces are ignored.
TEST(Currency, PlainTextReadsAndWritesExactly) {
  struct Case {
    const char* text;
    std::int64_t count;
    const char* plain;
  };
  const Case cases[] = {
      {"-1234.5678", -12345678, "-1234.5678"},
      {"12", 120000, "12"},
      {"12.50", 125000, "12.5"},
      {"+0.0001", 1, "0.0001"},
      {" 7.5 ", 75000, "7.5"},
      {".5", 5000, "0.5"},
      {"5.", 50000, "5"},
      {"1.23450000", 12345, "1.2345"},
      {"-0", 0, "0"},
      {"922337203685477.5807", kMax, "922337203685477.5807"},
      {"-922337203685477.5808", kMin, "-922337203685477.5808"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Currency value = C(c.text);
    EXPECT_EQ(value.Count(), c.count);
    EXPECT_EQ(value.ToString(), QString::fromLatin1(c.plain));
    EXPECT_EQ(Currency::Parse(value.ToString()), value);
  }
  // Refused with Exception: no digits at all, a fifth decimal, thousands separators, letters,
  // exponents, a symbol, a doubled sign, and any amount one unit past either limit or far beyond
  // it.
  for (const char* bad : {"", "-", ".", "1.23456", "1,234.50", "12a", "1e3", "--1", "$12", "922337203685477.5808",
                          "-922337203685477.5809", "99999999999999999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(C(bad), Exception);
  }
}

TEST(Currency, AdditionAndIntegerFactorsAreExactAndOverflowIsAnError) {
  // Both sides are whole counts (1000 + 2000 = 3000), so the sum equals 0.3 exactly, where the
  // same doubles would not.
  EXPECT_EQ(C("0.1") + C("0.2"), C("0.3"));
  EXPECT_EQ(C("1000.0001") - C("0.0002"), C("999.9999"));
  EXPECT_EQ(-C("12.5"), C("-12.5"));
  EXPECT_EQ(C("12.3456") * 3, C("37.0368"));
  EXPECT_EQ(3 * C("12.3456"), C("37.0368"));
  Currency sum;
  // A thousand additions of 100 units give exactly 100000 units, that is 10, with no drift.
  for (int i = 0; i < 1000; ++i) sum += C("0.01");
  EXPECT_EQ(sum, C("10"));
  EXPECT_LT(C("-0.0001"), Currency());
  EXPECT_GT(C("2"), C("1.9999"));

  // Results that leave the int64 range throw rather than wrap; negating kMin overflows because
  // 922337203685477.5808 has no positive count.
  EXPECT_THROW(Count(kMax) + Count(1), Exception);
  EXPECT_THROW(Count(kMin) - Count(1), Exception);
  EXPECT_THROW(-Count(kMin), Exception);
  EXPECT_THROW(Count(kMax) * 2, Exception);
}

TEST(Currency, RoundedOperationsGoToTheNearestTenThousandthTiesToEven) {
  struct Case {
    const char* what;
    Currency result, expected;
  };
  // Counts here are raw units: Count(5) / 2 is 2.5 units and goes to the even 2, Count(7) / 2 is
  // 3.5 and goes to 4, mirrored for negatives. 1.0001 × 0.5 is 0.50005, a tie that gives the even
  // 5000 units, while 1.0003 × 0.5 is 0.50015 and gives 5002. FromDouble(0.09375) is 937.5 units
  // and gives 938.
  const Case cases[] = {
      {"5 / 2", Count(5) / 2, Count(2)},
      {"7 / 2", Count(7) / 2, Count(4)},
      {"-5 / 2", Count(-5) / 2, Count(-2)},
      {"-7 / 2", Count(-7) / 2, Count(-4)},
      {"10 / -4", Count(10) / -4, Count(-2)},
      {"100 / 3", C("100") / 3, C("33.3333")},
      {"3 x 0.5", Count(3) * 0.5, Count(2)},
      {"5 x 0.5", Count(5) * 0.5, Count(2)},
      {"100 x 0.7", C("100") * 0.7, C("70")},
      {"1.0001 x 0.5", C("1.0001") * C("0.5"), C("0.5")},
      {"1.0003 x 0.5", C("1.0003") * C("0.5"), C("0.5002")},
      {"-1.0003 x 0.5", C("-1.0003") * C("0.5"), C("-0.5002")},
      {"2.5 x 2.5", C("2.5") * C("2.5"), C("6.25")},
      {"from 0.03125", Currency::FromDouble(0.03125), Count(312)},
      {"from 0.09375", Currency::FromDouble(0.09375), Count(938)},
      {"from -0.03125", Currency::FromDouble(-0.03125), Count(-312)},
      {"from 1.23456", Currency::FromDouble(1.23456), Count(12346)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.result, c.expected);
  }
  EXPECT_EQ(C("1.2345").ToDouble(), 1.2345);
  // Dividing by zero, an infinite factor, NaN, a double beyond the range and a product of about
  // 8.1e29 all throw instead of giving a value.
  EXPECT_THROW(C("1") / 0, Exception);
  EXPECT_THROW(C("1") * std::numeric_limits<double>::infinity(), Exception);
  EXPECT_THROW(Currency::FromDouble(std::nan("")), Exception);
  EXPECT_THROW(Currency::FromDouble(1e20), Exception);
  EXPECT_THROW(C("900000000000000") * C("900000000000000"), Exception);
}

TEST(FormatCurrency, AmountsShowWithTheFormatSettings) {
  TFormatSettings dollarBefore;  // "$", format 0, negative format 0
  // With format 1 and negative format 4 the cases show the symbol after the amount and negatives
  // in parentheses: "1,234.50€" and "(1,234.50€)".
  TFormatSettings euroAfter;
  euroAfter.CurrencyString = QStringLiteral("€");
  euroAfter.CurrencyFormat = 1;
  euroAfter.NegCurrFormat = 4;
  // Format 3 with negative format 8 gives a space before a trailing symbol and a leading minus,
  // and these separators make "1 234,50 €".
  TFormatSettings spaced;
  spaced.CurrencyString = QStringLiteral("€");
  spaced.CurrencyFormat = 3;
  spaced.NegCurrFormat = 8;
  spaced.DecimalSeparator = QLatin1Char(',');
  spaced.ThousandSeparator = QLatin1Char(' ');
  TFormatSettings whole;
  whole.CurrencyDecimals = 0;
  TFormatSettings four;
  four.CurrencyDecimals = 4;
  struct Case {
    const TFormatSettings& settings;
    const char* amount;
    QString shown;
  };
  // Display rounds halves away from zero: 0.005 shows "$0.01", -0.005 "($0.01)", and 999.995
  // carries into "$1,000.00"; -0.0049 shows "$0.00" with no parentheses, and both int64 extremes
  // format without error.
  const Case cases[] = {
      {dollarBefore, "1234.5", QStringLiteral("$1,234.50")},
      {dollarBefore, "-1234.5", QStringLiteral("($1,234.50)")},
      {dollarBefore, "0", QStringLiteral("$0.00")},
      {dollarBefore, "-0.0049", QStringLiteral("$0.00")},
      {dollarBefore, "0.005", QStringLiteral("$0.01")},
      {dollarBefore, "-0.005", QStringLiteral("($0.01)")},
      {dollarBefore, "999.995", QStringLiteral("$1,000.00")},
      {dollarBefore, "1234567.891", QStringLiteral("$1,234,567.89")},
      {dollarBefore, "922337203685477.5807", QStringLiteral("$922,337,203,685,477.58")},
      {dollarBefore, "-922337203685477.5808", QStringLiteral("($922,337,203,685,477.58)")},
      {euroAfter, "1234.5", QStringLiteral("1,234.50€")},
      {euroAfter, "-1234.5", QStringLiteral("(1,234.50€)")},
      {euroAfter, "12.5", QStringLiteral("12.50€")},
      {spaced, "1234.5", QStringLiteral("1 234,50 €")},
      {spaced, "-1234.5", QStringLiteral("-1 234,50 €")},
      {whole, "1234.5", QStringLiteral("$1,235")},
      {four, "1234.5", QStringLiteral("$1,234.5000")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(FormatCurrency(C(c.amount), c.settings), c.shown);
  }
}

// An amount typed into an entry cell: what it posts, per language, or a
// refusal (nullptr).
TEST(ParseTypedAmount, RoundsToCentsAndReadsEachLanguagesSeparators) {
  // Language 1 reads '.' as the decimal point and ',' as the group mark; language 2 reads ',' as
  // the decimal point and a space or no-break space as the group mark, yet still takes "12.5".
  // Empty text posts 0, a trailing minus negates, and amounts round to cents halves away from zero
  // in one step from the typed digits: 12.3449 gives 12.34.
  struct Case {
    int language;
    const char* typed;
    const char* posts;
  };
  const Case cases[] = {
      {1, "", "0"},
      {1, "12.345", "12.35"},
      {1, "12.3449", "12.34"},
      {1, "12.3456", "12.35"},
      {1, "-12.345", "-12.35"},
      {1, "12.345-", "-12.35"},
      {1, " 1,234.56 ", "1234.56"},
      {1, "1,234,567", "1234567"},
      {1, ".5", "0.5"},
      {1, "12,50", nullptr},
      {1, "1 234.56", nullptr},
      {1, "-1-", nullptr},
      {1, "abc", nullptr},
      {1, ".", nullptr},
      {2, "1 234,56", "1234.56"},
      {2, "1\u00A0234,56", "1234.56"},
      {2, "12,345", "12.35"},
      {2, "12.5", "12.5"},
      {2, "0,005-", "-0.01"},
      {2, "1,234.56", nullptr},
      {2, "12 34,5", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in language " + std::to_string(c.language));
    // A null expected amount means the text must be refused with an Exception: a group mark of the
    // other language, a two-digit group ("12 34,5"), two minus signs, letters or a lone point.
    if (c.posts)
      EXPECT_EQ(ParseTypedAmount(QString::fromUtf8(c.typed), c.language), C(c.posts));
    else
      EXPECT_THROW(ParseTypedAmount(QString::fromUtf8(c.typed), c.language), Exception);
  }
}

TEST(RoundCents, HalvesOfTheDecimalValueRoundAwayFromZero) {
  // The double 1.005 lies a little below 1.005 yet gives 1.01, so halves are judged on the decimal
  // value; 1.0049999999 still gives 1, and anything under half a cent of either sign gives 0.
  const std::pair<double, const char*> cases[] = {
      {1.005, "1.01"},
      {2.345, "2.35"},
      {-2.345, "-2.35"},
      {-0.005, "-0.01"},
      {0.004999, "0"},
      {-0.004999, "0"},
      {0.0, "0"},
      {-0.0, "0"},
      {1e-300, "0"},
      {0.015, "0.02"},
      {0.125, "0.13"},
      {-0.125, "-0.13"},
      {1.0049999999, "1"},
      {100.0, "100"},
      {1e10, "10000000000"},
      {1234567.891, "1234567.89"},
      {142.857145, "142.86"},
      {922337203685477.0, "922337203685477"},
  };
  for (const auto& [x, expected] : cases) {
    SCOPED_TRACE(x);
    EXPECT_EQ(RoundCents(x), C(expected));
  }
  // 922337203685478 is already past kMax, so it throws, as do ±1e20, infinity and NaN.
  for (double bad : {922337203685478.0, 1e20, -1e20, std::numeric_limits<double>::infinity(), std::nan("")}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(RoundCents(bad), Exception);
  }

  // Rounding a Currency works on the exact count: 1.2349 gives 1.23, -0.0051 gives -0.01, and
  // whole amounts stay.
  const std::pair<const char*, const char*> exact[] = {
      {"1.005", "1.01"}, {"-2.345", "-2.35"}, {"1.2349", "1.23"},   {"-0.005", "-0.01"},
      {"0.0049", "0"},   {"12", "12"},        {"-0.0051", "-0.01"},
  };
  for (const auto& [amount, expected] : exact) {
    SCOPED_TRACE(amount);
    EXPECT_EQ(RoundCents(C(amount)), C(expected));
  }
  // kMax ends in .5807, which rounds to .58 by taking off 7 units; kMin ends in .5808 and gains 8;
  // neither limit overflows.
  EXPECT_EQ(RoundCents(Count(kMax)), Count(kMax - 7));
  EXPECT_EQ(RoundCents(Count(kMin)), Count(kMin + 8));
}

TEST_F(CurrencyTest, ConversionsFollowTheRatesAndGiveZeroOnErrors) {
  // The cases fit a conversion that multiplies by the rate at the source choice and, for a target
  // choice t above 0, divides by the rate at t - 1: 100 from 0 to 3 is 100 × 1 / 0.7 =
  // 142.857142..., which ConvertAmount rounds to 142.86 and ConvertAmountNoRound to 142.8571.
  SetRates(1.0, 1.25, 0.7, 1.5, 0.0);
  struct Case {
    int target, source;
    Currency amount;
    Currency rounded, unrounded;
  };
  // Any failure gives zero instead of throwing: the zero fifth rate, a target past 5 or below 0, a
  // source past 4 or below 0, and kMax × 1.5, which no longer fits.
  const Case cases[] = {
      {0, 2, C("100"), C("70"), C("70")},
      {3, 0, C("100"), C("142.86"), C("142.8571")},
      {3, 0, C("-100"), C("-142.86"), C("-142.8571")},
      {2, 1, C("100"), C("100"), C("100")},
      {1, 0, C("12.345"), C("12.35"), C("12.345")},
      {0, 0, C("-12.345"), C("-12.35"), C("-12.345")},
      // T is rounded to 1/10000 ties to even: 0.0003 x 1.5 = 0.00045.
      {0, 3, Count(3), C("0"), Count(4)},
      {0, 3, Count(1), C("0"), Count(2)},
      // A zero rate, choices and currencies out of range, an overflow.
      {5, 0, C("100"), C("0"), C("0")},
      {6, 0, C("100"), C("0"), C("0")},
      {-1, 0, C("100"), C("0"), C("0")},
      {0, 5, C("100"), C("0"), C("0")},
      {0, -1, C("100"), C("0"), C("0")},
      {0, 3, Count(kMax), C("0"), C("0")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target << " <- " << c.source << " " << c.amount.ToString().toStdString());
    EXPECT_EQ(ConvertAmount(c.target, c.source, c.amount), c.rounded);
    EXPECT_EQ(ConvertAmountNoRound(c.target, c.source, c.amount), c.unrounded);
  }
  // Zero source rate: nothing to convert.
  EXPECT_EQ(ConvertAmount(1, 4, C("100")), C("0"));
  // A NaN rate also yields zero, whether it is read for the source or for the target.
  SetRates(1.0, std::numeric_limits<double>::quiet_NaN(), 0.7, 1.5, 0.0);
  EXPECT_EQ(ConvertAmount(0, 1, C("100")), C("0"));
  EXPECT_EQ(ConvertAmountNoRound(2, 0, C("100")), C("0"));
}

TEST_F(CurrencyTest, LargeAmountsConvertExactlyAndRoundOnceHalfAwayFromZero) {
  // With these rates 0.0071 from choice 1 is 0.0071 × 0.7 = 0.00497: to cents that is 0, and to
  // units 49.7 becomes 50, or 0.005.
  SetRates(1.0, 0.7, 1.3333, 0.0091, 1.0 / 3.0);
  struct Case {
    int target, source;
    const char* amount;
    const char* rounded;
    const char* unrounded;
  };
  const Case cases[] = {
      {0, 1, "1000000", "700000", "700000"},
      {0, 2, "1000000", "1333300", "1333300"},
      {0, 2, "-1000000", "-1333300", "-1333300"},
      {0, 3, "987654321.99", "8987654.33", "8987654.3301"},
      {2, 0, "1000000", "1428571.43", "1428571.4286"},
      {3, 0, "1333300", "1000000", "1000000"},
      {2, 3, "123456789012.34", "1604938257.16", "1604938257.1604"},
      {4, 0, "0.0091", "1", "1"},
      // Halves of the exact product round away from zero (0.7 is a little
      // less as a double): 0.05 × 0.7 is 0.035.
      {0, 1, "0.05", "0.04", "0.035"},
      {0, 1, "-0.05", "-0.04", "-0.035"},
      // Rounded once: 2.0063 × 1.3333 is 2.67499979, which rounded first to
      // 1/10000 (2.6750) would give 2.68.
      {0, 2, "2.0063", "2.67", "2.675"},
      {0, 1, "0.0071", "0", "0.005"},
      // A rate with every digit of a double (1/3), also where the exact
      // product no longer fits.
      {0, 4, "300000000", "100000000", "100000000"},
      {5, 0, "1000000", "3000000", "3000000"},
      {5, 4, "900000000000", "900000000000", "900000000000"},
  };
  // Large amounts keep every digit: 123456789012.34 × 0.0091 / 0.7 comes out as 1604938257.1604
  // unrounded and 1604938257.16 to cents.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target << " <- " << c.source << " " << c.amount);
    EXPECT_EQ(ConvertAmount(c.target, c.source, C(c.amount)), C(c.rounded));
    EXPECT_EQ(ConvertAmountNoRound(c.target, c.source, C(c.amount)), C(c.unrounded));
  }
}

TEST_F(CurrencyTest, CurrencyTableAndSelectionSetTheFormatSettings) {
  const QString usd = QStringLiteral("US$"), gbp = QStringLiteral("£"), yen = QStringLiteral("¥"),
                chf = QStringLiteral("CHF");
  // Set before InitCurrencies so the test can see that it resets the negative format to 0 along
  // with the "L" alignment.
  FormatSettings().NegCurrFormat = 4;
  InitCurrencies(usd, gbp, yen, chf);
  EXPECT_TRUE(TSettingsStore(Path()).SectionExists(QStringLiteral("Settings")));
  // With no settings the first symbol is "$" and the four given symbols follow it in order.
  EXPECT_EQ(CurrencySymbols, (std::array<QString, 5>{QStringLiteral("$"), usd, gbp, yen, chf}));
  EXPECT_EQ(CurrencyAlign, QStringLiteral("L"));
  EXPECT_EQ(FormatSettings().CurrencyString, QStringLiteral("$"));
  EXPECT_EQ(FormatSettings().CurrencyFormat, 0);
  EXPECT_EQ(FormatSettings().NegCurrFormat, 0);

  SelectCurrency(2);
  EXPECT_EQ(FormatSettings().CurrencyString, gbp);
  EXPECT_EQ(FormatCurrency(C("-3.5")), QStringLiteral("(£3.50)"));
  // Choice -1 is accepted and clears the symbol, with format 1 and negative format 4, so an amount
  // shows as "(3.50)" with nothing beside it.
  SelectCurrency(-1);
  EXPECT_EQ(FormatSettings().CurrencyString, QString());
  EXPECT_EQ(FormatSettings().CurrencyFormat, 1);
  EXPECT_EQ(FormatSettings().NegCurrFormat, 4);
  EXPECT_EQ(FormatCurrency(C("-3.5")), QStringLiteral("(3.50)"));

  // A file that sets CurrSmbl and CurrAlign=R changes the first symbol and puts every symbol after
  // the amount, as CHF shows once selected.
  WriteFile(QStringLiteral("[Settings]\nCurrSmbl=€\nCurrAlign=R\n"));
  InitCurrencies(usd, gbp, yen, chf);
  EXPECT_EQ(CurrencySymbols[0], QStringLiteral("€"));
  EXPECT_EQ(CurrencyAlign, QStringLiteral("R"));
  EXPECT_EQ(FormatCurrency(C("12.5")), QStringLiteral("12.50€"));
  SelectCurrency(4);
  EXPECT_EQ(FormatCurrency(C("-12.5")), QStringLiteral("(12.50CHF)"));

  // A currency that does not exist changes nothing.
  for (int bad : {5, -2}) {
    // Choices 5 and -2 throw; the copy taken first proves the symbol and both formats stay as they
    // were.
    const TFormatSettings before = FormatSettings();
    EXPECT_THROW(SelectCurrency(bad), Exception);
    EXPECT_EQ(FormatSettings().CurrencyString, before.CurrencyString);
    EXPECT_EQ(FormatSettings().CurrencyFormat, before.CurrencyFormat);
    EXPECT_EQ(FormatSettings().NegCurrFormat, before.NegCurrFormat);
  }
}

TEST_F(CurrencyTest, CurrencyFieldTextTakesATrailingMinus) {
  // Unlike Currency::Parse this reads a double: exponents are taken, a minus may trail the number
  // with spaces around it, and "0-" is plain 0.
  const std::pair<const char*, double> cases[] = {
      {"12.50-", -12.5}, {"12.50", 12.5}, {" 12.50 ", 12.5}, {"-12.5", -12.5}, {" 12.50- ", -12.5},
      {"1e3", 1000.0},   {".5", 0.5},     {"5.", 5.0},       {"+3", 3.0},      {"0-", 0.0},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    const auto parsed = ParseCurrencyFieldText(QString::fromLatin1(text));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, value);
  }
  EXPECT_FALSE(ParseCurrencyFieldText(QString()).has_value());
  EXPECT_FALSE(ParseCurrencyFieldText(QStringLiteral("   ")).has_value());

  // Every refusal throws an Exception whose message quotes the text as given; "1e999" fails
  // because it overflows a double, and the minus in "12-5" is not a trailing one.
  for (const char* bad : {"abc", "12.50--", "--12", "-", "1,234.50", "12 50", "1e999", "0x10", "nan", "inf", "12-5"}) {
    SCOPED_TRACE(bad);
    try {
      ParseCurrencyFieldText(QString::fromLatin1(bad));
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid floating point value").arg(QString::fromLatin1(bad)));
    }
  }

  // With ',' as the decimal separator, both ',' and '.' are read as the decimal point.
  FormatSettings().DecimalSeparator = QLatin1Char(',');
  EXPECT_EQ(ParseCurrencyFieldText(QStringLiteral("12,50-")), -12.5);
  EXPECT_EQ(ParseCurrencyFieldText(QStringLiteral("12.50")), 12.5);
}

}  // namespace
