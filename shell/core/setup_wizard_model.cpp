/*
 * Runs the set-up wizard one page at a time. Next fills in default rates, captions, date format
 * and alignment from the chosen location before it moves on, and Back retraces that path.
 * CheckRates checks the rates both when leaving the tax page and in Result. Result then turns the
 * rates into plain text with '.' and maps each choice to the letters the settings store. The
 * constructor pads the captions to ten so that every index Next reads exists.
 */
#include "shell/core/setup_wizard_model.h"

#include <QRegularExpression>

QStringList TSetupWizardModel::Provinces() {
  return {QStringLiteral("Alberta"),          QStringLiteral("British Columbia"),
          QStringLiteral("Manitoba"),         QStringLiteral("Newfoundland"),
          QStringLiteral("New Brunswick"),    QStringLiteral("Nova Scotia"),
          QStringLiteral("Prince Edward Island"), QStringLiteral("Québec"),
          QStringLiteral("Ontario"),          QStringLiteral("Saskatchewan")};
}

QStringList TSetupWizardModel::DateFormats() {
  return {QStringLiteral("yyyy/mm/dd"), QStringLiteral("dd/mm/yyyy"), QStringLiteral("mm/dd/yyyy")};
}

TSetupWizardModel::TSetupWizardModel(QStringList captions, int language)
    : captions_(std::move(captions)), language_(language) {
  while (captions_.size() < 10) captions_ << QString();
}

std::optional<double> TSetupWizardModel::ParseRate(const QString& text) {
  // Digits are required before the separator, so ".5" and "-1" are refused. "7,5" parses as 7.5,
  // and "7." becomes "7.0", which is 7.
  static const QRegularExpression number(QStringLiteral("^\\s*(\\d+)(?:[.,](\\d*))?\\s*$"));
  const auto m = number.match(text);
  if (!m.hasMatch()) return std::nullopt;
  return QStringLiteral("%1.%2").arg(m.captured(1), m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2)).toDouble();
}

namespace {

// The rate as plain text with '.' ("7,5" gives "7.5"), or the text as typed
// when it is empty.
QString PlainRate(const QString& text) {
  QString t = text.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  // A trailing separator is dropped, so "7." is written as "7", matching how ParseRate reads it.
  if (t.endsWith(QLatin1Char('.'))) t.chop(1);
  return t;
}

}  // namespace

bool TSetupWizardModel::CheckRates() {
  badRate_.clear();
  badRateFault_ = RateFault::None;
  const struct {
    const QString* text;
    const char* name;
    bool used;
  } rates[] = {{&Gst, "edtGST", true}, {&Pst, "edtPST", true}, {&Hst, "edtHST", hstVisible_}};
  for (const auto& r : rates) {
    // An empty field passes, and HST is checked only while its field is shown.
    if (!r.used || r.text->trimmed().isEmpty()) continue;
    const std::optional<double> rate = ParseRate(*r.text);
    // Only the first refused field is reported: "150" gives AboveHundred, "abc" gives NotANumber.
    if (!rate || *rate > 100) {
      badRate_ = QString::fromLatin1(r.name);
      badRateFault_ = rate ? RateFault::AboveHundred : RateFault::NotANumber;
      return false;
    }
  }
  return true;
}

QString TSetupWizardModel::BadRateLabel() const {
  if (badRate_ == QLatin1String("edtGST")) return gstLabel_;
  if (badRate_ == QLatin1String("edtPST")) return pstLabel_;
  if (badRate_ == QLatin1String("edtHST")) return hstLabel_;
  return {};
}

bool TSetupWizardModel::Next() {
  switch (page_) {
    case InOrNotInCanada:
      // When nothing has been chosen yet, the business counts as being in Canada.
      if (InCanada.value_or(true)) {
        InCanada = true;
        if (!ProvinceIndex) ProvinceIndex = Alberta;
        page_ = WhichProvince;
      } else {
        if (!DateFormatIndex) DateFormatIndex = MonthDayYear;
        taxGroup_ = captions_[0];
        gstLabel_ = captions_[2];
        pstLabel_ = captions_[3];
        hstVisible_ = false;
        page_ = TaxInfo;
      }
      return true;
    case WhichProvince: {
      taxGroup_ = captions_[1];
      gstLabel_ = captions_[4];
      pstLabel_ = captions_[5];
      hstLabel_ = captions_[6];
      if (Gst.isEmpty()) Gst = QStringLiteral("7");
      const int p = ProvinceIndex.value_or(Alberta);
      // This relies on the enum order: Newfoundland, NewBrunswick and NovaScotia (3 to 5) use HST.
      // For them, GST and PST are forced to 0 even if they were typed.
      const bool hstProvince = p >= Newfoundland && p <= NovaScotia;
      if (hstProvince) {
        Gst = QStringLiteral("0");
        Pst = QStringLiteral("0");
        if (Hst.isEmpty()) Hst = QStringLiteral("15");
        taxGroup_ = captions_[9];
      } else if (p == Quebec) {
        if (Pst.isEmpty()) Pst = QStringLiteral("7.5");
        if (!DateFormatIndex) DateFormatIndex = DayMonthYear;
        taxGroup_ = captions_[7];
        pstLabel_ = captions_[8];
      }
      // This does not replace the day-month-year default that Quebec already set.
      if (!DateFormatIndex) DateFormatIndex = MonthDayYear;
      hstVisible_ = hstProvince;
      page_ = TaxInfo;
      return true;
    }
    case TaxInfo:
      if (!CheckRates()) return false;
      if (Symbol.isEmpty()) Symbol = QStringLiteral("$");
      if (!AlignmentIndex)
        AlignmentIndex = InCanada.value_or(true) && ProvinceIndex == Quebec && language_ == 2 ? Right : Left;
      if (CurrencyName.isEmpty()) CurrencyName = QStringLiteral("Dollars");
      if (FractionName.isEmpty()) FractionName = QStringLiteral("Cents");
      page_ = CurrencyInfo;
      return true;
    case CurrencyInfo:
      page_ = End;
      return true;
    case End:
      return false;
  }
  return false;
}

void TSetupWizardModel::Back() {
  switch (page_) {
    case InOrNotInCanada: break;
    case WhichProvince: page_ = InOrNotInCanada; break;
    // Outside Canada, the province page was skipped, so Back skips it too.
    case TaxInfo: page_ = InCanada.value_or(true) ? WhichProvince : InOrNotInCanada; break;
    case CurrencyInfo: page_ = TaxInfo; break;
    case End: page_ = CurrencyInfo; break;
  }
}

std::optional<TSetupWizardModel::TResult> TSetupWizardModel::Result() {
  if (!CheckRates()) return std::nullopt;
  TResult r;
  r.FedRate = PlainRate(Gst);
  r.ProRate1 = PlainRate(Pst);
  r.ProRate2 = PlainRate(Hst);
  r.Dollars = CurrencyName;
  r.Cents = FractionName;
  // An index outside the three formats gives an empty format.
  r.DateFmt = DateFormatIndex ? DateFormats().value(*DateFormatIndex) : QString();
  r.CurrSmbl = Symbol;
  // Intl is "n" for a business in Canada (or when nothing was chosen) and "y" otherwise.
  r.Intl = InCanada.value_or(true) ? QStringLiteral("n") : QStringLiteral("y");
  r.CurrAlign = AlignmentIndex == Right ? QStringLiteral("R") : QStringLiteral("L");
  return r;
}
