#include "payables/common/amount_words.h"

#include <QStringList>

#include "runtime/books/bank_accounts.h"
#include "runtime/db/table.h"

namespace {

// Number words as the cheque prints them: each word begins with a capital,
// the parts after a hyphen and the joining words stay in lower case.
const char* const kEnglishOnes[] = {"",        "One",     "Two",       "Three",    "Four",    "Five",   "Six",
                                    "Seven",   "Eight",   "Nine",      "Ten",      "Eleven",  "Twelve", "Thirteen",
                                    "Fourteen", "Fifteen", "Sixteen",  "Seventeen", "Eighteen", "Nineteen"};
const char* const kEnglishTens[] = {"", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
const char* const kFrenchOnes[] = {"",       "Un",      "Deux",     "Trois",    "Quatre",   "Cinq",    "Six",
                                   "Sept",   "Huit",    "Neuf",     "Dix",      "Onze",     "Douze",   "Treize",
                                   "Quatorze", "Quinze", "Seize",   "Dix-sept", "Dix-huit", "Dix-neuf"};
const char* const kFrenchTens[] = {"", "", "Vingt", "Trente", "Quarante", "Cinquante", "Soixante"};

constexpr qint64 kLargestWhole = 999'999'999;

QString W(const char* word) { return QString::fromUtf8(word); }

// `word` joined after a hyphen: in lower case.
QString Hyphened(const QString& head, const char* tail) { return head + QLatin1Char('-') + W(tail).toLower(); }

// 1 to 99 in English: "Twenty-five".
QString EnglishBelowHundred(int n) {
  if (n < 20) return W(kEnglishOnes[n]);
  return n % 10 == 0 ? W(kEnglishTens[n / 10]) : Hyphened(W(kEnglishTens[n / 10]), kEnglishOnes[n % 10]);
}

// A group of 0 to 999 in English; `andBeforeTens` joins the hundreds (or
// the groups before) to tens of ten or more with "and".
void EnglishGroup(QStringList& out, int n, bool andBeforeTens) {
  if (n >= 100) out << W(kEnglishOnes[n / 100]) << QStringLiteral("Hundred");
  const int rest = n % 100;
  if (rest == 0) return;
  if (andBeforeTens && rest >= 10 && !out.isEmpty()) out << QStringLiteral("and");
  out << EnglishBelowHundred(rest);
}

QStringList EnglishNumber(qint64 whole) {
  QStringList out;
  const int millions = static_cast<int>(whole / 1'000'000), thousands = static_cast<int>(whole / 1000 % 1000);
  if (millions > 0) {
    EnglishGroup(out, millions, false);
    out << QStringLiteral("Million");
  }
  if (thousands > 0) {
    EnglishGroup(out, thousands, false);
    out << QStringLiteral("Thousand");
  }
  EnglishGroup(out, static_cast<int>(whole % 1000), true);
  return out;
}

// 1 to 99 in French, traditional spelling: hyphens between tens and units,
// "et" for 21 to 71 ending in one, "quatre-vingts" with its s only when
// `plural` (the number ends there or a noun such as "millions" follows).
void FrenchBelowHundred(QStringList& out, int n, bool plural) {
  if (n < 20) {
    out << W(kFrenchOnes[n]);
    return;
  }
  const int tens = n / 10;
  if (tens >= 8) {
    const QString eighty = QStringLiteral("Quatre-vingt");
    const int rest = n - 80;
    out << (rest == 0 ? (plural ? eighty + QLatin1Char('s') : eighty) : Hyphened(eighty, kFrenchOnes[rest]));
    return;
  }
  const int head = tens == 7 ? 6 : tens, rest = n - head * 10;  // 70 to 79: soixante and 10 to 19
  if (rest == 0) out << W(kFrenchTens[head]);
  else if (rest == 1 || rest == 11) out << W(kFrenchTens[head]) << QStringLiteral("et") << W(kFrenchOnes[rest]);
  else out << Hyphened(W(kFrenchTens[head]), kFrenchOnes[rest]);
}

// A group of 1 to 999 in French; `plural` as above for "cents" and
// "quatre-vingts".
void FrenchGroup(QStringList& out, int n, bool plural) {
  const int hundreds = n / 100, rest = n % 100;
  if (hundreds > 1) out << W(kFrenchOnes[hundreds]);
  if (hundreds > 0) out << (hundreds > 1 && rest == 0 && plural ? QStringLiteral("Cents") : QStringLiteral("Cent"));
  if (rest > 0) FrenchBelowHundred(out, rest, plural);
}

QStringList FrenchNumber(qint64 whole) {
  QStringList out;
  const int millions = static_cast<int>(whole / 1'000'000), thousands = static_cast<int>(whole / 1000 % 1000),
            rest = static_cast<int>(whole % 1000);
  if (millions > 0) {
    FrenchGroup(out, millions, true);
    out << (millions > 1 ? QStringLiteral("Millions") : QStringLiteral("Million"));
  }
  if (thousands > 1) FrenchGroup(out, thousands, false);  // "mille" is invariable and multiplies as an adjective
  if (thousands > 0) out << QStringLiteral("Mille");
  if (rest > 0) FrenchGroup(out, rest, true);
  return out;
}

// The word of currency `index`; none outside 0 to 4.
QString Word(const std::array<QString, 5>& words, int index) {
  return index >= 0 && index < static_cast<int>(words.size()) ? words[static_cast<size_t>(index)] : QString();
}

// The currency word for a count of one: a final s dropped ("Dollars" gives
// "Dollar"); words without a plural s stay as they are.
QString ForCount(const QString& word, qint64 count) {
  if (count != 1 || word.size() < 2 || !word.endsWith(QLatin1Char('s'), Qt::CaseInsensitive) ||
      word.endsWith(QLatin1String("ss"), Qt::CaseInsensitive))
    return word;
  return word.chopped(1);
}

// Pieces joined by one blank, empty ones left out.
QString Joined(const QStringList& pieces) {
  QStringList kept;
  for (const QString& piece : pieces)
    if (!piece.isEmpty()) kept << piece;
  return kept.join(QLatin1Char(' '));
}

}  // namespace

TCurrencyWords CurrencyWordsFromCtrl(Table& ctrl) {
  TCurrencyWords words;
  for (int k = 0; k < 5; ++k) {
    words.Units[static_cast<size_t>(k)] = ctrl.FieldByName(QStringLiteral("Ctrl_dollars%1").arg(k + 1)).AsString();
    words.Cents[static_cast<size_t>(k)] = ctrl.FieldByName(QStringLiteral("Ctrl_cents%1").arg(k + 1)).AsString();
  }
  return words;
}

QString AmountInWords(TChequeWordsCopy copy, Currency amount, int language, const TCurrencyWords& words,
                      const TChequeCurrency& currency) {
  const bool french = language == 2;
  const QString notNegotiable = french ? QStringLiteral("Non Négociable") : QStringLiteral("Non-Negotiable");
  const Currency rounded = RoundCents(amount);
  const bool dueList = copy == TChequeWordsCopy::DueList;
  if (dueList ? rounded <= Currency() : amount < Currency()) return notNegotiable;
  const qint64 whole = rounded.Count() / Currency::kScale;
  const int cents = static_cast<int>(rounded.Count() % Currency::kScale / 100);
  if (whole > kLargestWhole) return notNegotiable;
  if (whole == 0 && cents == 0) return QString();

  const int supplier = currency.SupplierCurrency;
  const int bank = currency.Bank ? currency.Bank->Currency() : -1;
  int wordsCurrency = currency.HasSupplier ? supplier : bank;
  int centsOnlyCurrency = currency.HasSupplier ? supplier : 0;
  if (copy == TChequeWordsCopy::Recurring) wordsCurrency = bank;
  if (dueList) wordsCurrency = centsOnlyCurrency = supplier;

  const QString centsText = QString::number(cents);
  if (whole == 0) {
    const QString centWord =
        french && !dueList ? QStringLiteral("Cents") : Word(words.Cents, centsOnlyCurrency);
    return Joined({centsText, ForCount(centWord, cents)});
  }

  QStringList out = french ? FrenchNumber(whole) : EnglishNumber(whole);
  const QString unitWord = ForCount(Word(words.Units, wordsCurrency), whole);
  // A round number of millions takes "de" before its unit in French.
  if (french && whole % 1'000'000 == 0 && !unitWord.isEmpty()) out << QStringLiteral("de");
  out << unitWord;
  if (cents > 0)
    out << (french ? QStringLiteral("et") : QStringLiteral("and")) << centsText
        << ForCount(Word(words.Cents, wordsCurrency), cents);
  return Joined(out);
}

void GetAmtDesc(TChequeWordsCopy copy, Table& header, Table& ctrl, int supplierCurrency, const TBankAccount* bank,
                int language) {
  TChequeCurrency currency;
  currency.HasSupplier = !header.FieldByName(QStringLiteral("Apchqh_fou")).AsString().isEmpty();
  currency.SupplierCurrency = supplierCurrency;
  currency.Bank = bank;
  TField& desc = header.FieldByName(QStringLiteral("Apchqh_desc"));
  desc.Clear();
  desc.SetAsString(AmountInWords(copy, header.FieldByName(QStringLiteral("Apchqh_Montant")).AsCurrency(), language,
                                 CurrencyWordsFromCtrl(ctrl), currency));
}
