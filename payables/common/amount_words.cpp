#include "payables/common/amount_words.h"

#include "runtime/books/bank_accounts.h"
#include "runtime/db/table.h"

namespace {

struct TLanguageWords {
  const char* ones[10];
  const char* teens[10];
  const char* tens[10];
};

const TLanguageWords kEnglish{
    {"", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"},
    {"Ten", "Eleven", "Twelve", "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"},
    {"", "Ten", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"}};

const TLanguageWords kFrench{
    {"", "Un", "Deux", "Trois", "Quatre", "Cinq", "Six", "Sept", "Huit", "Neuf"},
    {"Dix", "Onze", "Douze", "Treize", "Quatorze", "Quinze", "Seize", "Dix-sept", "Dix-huit", "Dix-neuf"},
    {"", "Dix", "Vingt", "Trente", "Quarante", "Cinquante", "Soixante", "Soixante-", "Quatre-vingt", "Quatre-vingt-"}};

constexpr qint64 kLargestWhole = 999'999'999;

// The text under construction: pieces appended with their own blanks.
class TWords {
 public:
  explicit TWords(const TLanguageWords& w) : w_(w) {}
  TWords& operator<<(const char* piece) {
    text_ += QString::fromUtf8(piece);
    return *this;
  }
  TWords& operator<<(const QString& piece) {
    text_ += piece;
    return *this;
  }
  const char* Ones(int d) const { return w_.ones[d]; }
  const char* Teens(int d) const { return w_.teens[d]; }
  const char* Tens(int d) const { return w_.tens[d]; }
  bool Empty() const { return text_.isEmpty(); }
  QString Text() const { return text_; }

 private:
  const TLanguageWords& w_;
  QString text_;
};

// A group of millions or thousands (hundreds h, tens t, units u) ending in
// `name`, in English.
void EnglishGroup(TWords& out, int h, int t, int u, const char* name) {
  if (h > 0) out << " " << out.Ones(h) << " Hundred ";
  if (h > 0 && t == 0 && u == 0) out << name;
  if (t == 1) out << " " << out.Teens(u) << name;
  else if (t > 1) out << " " << out.Tens(t) << " " << out.Ones(u) << name;
  else if (u > 0) out << " " << out.Ones(u) << name;
}

void EnglishNumber(TWords& out, const int d[9]) {
  EnglishGroup(out, d[8], d[7], d[6], " Million ");
  EnglishGroup(out, d[5], d[4], d[3], " Thousand ");
  if (d[2] > 0) out << " " << out.Ones(d[2]) << " Hundred ";
  const char* join = out.Empty() ? " " : " and ";
  if (d[1] == 1) {
    out << join << out.Teens(d[0]);
  } else {
    if (d[1] > 1) out << join << out.Tens(d[1]);
    out << " " << out.Ones(d[0]);
  }
}

void FrenchHundreds(TWords& out, int h) {
  if (h > 1) out << " " << out.Ones(h) << " Cents ";
  if (h == 1) out << " Cent ";
}

// Tens and units of a group of millions or thousands, in French: 70 and 90
// take the teens ("Soixante- Quinze Mille").
void FrenchTensOfGroup(TWords& out, int t, int u, const char* name) {
  if (t == 1) out << " " << out.Teens(u) << name;
  else if (t > 1) out << " " << out.Tens(t) << " " << ((t == 7 || t == 9) ? out.Teens(u) : out.Ones(u)) << name;
}

void FrenchNumber(TWords& out, const int d[9]) {
  FrenchHundreds(out, d[8]);
  if (d[8] > 0 && d[7] == 0 && d[6] == 0) out << " Million ";
  FrenchTensOfGroup(out, d[7], d[6], " Million ");
  if (d[7] == 0 && d[6] > 0) out << " " << out.Ones(d[6]) << " Million ";
  FrenchHundreds(out, d[5]);
  if (d[5] > 0 && d[4] == 0 && d[3] == 0) out << " Mille ";
  FrenchTensOfGroup(out, d[4], d[3], " Mille ");
  if (d[4] == 0 && d[3] == 1) {
    if (d[5] == 0) out << " Mille ";
    else out << " " << out.Ones(1) << " Mille ";
  } else if (d[4] == 0 && d[3] > 1) {
    out << " " << out.Ones(d[3]) << " Mille ";
  }
  FrenchHundreds(out, d[2]);
  if (d[1] == 0) out << " " << out.Ones(d[0]);
  else if (d[1] == 1) out << " " << out.Teens(d[0]);
  else {
    out << " " << out.Tens(d[1]);
    if (d[1] <= 6 && d[0] == 1) out << " et " << out.Ones(1);
    else if (d[1] == 7 || d[1] == 9) out << " " << out.Teens(d[0]);
    else out << " " << out.Ones(d[0]);
  }
}

// The word of currency `index`; none outside 0 to 4.
QString Word(const std::array<QString, 5>& words, int index) {
  return index >= 0 && index < static_cast<int>(words.size()) ? words[static_cast<size_t>(index)] : QString();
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
  const QString notNegotiable = french ? QStringLiteral("Non Négociable") : QStringLiteral("Non Negociable");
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
    if (french && !dueList) return centsText + QStringLiteral(" Cents");
    return centsText + QStringLiteral(" ") + Word(words.Cents, centsOnlyCurrency);
  }

  int d[9];
  qint64 rest = whole;
  for (int i = 0; i < 9; ++i) {
    d[i] = static_cast<int>(rest % 10);
    rest /= 10;
  }
  TWords out(french ? kFrench : kEnglish);
  if (french) FrenchNumber(out, d);
  else EnglishNumber(out, d);
  out << " " << Word(words.Units, wordsCurrency);
  if (cents > 0)
    out << (french ? " et " : " and ") << " " << centsText << " " << Word(words.Cents, wordsCurrency);
  return out.Text();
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
