// Regional settings and the masks built from them.

#include "runtime/settings/regional.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "runtime/forms/mask_edit.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/settings_store.h"
#include "tests/runtime/settings/settings_fixture.h"

namespace {

using RegionalTest = MachineSettingsTest;

TEST(DateMask, DatePicturesGiveMasksThatKeepLiterals) {
  // Each date letter, in either case, becomes a digit slot 9 and every other character stays as a
  // literal, inside "!" and ";1; "; an empty picture still gets that frame.
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("DD/MM/YYYY"), QStringLiteral("!99/99/9999;1; ")},
      {QStringLiteral("YYYY-MM-DD"), QStringLiteral("!9999-99-99;1; ")},
      {QStringLiteral("mm/dd/yy"), QStringLiteral("!99/99/99;1; ")},
      {QStringLiteral("d.M.yyyy"), QStringLiteral("!9.9.9999;1; ")},
      {QString(), QStringLiteral("!;1; ")},
  };
  for (const auto& [picture, mask] : cases) {
    SCOPED_TRACE(picture.toStdString());
    EXPECT_EQ(DateMask(picture), mask);
    // The out overload replaces what the string held rather than appending to it.
    QString out = QStringLiteral("old");
    DateMask(picture, out);
    EXPECT_EQ(out, mask);
  }
}

// A date shown through a picture reads as Qt's format of the picture
// would show it: numeric pictures (made apart from Qt), pictures Qt shows
// another way (names, a year of three letters, a quote), dates outside
// four-digit years, one picture after another, and an invalid date.
TEST(DateText, ShowsWhatQtShowsForThePicture) {
  // The pictures mix both cases, a three-letter year, month names, a weekday name, a quoted
  // literal and an empty picture; the dates reach before 1900 and outside four-digit years.
  const QString pictures[] = {QStringLiteral("DD/MM/YYYY"), QStringLiteral("yyyy-mm-dd"), QStringLiteral("d.M.yy"),
                              QStringLiteral("MM/DD/YY"),   QStringLiteral("DDMMYYYY"),   QStringLiteral("D/M/YYY"),
                              QStringLiteral("DD MMM YYYY"), QStringLiteral("dddd d"),    QStringLiteral("DD/MM/YYYY 'x'"),
                              QStringLiteral("Y-M-D"),      QString()};
  const QDate dates[] = {QDate(2024, 12, 31), QDate(2001, 2, 3), QDate(1899, 12, 30), QDate(999, 7, 4),
                         QDate(12345, 1, 9), QDate(2000, 10, 1)};
  for (const QString& picture : pictures)
    for (const QDate& date : dates) {
      SCOPED_TRACE((picture + QLatin1Char(' ') + date.toString(Qt::ISODate)).toStdString());
      // DateText must match Qt's own toString of the translated format for every pair, so the two
      // stay in step.
      EXPECT_EQ(DateText(date, picture), date.toString(QtDateFormat(picture)));
    }
  EXPECT_EQ(DateText(QDate(2024, 3, 5), QStringLiteral("DD/MM/YYYY")), QStringLiteral("05/03/2024"));
  // Lowercase "m" here means the month, giving "5.3.24".
  EXPECT_EQ(DateText(QDate(2024, 3, 5), QStringLiteral("d.m.yy")), QStringLiteral("5.3.24"));
  // An invalid date shows as empty text.
  EXPECT_EQ(DateText(QDate(), QStringLiteral("DD/MM/YYYY")), QString());
}

