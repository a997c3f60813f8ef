// The control record, the period names, the session's scratch row and the
// period dialog.

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

#include "runtime/books/bank_accounts.h"
#include "runtime/books/company_tables.h"
#include "runtime/books/ctrl.h"
#include "runtime/forms/period_frm.h"
#include "runtime/books/scratch.h"
#include "runtime/forms/dialogs.h"
#include "runtime/link/linku.h"
#include "runtime/settings/currency.h"
#include "tests/runtime/books/books_fixture.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/test_support.h"
#include "ui_period_frm.h"

namespace {

// Each parametrised test starts from fresh books, but CreateBooks runs only when DbTest::SetUp
// left a database.
class BooksTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (db_) CreateBooks(*db_);
  }
};
HB_DB_TEST_SUITE(BooksTest);

TEST_P(BooksTest, TheControlRecordGivesTheLedgerPeriodsAndTheCurrencies) {
  Table ctrl(*db_, QStringLiteral("ctrl"));
  ctrl.Open();
  // These are the fixture's values for the two ledgers.
  EXPECT_EQ(LedgerPeriod(ctrl, TLedger::Payables), 4);
  EXPECT_EQ(LedgerPeriod(ctrl, TLedger::Receivables), 9);
  SetRatesFromCtrl(ctrl);
  // The rates as stored, not narrowed to single precision.
  EXPECT_EQ(ExchangeRates[0], 1.0);
  // The index is the currency number, and index 0 is the home currency at 1.0.
  EXPECT_EQ(ExchangeRates[2], 1.47);
  EXPECT_EQ(ExchangeRates[4], 0.0091);
  // Amounts count ten-thousandths, so this is 1,000,000 home units converted to currency 2 at
  // 1.47, which gives 1,470,000.
  EXPECT_EQ(ConvertAmount(0, 2, Currency::FromCount(1'000'000'0000)), Currency::FromCount(1'470'000'0000));
  // The expected amount is 1,000,000 divided by 0.0091, written as ending in .8900 rather than the
  // .8901 that four-place rounding would give.
  EXPECT_EQ(ConvertAmount(5, 0, Currency::FromCount(1'000'000'0000)), Currency::FromCount(109'890'109'8900));
  InitCurrenciesFromCtrl(ctrl);
  // Symbols also go by currency number and come from the fixture's signs.
  EXPECT_EQ(CurrencySymbols[1], QStringLiteral("US"));
  EXPECT_EQ(CurrencySymbols[2], QStringLiteral("€"));
  EXPECT_EQ(CurrencySymbols[4], QStringLiteral("¥"));
  // Every field the modules read is there, by name and ignoring case.
  for (const char* name : {"Ctrl_ap_dname5", "CTRL_PRO_RATE02", "Ctrl_pro_tax_accnt9", "Ctrl_pmt_name10", "Ctrl_ap_curr5",
                           "Ctrl_Manual_Numbering_Q", "Ctrl_payroll_start_date", "Ctrl_IncludeAp", "Ctrl_cents5"})
    EXPECT_NE(ctrl.FindField(QLatin1String(name)), nullptr) << name;
  // Text fields are cut to their width.
  ctrl.Edit();
  ctrl.FieldByName(QStringLiteral("Ctrl_ap_dname1")).SetAsString(QStringLiteral("Over 120 days old"));
  // The field holds 12 characters, so "Over 120 days old" keeps only "Over 120 day".
  EXPECT_EQ(ctrl.FieldByName(QStringLiteral("Ctrl_ap_dname1")).AsString(), QStringLiteral("Over 120 day"));
  // Cancel drops the edit, so the record stays as the fixture wrote it.
  ctrl.Cancel();
}

TEST_P(BooksTest, PeriodNamesComeFromThePeriodTable) {
  Table periods(*db_, QStringLiteral("Periods"));
  periods.Open();
  EXPECT_EQ(PeriodName(periods, 0), QStringLiteral("Period 0"));
  EXPECT_EQ(PeriodName(periods, 13), QStringLiteral("Period 13"));
  // 14 is past the last stored period, which gives an empty name.
  EXPECT_EQ(PeriodName(periods, 14), QString());
}

// A period stored under a standard name of either language is named in the
// session's language; any other name is shown as stored.
TEST_P(BooksTest, TheCaptionNamesTheMonthInTheSessionsLanguage) {
  QTemporaryDir dir;
  // These surroundings are held for the whole test, on a temporary folder and the languages
  // source.
  TModuleTestSurroundings surroundings(dir.path(), QStringLiteral(HB_LANGUAGES_SOURCE));
  Table periods(*db_, QStringLiteral("Periods"));
  periods.Open();
  // A failed ASSERT_TRUE here returns only from the lambda, not from the test.
  const auto name = [&periods](int period, const QString& text) {
    ASSERT_TRUE(periods.FindKey({period}));
    periods.Edit();
    periods.FieldByName(QStringLiteral("Period_mth")).SetAsString(text);
    periods.Post();
  };
  name(12, QStringLiteral("December"));
  // Period 12 is stored in English and period 2 in lowercase French, while period 3 keeps its
  // fixture name, which no language translates.
  name(2, QStringLiteral("février"));
  // LinkSection is a global, and the saved copy is put back at the end so that later tests keep
  // their language.
  const TLinkSection saved = LinkSection;
  const struct {
    const char* langCode;
    int period;
    const char* caption;
  } cases[] = {
      {"fr", 12, "période courante : 12 : Décembre"}, {"en", 12, "période courante : 12 : December"},
      {"en", 2, "période courante : 2 : February"},   {"fr", 2, "période courante : 2 : Février"},
      {"fr", 3, "période courante : 3 : Period 3"},
  };
  for (const auto& c : cases) {
    LinkSection.LangCode = QLatin1String(c.langCode);
    // The caption is the prefix, the period number, " : " and the name, with a standard month name
    // capitalised in the session's language.
    EXPECT_EQ(SessionPeriodCaption(periods, QStringLiteral("période courante : "), c.period, false),
              QString::fromUtf8(c.caption));
  }
  LinkSection = saved;
}

TEST_P(BooksTest, TheSessionsScratchRowIsCreatedWhenMissingAndOthersAreLeftAlone) {
  {
    // The other session's row is posted in its own scope, so this Table is gone before `virmem`
    // opens.
    Table other(*db_, QStringLiteral("virmem"));
    other.Open();
    other.Append();
    other.FieldByName(QStringLiteral("Session_id")).SetAsInteger(4);
    other.FieldByName(QStringLiteral("Curr_1")).SetAsCurrency(Currency::Parse(QStringLiteral("9.99")));
    other.Post();
  }
  Table virmem(*db_, QStringLiteral("virmem"));
  TTestWait wait;
  for (int round = 0; round < 2; ++round) {
    // Round 1: the row is missing; round 2: a module of the session deleted it.
    EditSessionScratch(virmem, 3, wait);
    // The call leaves the row in edit state, carrying the session id and a zero amount.
    EXPECT_EQ(virmem.State(), dsEdit);
    EXPECT_EQ(virmem.FieldByName(QStringLiteral("Session_id")).AsInteger(), 3);
    EXPECT_EQ(virmem.FieldByName(QStringLiteral("Curr_1")).AsCurrency(), Currency());
    // Scratch amounts are never posted.
    virmem.FieldByName(QStringLiteral("Curr_1")).SetAsCurrency(Currency::Parse(QStringLiteral("1.5")));
    virmem.Cancel();
    // The row itself was stored, since FindKey finds it after Cancel, but the amount set during
    // the edit was not.
    ASSERT_TRUE(virmem.FindKey({3}));
    EXPECT_EQ(virmem.FieldByName(QStringLiteral("Curr_1")).AsCurrency(), Currency());
    // Deleting the row makes it missing again for the second round.
    virmem.Delete();
  }
  // An existing row is used as it is; the other session's row is untouched.
  EditSessionScratch(virmem, 4, wait);
  EXPECT_EQ(virmem.FieldByName(QStringLiteral("Curr_1")).AsCurrency(), Currency::Parse(QStringLiteral("9.99")));
  virmem.Cancel();
  // Only session 4's row remains, because session 3's row was deleted in the last round.
  EXPECT_EQ(virmem.RecordCount(), 1);
  // A negative session id is refused with kDbInvalidRequest.
  EXPECT_EQ(HB_DB_ERROR_CODE(EditSessionScratch(virmem, -1, wait)), kDbInvalidRequest);
}

// Skipped slots leave no gap in the list: each entry keeps its own slot and
// currency, whatever its position.
TEST_P(BooksTest, TheBankAccountListCarriesEachEntrysSlotAndCurrency) {
  // CreateBooks does not make `glm`, so this test creates it itself.
  db_->CreateTable(GlmTableDef());
  Table glm(*db_, QStringLiteral("glm"));
  glm.Open();
  for (const auto& [account, description] : {std::pair{1010, "Home bank"}, std::pair{1030, "Euro bank"}}) {
    glm.Append();
    glm.FieldByName(QStringLiteral("Glm_account")).SetAsInteger(account);
    glm.FieldByName(QStringLiteral("Glm_description")).SetAsString(QLatin1String(description));
    glm.Post();
  }
  // `glm` is handed to BankAccounts while it is on its description index.
  glm.SetIndexName(QStringLiteral("ByDescription"));
  Table ctrl(*db_, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.Edit();
  // Slot 1 at 0, slot 2 not in glm, slot 3 valid.
  ctrl.FieldByName(QStringLiteral("Ctrl_bank_accnt2")).SetAsInteger(1020);
  ctrl.FieldByName(QStringLiteral("Ctrl_bank_accnt3")).SetAsInteger(1030);
  ctrl.Post();
  const QList<TBankAccount> accounts = BankAccounts(ctrl, glm);
  // One entry remains: slot 1 is 0 and slot 2's account 1020 has no row in `glm`.
  ASSERT_EQ(accounts.size(), 1);
  EXPECT_EQ(accounts[0].Description, QStringLiteral("Euro bank"));
  EXPECT_EQ(accounts[0].Account, 1030);
  EXPECT_EQ(accounts[0].Slot, 3);
  EXPECT_EQ(accounts[0].Currency(), 2);
  // The result points into the list itself, and an unlisted account or 0 gives nullptr.
  EXPECT_EQ(FindBankAccount(accounts, 1030), &accounts[0]);
  EXPECT_EQ(FindBankAccount(accounts, 1020), nullptr);
  EXPECT_EQ(FindBankAccount(accounts, 0), nullptr);
}

// The currency list keeps the home entry and the named currencies only,
// each with its own number: a gap in the names moves no number.
TEST_P(BooksTest, TheCurrencyListCarriesEachEntrysNumber) {
  Table ctrl(*db_, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.Edit();
  // A name made only of spaces counts as blank, just like the empty name of currency 3.
  ctrl.FieldByName(QStringLiteral("Ctrl_curr1_name")).SetAsString(QStringLiteral("   "));
  ctrl.FieldByName(QStringLiteral("Ctrl_curr2_name")).SetAsString(QStringLiteral("Euro"));
  ctrl.FieldByName(QStringLiteral("Ctrl_curr3_name")).SetAsString(QString());
  ctrl.FieldByName(QStringLiteral("Ctrl_curr4_name")).SetAsString(QStringLiteral("Yen"));
  ctrl.Post();
  // The given text is the home entry, numbered 0, at the head of the list.
  const QList<TNumberedChoice> choices = CurrencyChoices(ctrl, QStringLiteral("Default"));
  EXPECT_EQ(choices, (QList<TNumberedChoice>{{QStringLiteral("Default"), 0}, {QStringLiteral("Euro"), 2}, {QStringLiteral("Yen"), 4}}));
  // ChoiceIndex maps a number to its position in the list, and currency 1, which was dropped,
  // gives -1.
  EXPECT_EQ(ChoiceIndex(choices, 2), 1);
  EXPECT_EQ(ChoiceIndex(choices, 4), 2);
  EXPECT_EQ(ChoiceIndex(choices, 1), -1);
  // Bank account choices are numbered by account number, not by slot.
  EXPECT_EQ(BankAccountChoices({TBankAccount{QStringLiteral("Euro bank"), 1030, 3}}),
            (QList<TNumberedChoice>{{QStringLiteral("Euro bank"), 1030}}));
}

// The period dialog: its components, the numbers it takes and the message
// in the session's language for the others.
class PeriodFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every message box is recorded and answered with OK, so no dialog blocks the test.
    SetDialogHook([this](const TDialogRequest& r) {
      messages_ << r.Text;
      return TDialogAnswer{mbOK, {}};
    });
  }
  void TearDown() override {
    // The empty hook and a default LinkSection undo what the tests set.
    SetDialogHook({});
    LinkSection = TLinkSection{};
  }
  QStringList messages_;
};

TEST_F(PeriodFormTest, TheFormHasItsComponents) {
  Tperiod_frm form;
  EXPECT_EQ(form.objectName(), QStringLiteral("period_frm"));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Change period number"));
  EXPECT_EQ(form.ui->Label1->text(), QStringLiteral("Period number"));
  // Two characters are enough for the largest valid period, 13.
  EXPECT_EQ(form.ui->HollenbyMaskEdit1->maxLength(), 2);
  EXPECT_TRUE(form.ui->Button1->isDefault());
  EXPECT_EQ(form.ui->Button1->text(), QStringLiteral("OK"));
}

TEST_F(PeriodFormTest, PeriodsZeroToThirteenCloseTheDialogAndOtherTextsAreRefusedInTheSessionsLanguage) {
  struct TCase {
    const char* text;
    int language;
    std::optional<int> period;  // nothing: refused
  };
  // Language 1 expects the English message and language 2 the French one; a leading space is
  // accepted but a trailing letter is not.
  const TCase cases[] = {
      {"0", 1, 0},         {"13", 2, 13},         {" 7", 1, 7},    {"14", 1, std::nullopt}, {"-1", 2, std::nullopt},
      {"", 1, std::nullopt}, {"  ", 2, std::nullopt}, {"a", 1, std::nullopt}, {"1a", 2, std::nullopt},
  };
  for (const TCase& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(ParsePeriodNumber(text), c.period) << c.text;
    LinkSection.Language = c.language;
    messages_.clear();
    Tperiod_frm form;
    form.show();
    // The window is made active so that setFocus and hasFocus take effect on its widgets.
    QApplication::setActiveWindow(&form);
    form.ui->HollenbyMaskEdit1->setText(text);
    form.ui->Button1->setFocus();  // as a click on it does
    form.ui->Button1->click();
    // An accepted number closes the dialog with no message, while a refused one keeps it open with
    // focus back in the edit.
    if (c.period) {
      EXPECT_TRUE(messages_.isEmpty()) << c.text;
      EXPECT_EQ(form.result(), QDialog::Accepted) << c.text;
      EXPECT_FALSE(form.isVisible()) << c.text;
    } else {
      EXPECT_EQ(messages_, QStringList{c.language == 1 ? QStringLiteral("Not a valid period number.")
                                                       : QStringLiteral("Entrez un numéro valide.")})
          << c.text;
      EXPECT_TRUE(form.isVisible()) << c.text;
      EXPECT_TRUE(form.ui->HollenbyMaskEdit1->hasFocus()) << c.text;
    }
  }
}

TEST_P(BooksTest, TheSessionPeriodChangesThroughTheDialogAndTheControlRecordKeepsItsPeriod) {
  // The hook answers OK to the refusal message shown for "14".
  SetDialogHook([](const TDialogRequest&) { return TDialogAnswer{mbOK, {}}; });
  LinkSection.Language = 1;
  Table ctrl(*db_, QStringLiteral("ctrl"));
  ctrl.Open();
  // The session starts from the payables period, 4, which is what the dialog is expected to show.
  int session = LedgerPeriod(ctrl, TLedger::Payables);
  Tperiod_frm dialog;
  // The user types 14 (refused), then 12 and OK.
  QStringList shown;
  // The timer fires only once an event loop runs, which happens inside ChangeSessionPeriod below.
  QTimer::singleShot(0, &dialog, [&] {
    shown << dialog.ui->HollenbyMaskEdit1->text();
    dialog.ui->HollenbyMaskEdit1->setText(QStringLiteral("14"));
    dialog.ui->Button1->click();
    dialog.ui->HollenbyMaskEdit1->setText(QStringLiteral("12"));
    dialog.ui->Button1->click();
  });
  session = ChangeSessionPeriod(dialog, session);
  // The dialog opened showing the current session period.
  EXPECT_EQ(shown, QStringList{QStringLiteral("4")});
  EXPECT_EQ(session, 12);
  // Closed without OK: the session keeps its period.
  QTimer::singleShot(0, &dialog, [&] {
    dialog.ui->HollenbyMaskEdit1->setText(QStringLiteral("3"));
    // Reject closes the dialog without the OK button, even though "3" is a valid number.
    dialog.reject();
  });
  EXPECT_EQ(ChangeSessionPeriod(dialog, session), 12);
  // A new Table reads `ctrl` afresh, showing that the change of session period was never written
  // to it.
  Table again(*db_, QStringLiteral("ctrl"));
  again.Open();
  EXPECT_EQ(LedgerPeriod(again, TLedger::Payables), 4);
  // This fixture has no TearDown of its own, so the hook and LinkSection are reset here.
  SetDialogHook({});
  LinkSection = TLinkSection{};
}

}  // namespace
