#pragma once
// The first-run set-up wizard as a model of pages: where the business is,
// its tax rates, date format and currency presentation, and the values that
// closing the wizard writes to the first company's control record and to the
// shared settings. The window only shows this model.

#include <QString>
#include <QStringList>
#include <optional>

class TSetupWizardModel {
 public:
  enum Page { InOrNotInCanada = 0, WhichProvince = 1, TaxInfo = 2, CurrencyInfo = 3, End = 4 };
  enum Province {
    Alberta, BritishColumbia, Manitoba, Newfoundland, NewBrunswick, NovaScotia, PrinceEdwardIsland, Quebec,
    Ontario, Saskatchewan
  };
  enum DateFormat { YearMonthDay = 0, DayMonthYear = 1, MonthDayYear = 2 };
  enum Alignment { Left = 0, Right = 1 };

  static QStringList Provinces();
  static QStringList DateFormats();  // "yyyy/mm/dd", "dd/mm/yyyy", "mm/dd/yyyy"

  // `captions`: the ten caption lines of the tax page (translated); `language`
  // the session's language (1 English, 2 French).
  TSetupWizardModel(QStringList captions, int language);

  Page CurrentPage() const { return page_; }

  // Page 1.
  std::optional<bool> InCanada;  // "In Canada" (true) or "Outside of Canada" (false); nothing chosen yet
  // Page 2.
  std::optional<int> ProvinceIndex;
  // Page 3.
  QString Gst, Pst, Hst;
  std::optional<int> DateFormatIndex;
  // Page 4.
  QString Symbol;
  std::optional<int> AlignmentIndex;
  QString CurrencyName, FractionName;

  // What page 3 shows.
  QString TaxGroupCaption() const { return taxGroup_; }
  QString GstLabel() const { return gstLabel_; }
  QString PstLabel() const { return pstLabel_; }
  QString HstLabel() const { return hstLabel_; }
  bool HstVisible() const { return hstVisible_; }

  // Next and Back of the current page. Next on the tax page refuses a rate
  // that is not a number or is above 100 %: it returns false, names the
  // field in BadRate() and says why in BadRateFault().
  bool Next();
  void Back();
  enum class RateFault { None, NotANumber, AboveHundred };
  QString BadRate() const { return badRate_; }
  RateFault BadRateFault() const { return badRateFault_; }
  // The caption of that field as the tax page shows it ("GST rate").
  QString BadRateLabel() const;

  // Whether `text` is a rate: a number with '.' or ',' as decimal separator.
  static std::optional<double> ParseRate(const QString& text);

  // The values that Close writes. Rates are given as numbers in plain text
  // ("7.5") whatever separator was typed.
  struct TResult {
    QString FedRate, ProRate1, ProRate2;  // control record, as text
    QString Dollars, Cents;
    QString DateFmt, CurrSmbl, Intl, CurrAlign;  // section "Settings"
  };
  // The result, or nothing (and BadRate() set) when a rate is refused.
  std::optional<TResult> Result();

 private:
  bool CheckRates();

  QStringList captions_;
  int language_;
  Page page_ = InOrNotInCanada;
  QString taxGroup_, gstLabel_, pstLabel_, hstLabel_;
  bool hstVisible_ = true;
  QString badRate_;
  RateFault badRateFault_ = RateFault::None;
};