TEST_F(RegionalTest, InitRegionalSettingsAppliesTheSettingsSection) {
  struct Case {
    const char* file;
    QString date, symbol;
    int format, negFormat;
  };
  // Section and key names match in any case, and a symbol keeps its trailing space. An alignment
  // of "L" in either case, or none, gives formats 0 and 0; "R", and even " L" with its leading
  // space, give 1 and 4. A file without a Settings section leaves the defaults "DD/MM/YYYY" and
  // "$".
  const Case cases[] = {
      {"", QStringLiteral("DD/MM/YYYY"), QStringLiteral("$"), 0, 0},
      {"[settings]\ndatefmt=YYYY-MM-DD\ncurrsmbl=€\ncurralign=R\n", QStringLiteral("YYYY-MM-DD"), QStringLiteral("€"),
       1, 4},
      {"[Settings]\nCurrAlign=l\nCurrSmbl=CHF \n", QStringLiteral("DD/MM/YYYY"), QStringLiteral("CHF "), 0, 0},
      {"[Settings]\nCurrAlign= L\n", QStringLiteral("DD/MM/YYYY"), QStringLiteral("$"), 1, 4},
      {"[Other]\nDateFmt=YY.MM.DD\n", QStringLiteral("DD/MM/YYYY"), QStringLiteral("$"), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFile(QString::fromUtf8(c.file));
    // A negative format left behind by an earlier module is not carried on.
    FormatSettings().NegCurrFormat = 4;
    InitRegionalSettings();
    const TFormatSettings& fs = FormatSettings();
    EXPECT_EQ(fs.ShortDateFormat, c.date);
    EXPECT_EQ(fs.CurrencyString, c.symbol);
    EXPECT_EQ(fs.CurrencyFormat, c.format);
    EXPECT_EQ(fs.NegCurrFormat, c.negFormat);
    // Each run also leaves a Settings section in the store, even when the file held only another
    // section.
    EXPECT_TRUE(TSettingsStore(Path()).SectionExists(QStringLiteral("Settings")));
  }
}

TEST_F(RegionalTest, SymbolAfterTheAmountShowsAfterItAndInParentheses) {
  // Alignment R alone moves the default "$" behind the amount, and negatives go in parentheses.
  WriteFile(QStringLiteral("[Settings]\nCurrAlign=R\n"));
  InitRegionalSettings();
  EXPECT_EQ(FormatCurrency(Currency::Parse(QStringLiteral("12.50"))), QStringLiteral("12.50$"));
  EXPECT_EQ(FormatCurrency(Currency::Parse(QStringLiteral("-12.50"))), QStringLiteral("(12.50$)"));
}

TEST_F(RegionalTest, IntlFlagIsReadWithItsDefault) {
  QString value;
  // With no entry the flag reads "N", and afterwards the store has a Settings section.
  ReadIntlFlag(value);
  EXPECT_EQ(value, QStringLiteral("N"));
  EXPECT_TRUE(TSettingsStore(Path()).SectionExists(QStringLiteral("Settings")));
  // The section and key match in any case, and the value keeps its own case.
  WriteFile(QStringLiteral("[SETTINGS]\nintl=y\n"));
  ReadIntlFlag(value);
  EXPECT_EQ(value, QStringLiteral("y"));
}

// Records the last edit mask and display format it was handed, so the test can see which objects
// were reached.
class FakeDateField : public QObject, public TDateMaskTarget {
 public:
  using QObject::QObject;
  void SetDateMasks(const QString& editMask, const QString& displayFormat) override {
    editMask_ = editMask;
    displayFormat_ = displayFormat;
  }
  QString editMask_, displayFormat_;
};

TEST(DateFieldMasks, EveryDateFieldOfTheOwnerGetsTheMaskAndTheFormat) {
  FakeDateField owner;
  // The tree holds the owner, a direct child, and a grandchild under a plain QObject that is not a
  // date field; the outsider has no parent in it.
  auto* child = new FakeDateField(&owner);
  auto* plain = new QObject(&owner);
  auto* grandChild = new FakeDateField(plain);
  FakeDateField outsider;
  // Every object in the tree, the owner included, that implements TDateMaskTarget gets the mask
  // from DateMask and the picture itself as display format, also past a plain QObject.
  SetDateFieldMasks(&owner, QStringLiteral("YYYY-MM-DD"));
  for (FakeDateField* field : {&owner, child, grandChild}) {
    EXPECT_EQ(field->editMask_, QStringLiteral("!9999-99-99;1; "));
    EXPECT_EQ(field->displayFormat_, QStringLiteral("YYYY-MM-DD"));
  }
  EXPECT_TRUE(outsider.editMask_.isEmpty());
}

TEST(MaskEditDateMasks, OnlyTheStandardDateMasksAreReplaced) {
  QWidget form;
  auto* panel = new QWidget(&form);
  // Only the two standard date layouts are replaced, with or without "!" and ";1; "; a mask that
  // does not save literals (";0; "), a two-digit year, another layout and an empty mask keep both
  // their EditMask and Qt input mask.
  const std::pair<QString, bool> cases[] = {
      {QStringLiteral("99/99/9999"), true},         {QStringLiteral("9999/99/99"), true},
      {QStringLiteral("!99/99/9999"), true},        {QStringLiteral("!99/99/9999;1; "), true},
      {QStringLiteral("!99/99/9999;0; "), false},   {QStringLiteral("99/99/99"), false},
      {QStringLiteral("!999-999-9999;0;_"), false}, {QString(), false},
  };
  std::vector<TMaskEdit*> edits;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Odd cases sit inside a panel, so replacement must reach edits below a child widget of the
    // form.
    auto* edit = new TMaskEdit(i % 2 ? panel : &form);  // some inside a panel
    edit->SetEditMask(cases[i].first);
    edits.push_back(edit);
  }
  std::vector<QString> inputMasks;
  // The Qt input masks are recorded before the change so the kept ones can be checked as
  // untouched.
  for (TMaskEdit* edit : edits) inputMasks.push_back(edit->inputMask());
  SetMaskEditDateMasks(&form, QStringLiteral("YYYY-MM-DD"));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].first.toStdString());
    const bool replaced = cases[i].second;
    EXPECT_EQ(edits[i]->EditMask(), replaced ? QStringLiteral("!9999-99-99;1; ") : cases[i].first);
    EXPECT_EQ(edits[i]->inputMask(), replaced ? QStringLiteral("0000-00-00") : inputMasks[i]);
  }
  // After replacement the Qt mask is "0000-00-00", so typing eight digits fills in the dashes.
  edits[0]->setText(QStringLiteral("20240131"));
  EXPECT_EQ(edits[0]->text(), QStringLiteral("2024-01-31"));
}

