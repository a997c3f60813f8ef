// The first-run wizard's pages and the values it writes.

#include <gtest/gtest.h>

#include "shell/core/setup_wizard_model.h"

namespace {

QStringList Captions() {
  QStringList lines;
  for (int i = 0; i < 10; ++i) lines << QStringLiteral("line %1").arg(i);
  return lines;
}

using W = TSetupWizardModel;

// Outside Canada, the first Next goes straight to TaxInfo without a province page, and two more
// reach End. The result then carries the defaults: international "y", mm/dd/yyyy, and "$" on the
// left.
TEST(SetupWizardTest, OutsideCanadaWithNothingTyped) {
  W w(Captions(), 1);
  w.InCanada = false;
  ASSERT_TRUE(w.Next());
  EXPECT_EQ(w.CurrentPage(), W::TaxInfo);
  EXPECT_EQ(w.TaxGroupCaption(), QStringLiteral("line 0"));
  EXPECT_EQ(w.GstLabel(), QStringLiteral("line 2"));
  EXPECT_EQ(w.PstLabel(), QStringLiteral("line 3"));
  EXPECT_FALSE(w.HstVisible());
  ASSERT_TRUE(w.Next());
  ASSERT_TRUE(w.Next());
  EXPECT_EQ(w.CurrentPage(), W::End);
  const auto r = w.Result();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Intl, QStringLiteral("y"));
  EXPECT_EQ(r->DateFmt, QStringLiteral("mm/dd/yyyy"));
  EXPECT_EQ(r->CurrSmbl, QStringLiteral("$"));
  EXPECT_EQ(r->CurrAlign, QStringLiteral("L"));
  EXPECT_EQ(r->Dollars, QStringLiteral("Dollars"));
  EXPECT_EQ(r->Cents, QStringLiteral("Cents"));
  // From End, the three Back calls pass CurrencyInfo and TaxInfo.
  w.Back();
  w.Back();
  w.Back();
  EXPECT_EQ(w.CurrentPage(), W::InOrNotInCanada);  // back from the tax page skips the provinces
}

// Each province fixes its rates, date format, currency side, tax-group caption and HST visibility.
// Quebec puts the symbol on the right only in language 2, and inside Canada Intl is always "n".
TEST(SetupWizardTest, ProvincesSetTheirRatesFormatsAndSide) {
  const struct {
    int province;
    int language;
    const char *gst, *pst, *hst, *date, *align, *group;
    bool hst_visible;
  } cases[] = {
      {W::NovaScotia, 1, "0", "0", "15", "mm/dd/yyyy", "L", "line 9", true},
      {W::Newfoundland, 2, "0", "0", "15", "mm/dd/yyyy", "L", "line 9", true},
      {W::Quebec, 2, "7", "7.5", "", "dd/mm/yyyy", "R", "line 7", false},
      {W::Quebec, 1, "7", "7.5", "", "dd/mm/yyyy", "L", "line 7", false},
      {W::Ontario, 1, "7", "", "", "mm/dd/yyyy", "L", "line 1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.province);
    W w(Captions(), c.language);
    w.InCanada = true;
    ASSERT_TRUE(w.Next());
    EXPECT_EQ(w.ProvinceIndex, W::Alberta);  // the first when none was chosen
    w.ProvinceIndex = c.province;
    ASSERT_TRUE(w.Next());
    EXPECT_EQ(w.TaxGroupCaption(), QString::fromUtf8(c.group));
    EXPECT_EQ(w.HstVisible(), c.hst_visible);
    ASSERT_TRUE(w.Next());
    const auto r = w.Result();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->FedRate, QString::fromUtf8(c.gst));
    EXPECT_EQ(r->ProRate1, QString::fromUtf8(c.pst));
    EXPECT_EQ(r->ProRate2, QString::fromUtf8(c.hst));
    EXPECT_EQ(r->DateFmt, QString::fromUtf8(c.date));
    EXPECT_EQ(r->CurrAlign, QString::fromUtf8(c.align));
    EXPECT_EQ(r->Intl, QStringLiteral("n"));
  }
  // In Quebec with language 2 the PST label is caption 8, where the outside-Canada case in
  // language 1 used caption 3.
  W quebecFr(Captions(), 2);
  quebecFr.InCanada = true;
  quebecFr.Next();
  quebecFr.ProvinceIndex = W::Quebec;
  quebecFr.Next();
  EXPECT_EQ(quebecFr.PstLabel(), QStringLiteral("line 8"));
}