TEST(QtInputMask, SuiteNotationTranslatesToQtInputMasks) {
  // Suite 9 becomes Qt's 0 and suite 0 Qt's 9, which in Qt are the optional and the required
  // digit; L, l, a, A, C and c become A, a, n, N, X and x, '_' a literal space, and "<>" Qt's "!".
  // The leading "!" and the second field are dropped, the third field becomes the blank after ";",
  // a space when it is missing or empty, and a mask with no characters gives an empty Qt mask.
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("!99/99/9999;1; "), QStringLiteral("00/00/0000; ")},
      {QStringLiteral("!9999-99-99;1; "), QStringLiteral("0000-00-00; ")},
      {QStringLiteral("99/99/9999"), QStringLiteral("00/00/0000; ")},
      {QStringLiteral("000-0000;0;_"), QStringLiteral("999-9999;_")},
      {QStringLiteral("#999;1;*"), QStringLiteral("#000;*")},
      {QStringLiteral(">LL<ll<>aA"), QStringLiteral(">AA<aa!nN; ")},
      {QStringLiteral("Cc"), QStringLiteral("Xx; ")},
      {QStringLiteral("_9_"), QStringLiteral(" 0 ; ")},
      // Literals that mean something to Qt are escaped; '\' makes one.
      {QStringLiteral("Hd 9;1;_"), QStringLiteral("\\H\\d 0;_")},
      {QStringLiteral("\\0\\9\\L\\;9"), QStringLiteral("\\0\\9L\\;0; ")},
      {QStringLiteral("(999) {x}"), QStringLiteral("(000) \\{\\x\\}; ")},
      {QStringLiteral("99;1;"), QStringLiteral("00; ")},
      {QString(), QString()},
      {QStringLiteral(";1;_"), QString()},
  };
  for (const auto& [suite, qt] : cases) {
    SCOPED_TRACE(suite.toStdString());
    EXPECT_EQ(QtInputMask(suite), qt);
  }
}

TEST(QRCurrencyMask, DollarMasksTakeTheCurrencyOnItsSide) {
  struct Case {
    QString mask;
    int format;
    QString symbol, expected;
  };
  // A leading "$" takes the symbol: format 0 keeps it in front, format 1 puts it behind, and
  // format 3 leaves the mask. Only the first section of a two-section mask changes, and a mask
  // without "$" stays.
  const Case cases[] = {
      {QStringLiteral("$#,##0.00"), 1, QStringLiteral("€"), QStringLiteral("#,##0.00€")},
      {QStringLiteral("$#,##0.00"), 0, QStringLiteral("€"), QStringLiteral("€#,##0.00")},
      {QStringLiteral("$#,##0.00;($#,##0.00)"), 0, QStringLiteral("CHF"), QStringLiteral("CHF#,##0.00;($#,##0.00)")},
      {QStringLiteral("$"), 1, QStringLiteral("£"), QStringLiteral("£")},
      {QStringLiteral("#,##0.00"), 1, QStringLiteral("€"), QStringLiteral("#,##0.00")},
      {QString(), 0, QStringLiteral("€"), QString()},
      {QStringLiteral("$#,##0.00"), 3, QStringLiteral("€"), QStringLiteral("$#,##0.00")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask.toStdString());
    EXPECT_EQ(QRCurrencyMask(c.mask, c.format, c.symbol), c.expected);
  }
}

// The design mask is fixed at construction while the current mask changes; a failing item throws
// from both getters.
class FakeReportItem : public QObject, public TCurrencyMaskTarget {
 public:
  FakeReportItem(QObject* parent, QString design, bool failing = false)
      : QObject(parent), design_(design), mask_(std::move(design)), failing_(failing) {}
  QString Mask() const override {
    if (failing_) throw Exception(QStringLiteral("no mask"));
    return mask_;
  }
  void SetMask(const QString& mask) override { mask_ = mask; }
  QString DesignMask() const override {
    if (failing_) throw Exception(QStringLiteral("no mask"));
    return design_;
  }
  QString design_, mask_;
  bool failing_;
};

TEST_F(RegionalTest, ReportMasksFollowTheCurrentCurrencyAndSkipFailures) {
  FormatSettings().CurrencyString = QStringLiteral("€");
  FormatSettings().CurrencyFormat = 1;
  QObject report;
  auto* band = new QObject(&report);
  // The failing item sits among the others, so one that throws must be skipped without stopping
  // the walk; items after it and outside its band are still set.
  auto* first = new FakeReportItem(band, QStringLiteral("$#,##0.00"));
  new FakeReportItem(band, QStringLiteral("$0.00"), /*failing=*/true);
  auto* afterFailure = new FakeReportItem(&report, QStringLiteral("$#,##0"));
  auto* empty = new FakeReportItem(&report, QString());
  auto* quantity = new FakeReportItem(&report, QStringLiteral("#,##0"));
  SetQRCurrencyMasks(&report);
  EXPECT_EQ(first->mask_, QStringLiteral("#,##0.00€"));
  EXPECT_EQ(afterFailure->mask_, QStringLiteral("#,##0€"));
  // An empty mask and a mask with no "$" are left as they were.
  EXPECT_EQ(empty->mask_, QString());
  EXPECT_EQ(quantity->mask_, QStringLiteral("#,##0"));

  // Applied again with other settings, the masks come from the design masks.
  FormatSettings().CurrencyString = QStringLiteral("US$");
  FormatSettings().CurrencyFormat = 0;
  // The result is "US$#,##0.00", not a mask that still carries the "€" set by the first pass.
  SetQRCurrencyMasks(&report);
  EXPECT_EQ(first->mask_, QStringLiteral("US$#,##0.00"));
  EXPECT_EQ(afterFailure->mask_, QStringLiteral("US$#,##0"));
  EXPECT_EQ(quantity->mask_, QStringLiteral("#,##0"));
}

TEST(ReportCurrencyMask, RulesApplyOnceToTheDesignMask) {
  // The table lists the symbols a design mask may already carry, so "CHF" or "US$" in front is
  // taken whole as the old symbol.
  const std::array<QString, 5> symbols = {QStringLiteral("€"), QStringLiteral("US$"), QStringLiteral("£"),
                                          QStringLiteral("CHF"), QStringLiteral("DM")};
  struct Case {
    QString design;
    int format;
    QString symbol, expected;
  };
  const Case cases[] = {
      // The design symbol "$" takes the new symbol on the format's side.
      {QStringLiteral("$#,##0.00"), 1, QStringLiteral("€"), QStringLiteral("#,##0.00€")},
      {QStringLiteral("$#,##0.00"), 0, QStringLiteral("US$"), QStringLiteral("US$#,##0.00")},
      {QStringLiteral("$###,###,##0.00"), 0, QStringLiteral(" "), QStringLiteral(" ###,###,##0.00")},
      {QStringLiteral("$#,##0.00"), 0, QString(), QStringLiteral("#,##0.00")},  // a currency without a symbol
      // a. format 0: a leading symbol or space is replaced, the whole symbol.
      {QStringLiteral(" #,##0.00"), 0, QStringLiteral("£"), QStringLiteral("£#,##0.00")},
      {QStringLiteral("CHF#,##0.00"), 0, QStringLiteral("€"), QStringLiteral("€#,##0.00")},
      {QStringLiteral("US$#,##0.00"), 0, QStringLiteral("DM"), QStringLiteral("DM#,##0.00")},
      // b. format 1: a one-character symbol or a space moves behind.
      {QStringLiteral("$0.00"), 1, QStringLiteral("£"), QStringLiteral("0.00£")},
      {QStringLiteral(" #,##0.00"), 1, QStringLiteral("US$"), QStringLiteral("#,##0.00US$")},
      {QStringLiteral("£#,##0.00"), 1, QStringLiteral("CHF"), QStringLiteral("#,##0.00CHF")},
      {QStringLiteral("US$#,##0.00"), 1, QStringLiteral("€"), QStringLiteral("US$#,##0.00")},
      // c. a mask with the symbol after the amount.
      {QStringLiteral("#,##0.00€"), 0, QStringLiteral("US$"), QStringLiteral("#,##0.00US$")},
      {QStringLiteral("#,##0.00CHF"), 1, QStringLiteral("£"), QStringLiteral("#,##0.00£")},
      {QStringLiteral("#,##0.00 "), 1, QStringLiteral("€"), QStringLiteral("#,##0.00€")},
      // ... but no other ending is cut off.
      {QStringLiteral("#,##0.00;(#,##0.00)"), 0, QStringLiteral("€"), QStringLiteral("#,##0.00;(#,##0.00)")},
      {QStringLiteral("#,##0.00%"), 1, QStringLiteral("€"), QStringLiteral("#,##0.00%")},
      {QStringLiteral("#,##0.##"), 1, QStringLiteral("€"), QStringLiteral("#,##0.##")},
      // d. anything else, and masks that are not an amount's, stay.
      {QStringLiteral("#,##0.00"), 1, QStringLiteral("€"), QStringLiteral("#,##0.00")},
      {QStringLiteral("0.00"), 0, QStringLiteral("€"), QStringLiteral("0.00")},
      {QStringLiteral("(#,##0.00)"), 0, QStringLiteral("€"), QStringLiteral("(#,##0.00)")},
      {QStringLiteral("DD/MM/YYYY"), 0, QStringLiteral("€"), QStringLiteral("DD/MM/YYYY")},
      {QString(), 0, QStringLiteral("€"), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.design.toStdString() + " / " + std::to_string(c.format) + " / " + c.symbol.toStdString());
    EXPECT_EQ(ReportCurrencyMask(c.design, c.format, c.symbol, symbols), c.expected);
  }
}