// Rates typed for Ontario survive Back. Choosing NewBrunswick then forces 0, 0 and 15, and after
// moving to Manitoba the forced GST of 0 remains as though typed while HST is hidden.
TEST(SetupWizardTest, GoingBackKeepsTypedRatesButForcedOnes) {
  W w(Captions(), 1);
  w.InCanada = true;
  w.Next();
  w.ProvinceIndex = W::Ontario;
  w.Next();
  w.Gst = QStringLiteral("5");
  w.Pst = QStringLiteral("8");
  w.Back();
  EXPECT_EQ(w.CurrentPage(), W::WhichProvince);
  w.ProvinceIndex = W::NewBrunswick;
  w.Next();
  EXPECT_EQ(w.Gst, QStringLiteral("0"));
  EXPECT_EQ(w.Pst, QStringLiteral("0"));
  EXPECT_EQ(w.Hst, QStringLiteral("15"));
  w.Back();
  w.ProvinceIndex = W::Manitoba;
  w.Next();
  EXPECT_EQ(w.Gst, QStringLiteral("0"));  // typed (forced) values stay
  EXPECT_FALSE(w.HstVisible());
}

// Under language 2, "5,5" is read as 5.5 and " 9.975 " is trimmed and read with a dot, so either
// separator is accepted. "sept" keeps the wizard on TaxInfo with no result, and BadRate names
// edtPST.
TEST(SetupWizardTest, RatesInAnyLocaleAndBadRateStaysOnItsPage) {
  W w(Captions(), 2);
  w.InCanada = false;
  w.Next();
  w.Gst = QStringLiteral("5,5");
  w.Pst = QStringLiteral("sept");
  EXPECT_FALSE(w.Next());
  EXPECT_EQ(w.CurrentPage(), W::TaxInfo);
  EXPECT_EQ(w.BadRate(), QStringLiteral("edtPST"));
  EXPECT_FALSE(w.Result());
  w.Pst = QStringLiteral(" 9.975 ");
  EXPECT_TRUE(w.Next());
  const auto r = w.Result();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->FedRate, QStringLiteral("5.5"));
  EXPECT_EQ(r->ProRate1, QStringLiteral("9.975"));
}

// A rate is a number up to 100 %; a refusal names its field and why, and
// the wizard stays on the tax page with no result.
TEST(SetupWizardTest, RatesAboveOneHundredAreRefused) {
  using F = W::RateFault;
  // Exactly 100 passes and anything above is AboveHundred. When both rates are bad, GST is
  // reported first, as in "150" / "x". An inner space, as in "7 5", is NotANumber.
  const struct {
    const char* gst;
    const char* pst;
    const char* bad;
    F fault;
  } cases[] = {
      {"100", "0", "", F::None},
      {"100,0", "99.999", "", F::None},
      {"5", "75", "", F::None},
      {"100.01", "5", "edtGST", F::AboveHundred},
      {"5", "750", "edtPST", F::AboveHundred},
      {"150", "x", "edtGST", F::AboveHundred},
      {"5", "7 5", "edtPST", F::NotANumber},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.gst) + " / " + c.pst);
    W w(Captions(), 1);
    w.InCanada = false;
    w.Next();
    w.Gst = QString::fromLatin1(c.gst);
    w.Pst = QString::fromLatin1(c.pst);
    // An empty expected field name marks a case that must pass.
    const bool ok = *c.bad == 0;
    EXPECT_EQ(w.Next(), ok);
    EXPECT_EQ(w.CurrentPage(), ok ? W::CurrencyInfo : W::TaxInfo);
    EXPECT_EQ(w.BadRate(), QString::fromLatin1(c.bad));
    EXPECT_EQ(w.BadRateFault(), c.fault);
    EXPECT_EQ(w.Result().has_value(), ok);
  }
}

}  // namespace