TEST_F(RegionalTest, ReportCurrencyChangesNeverPileUp) {
  // Choice k from 1 up takes CurrencySymbols[k - 1], as the cases fit: 3 gives "US$", 1 gives "$"
  // and 5 the empty fifth entry; choice 0 gives a blank.
  CurrencySymbols = {QStringLiteral("$"), QStringLiteral("€"), QStringLiteral("US$"), QStringLiteral("£"),
                     QString()};
  QObject report;
  auto* amount = new FakeReportItem(&report, QStringLiteral("$#,##0.00"));
  auto* spaced = new FakeReportItem(&report, QStringLiteral(" #,##0.00"));
  // The failing item must not stop the other items from being switched.
  new FakeReportItem(&report, QStringLiteral("$0.00"), /*failing=*/true);
  auto* empty = new FakeReportItem(&report, QString());
  auto* after = new FakeReportItem(&report, QStringLiteral("#,##0.00$"));
  for (int format : {0, 1}) {
    SCOPED_TRACE(format);
    FormatSettings().CurrencyFormat = format;
    FormatSettings().CurrencyString = QStringLiteral("$");
    // Applying the "$" just set makes each format run start from the design masks before
    // switching.
    SetQRCurrencyMasks(&report);
    SetReportCurrency(&report, 3);  // one switch to US$
    const QStringList once = {amount->mask_, spaced->mask_, after->mask_};
    EXPECT_EQ(once[0], format == 0 ? QStringLiteral("US$#,##0.00") : QStringLiteral("#,##0.00US$"));
    EXPECT_EQ(FormatSettings().CurrencyString, QStringLiteral("US$"));

    // $ -> € -> $ -> US$, three times over, from the state the last run left.
    for (int round = 0; round < 3; ++round)
      for (int selection : {1, 2, 1, 3}) SetReportCurrency(&report, selection);
    // Twelve more switches ending on US$ leave the same masks as the single switch, so symbols
    // never pile up on one another.
    EXPECT_EQ((QStringList{amount->mask_, spaced->mask_, after->mask_}), once);
    EXPECT_EQ(empty->mask_, QString());

    SetReportCurrency(&report, 0);  // no symbol: a blank in its place
    EXPECT_EQ(amount->mask_, format == 0 ? QStringLiteral(" #,##0.00") : QStringLiteral("#,##0.00 "));
    EXPECT_EQ(FormatSettings().CurrencyString, QStringLiteral(" "));
    // The fifth symbol is empty, so the mask is left with no symbol on either side.
    SetReportCurrency(&report, 5);  // a currency without a symbol
    EXPECT_EQ(amount->mask_, QStringLiteral("#,##0.00"));
  }

  // A choice that is not a currency changes nothing.
  const QString before = amount->mask_;
  // Choices 6 and -1 throw; the mask keeps its last state and CurrencyString stays empty from
  // choice 5.
  EXPECT_THROW(SetReportCurrency(&report, 6), Exception);
  EXPECT_THROW(SetReportCurrency(&report, -1), Exception);
  EXPECT_EQ(amount->mask_, before);
  EXPECT_EQ(FormatSettings().CurrencyString, QString());
}

}  // namespace
