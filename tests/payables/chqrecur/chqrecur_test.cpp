// The recurring cheque entries launched through the loader, offscreen, on a
// fixture company of each backend: the screen without supplier field nor
// invoice picker, its captions in French; and a recurring cheque stored
// here as the list of cheques to be issued copies it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest/QTest>

#include "payables/chqduelist/chqduelist_dm.h"
#include "payables/common/cheque_edit_form.h"
#include "runtime/db/table.h"
#include "runtime/forms/db_controls.h"
#include "runtime/forms/db_grid.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/main_form.h"
#include "runtime/settings/detached.h"
#include "runtime/settings/regional.h"
#include "runtime/settings/settings_store.h"
#include "tests/payables/common/cheque_edit_fixture.h"
#include "tests/payables/common/cheque_screen_fixture.h"
#include "tests/runtime/db/db_test_config.h"
#include "tests/support/module_driver.h"

// gtest finds this overload when it prints a QString in a failed assertion, so values show as
// quoted text.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Parses a Latin-1 literal such as "1277.50" into a Currency, so the expectations compare exact
// amounts.
Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

// Builds the recurring-cheque company, then gives supplier ACME a street and a city so the address
// lookups have more than a name to copy.
void CreateCompany(Database& db) {
  CreateRecurringChequeCompany(db);
  Table sup(db, QStringLiteral("sup"));
  sup.Open();
  sup.FindKey({QStringLiteral("ACME")});
  sup.Edit();
  sup.FieldByName(QStringLiteral("Sup_adr1")).SetAsString(QStringLiteral("1 Main St"));
  sup.FieldByName(QStringLiteral("Sup_city")).SetAsString(QStringLiteral("Springfield"));
  sup.Post();
}

// Every test launches the chqrecur plug-in on a company built by CreateCompany; shown_,
// errorForms_, link_ and db_ come from the base fixture.
class ChqRecurTest : public TChequeScreenTest {
 protected:
  ChqRecurTest() : TChequeScreenTest(QStringLiteral("chqrecur"), CreateCompany) {}
  // Gives the widget focus and drains the event queue before and after the click, so
  // focus-dependent handlers get the key and anything they queue has run before the test reads the
  // state.
  static void Key(QWidget* w, Qt::Key key) {
    w->setFocus();
    QApplication::processEvents();
    QTest::keyClick(w, key);
    QApplication::processEvents();
  }
};

// The "List of suppliers" button and F2 in the name field copy a
// supplier's name and address; the cheque keeps no supplier code, and the
// screen has no supplier field.
TEST_P(ChqRecurTest, TheAddressLookupCopiesTheAddressOnly) {
  // Records each library.function pair the lookup hook is asked for and always answers ACME, as if
  // that supplier had been picked.
  QStringList asked;
  TLookupEdit::SetLookupCall([&](const QString& library, const QString& function, bool) {
    asked << library + QLatin1Char('.') + function;
    return QStringLiteral("ACME");
  });
  // What one lookup route leaves in the name, address and city edits and in the header's supplier
  // code.
  struct Seen {
    QString name, address, city, supplier;
  };
  std::vector<Seen> seen;
  // Starts true so the expectation fails if the callback never reaches the check.
  bool supplierField = true;
  Launch([&](TModuleMainForm* f) {
    supplierField = f->findChild<QWidget*>(QStringLiteral("HollenbyDBEdit31")) != nullptr;
    // Opens an insert, runs one way of calling the lookup, records the fields and cancels, so the
    // second route also starts from an empty cheque.
    const auto look = [&](const std::function<void()>& run) {
      Nav(f, nbInsert);
      run();
      seen.push_back({EditText(f, "DBEdit3"), EditText(f, "DBEdit4"), EditText(f, "DBEdit6"),
                      Editor(f).Header().FieldByName(QStringLiteral("Apchqh_fou")).AsString()});
      Nav(f, nbCancel);
    };
    // First the button, then F2 in the name edit; both must give the same result.
    look([&] { ClickButton(f, "BitBtn8"); });
    look([&] { Key(f->findChild<QWidget*>(QStringLiteral("DBEdit3")), Qt::Key_F2); });
  });
  EXPECT_FALSE(supplierField);
  // Both routes went through the same supplier picker, once each.
  EXPECT_EQ(asked, QStringList(2, QStringLiteral("vendpick.PickSupplierCode")));
  ASSERT_EQ(seen.size(), 2u);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.name, QStringLiteral("Acme Supplies"));
    EXPECT_EQ(s.address, QStringLiteral("1 Main St"));
    EXPECT_EQ(s.city, QStringLiteral("Springfield"));
    // The supplier code stays empty even though the picker answered a code.
    EXPECT_EQ(s.supplier, QString());
  }
  // No message was shown and no error form was raised during either lookup.
  EXPECT_EQ(shown_, QStringList());
  EXPECT_EQ(errorForms_, QStringList());
}

// F2 in the invoice column leaves the line being typed as it is and opens
// nothing; the payables amount stays disabled while editing, on either page.
TEST_P(ChqRecurTest, TheInvoiceColumnHasNoPicker) {
  QString invoice;
  // Each flag starts at the value the test expects not to see, so an ASSERT that returns early
  // from the callback leaves the expectations failing.
  bool inserting = false, modal = true, payablesEnabled = true, payablesOnDistribution = true;
  Launch([&](TModuleMainForm* f) {
    Nav(f, nbInsert);
    auto& e = Editor(f);
    // A line has to be open and hold an invoice before F2 reaches the grid.
    ASSERT_FALSE(e.NewLine().Refused);
    ASSERT_FALSE(e.SetLineInvoice(QStringLiteral("RENT")).Refused);
    auto* grid = f->findChild<THollenbyDBGrid*>(QStringLiteral("DBGrid1"));
    // Refreshing lets the grid show the unposted line; the current index then puts F2 on the row
    // being typed.
    grid->GridModel()->Refresh();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    Key(grid, Qt::Key_F2);
    // A modal widget other than the form itself would mean a picker had opened.
    modal = QApplication::activeModalWidget() != nullptr && QApplication::activeModalWidget() != f;
    // Still dsInsert means F2 neither posted nor cancelled the line.
    inserting = e.Lines().State() == dsInsert;
    invoice = e.Lines().FieldByName(QStringLiteral("Apchqd_invoice")).AsString();
    auto* dist1 = f->findChild<QWidget*>(QStringLiteral("Dist1"));
    payablesEnabled = dist1->isEnabled();
    // Dist1 is checked again after switching to the second page, with events drained so the page
    // change takes effect first.
    f->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
    QApplication::processEvents();
    payablesOnDistribution = dist1->isEnabled();
    Nav(f, nbCancel);
  });
  EXPECT_FALSE(modal);
  EXPECT_TRUE(inserting);
  EXPECT_EQ(invoice, QStringLiteral("RENT"));
  EXPECT_FALSE(payablesEnabled);
  EXPECT_FALSE(payablesOnDistribution);
  EXPECT_EQ(shown_, QStringList());
}

// The captions by the session's language and the international flag (the
// US wording in English only); a negative amount said in that language.
TEST_P(ChqRecurTest, TheCaptionsFollowTheSessionsLanguageAndWording) {
  struct Case {
    const char* language;
    const char* intl;
    QString caption, date, amount, general;
  };
  // The lower-case "y" switches English to the US wording, where the date caption also loses its
  // colon; the French case with "Y" keeps the French captions.
  const Case cases[] = {
      {"en", "N", QStringLiteral("Recurring cheque entries"), QStringLiteral("Cheque date:"),
       QStringLiteral("Cheque amount"), QStringLiteral("General")},
      {"en", "y", QStringLiteral("Recurring check entries"), QStringLiteral("Check date"), QStringLiteral("Check amount"),
       QStringLiteral("General")},
      {"fr", "Y", QStringLiteral("Chèques récurrents"), QStringLiteral("Date du chèque :"),
       QStringLiteral("Montant du chèque"), QStringLiteral("Général")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.intl);
    const bool french = QLatin1String(c.language) == QLatin1String("fr");
    // Language 2 for French and 1 for English, with LangCode matching the case.
    link_.Language = french ? 2 : 1;
    link_.LangCode = QLatin1String(c.language);
    // Written before the launch; set back to "N" after it, so later cases and tests start from the
    // plain wording even if an ASSERT ends the callback.
    RegionalSettingsStore().WriteString(kRegionalSection, QStringLiteral("Intl"), QLatin1String(c.intl));
    // Cleared for each case so the single expected message belongs to this launch.
    shown_.clear();
    QString caption, date, amount, general;
    Launch([&](TModuleMainForm* f) {
      // Copies: the plug-in's own texts go with its library.
      caption = DetachedString(f->windowTitle());
      date = DetachedString(f->findChild<QLabel*>(QStringLiteral("DateLabel"))->text());
      amount = DetachedString(f->findChild<QLabel*>(QStringLiteral("AmountLabel"))->text());
      general = DetachedString(f->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->tabText(0));
      Nav(f, nbInsert);
      ASSERT_FALSE(Editor(f).NewLine().Refused);
      ASSERT_FALSE(Editor(f).SetLineInvoice(QStringLiteral("RENT")).Refused);
      // The negative line amount makes the screen show the message checked below, in the session's
      // language.
      Editor(f).SetLineAmount(C("-5"));
      Nav(f, nbCancel);
    });
    RegionalSettingsStore().WriteString(kRegionalSection, QStringLiteral("Intl"), QStringLiteral("N"));
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(amount, c.amount);
    EXPECT_EQ(general, c.general);
    // Exactly one message, the module's own line for this language.
    EXPECT_EQ(shown_, QStringList{ModuleLine(QStringLiteral("chqrecur"), 13, c.language)});
  }
}

// A recurring cheque of two lines on the bank of slot 2, stored through the
// editor, joins the pending list whole: every header field but its number,
// every line field but the row and cheque numbers.
TEST_P(ChqRecurTest, TheListOfChequesToBeIssuedCopiesAStoredRecurringCheque) {
  // One wait object serves both the editor session and the list builder.
  TTestWait wait;
  {
    // Scoped so the session and its editor are gone before the tables are read back.
    TChequeEditSession s(*db_, 4, wait, RecurringChequePolicy());
    TChequeEditor& e = *s.editor;
    ASSERT_FALSE(e.Insert().Refused);
    ASSERT_TRUE(e.CopyAddress(QStringLiteral("ACME")));
    e.Header().FieldByName(QStringLiteral("Apchqh_date_imp")).SetAsDate(QDate(2024, 3, 1));
    // Chooses the bank entry whose slot is 2; the list request below names that same slot.
    for (int i = 0; i < e.Banks().size(); ++i)
      if (e.Banks()[i].Slot == 2) e.ChooseBank(i);
    // Payments 1200 and 80 − 2.50 = 77.50 make the header amount 1277.50 checked below.
    for (const auto& [ref, amount, discount] : {std::tuple{"RENT", "1200", "0"}, std::tuple{"PARKING", "80", "2.50"}}) {
      ASSERT_FALSE(e.NewLine().Refused);
      ASSERT_FALSE(e.SetLineInvoice(QString::fromLatin1(ref)).Refused);
      ASSERT_FALSE(e.SetLineAmount(C(amount)).Refused);
      ASSERT_FALSE(e.SetLineDiscount(C(discount)).Refused);
      ASSERT_FALSE(e.PostLine().Refused);
    }
    // The first Store stops and asks for the distribution check; giving Apchqh_accnt4 an account
    // lets the second Store go through.
    ASSERT_TRUE(e.Store().CheckDistribution);
    e.Header().FieldByName(QStringLiteral("Apchqh_accnt4")).SetAsInteger(5004);
    ASSERT_FALSE(e.Store().Refused);
  }
  // Asks for the cheques to be issued on slot 2's account 1010, recurring ones included; exactly
  // one cheque must be created.
  TChequeListRequest r;
  r.PrintingDate = QDate(2024, 3, 1);
  r.DueBefore = QDate(2024, 3, 31);
  r.Bank = {QStringLiteral("Bank of currency 1"), 1010, 2};
  r.IncludeRecurring = true;
  ASSERT_EQ(TChequeListBuilder(*db_).Create_cheque_list(r, wait), 1);

  Table rech(*db_, QStringLiteral("recchqh")), apch(*db_, QStringLiteral("apchqh"));
  Table recd(*db_, QStringLiteral("recchqd")), apcd(*db_, QStringLiteral("apchqd"));
  for (Table* t : {&rech, &apch, &recd, &apcd}) t->Open();
  ASSERT_EQ(rech.RecordCount(), 1);
  ASSERT_EQ(apch.RecordCount(), 1);
  rech.First();
  apch.First();
  // The pending copy gets its own number, 1.
  EXPECT_EQ(apch.FieldByName(QStringLiteral("Apchqh_seq")).AsInteger(), 1);
  EXPECT_EQ(rech.FieldByName(QStringLiteral("Apchqh_Montant")).AsCurrency(), C("1277.50"));
  // The bank distribution holds the negated amount, −1277.50.
  EXPECT_EQ(rech.FieldByName(QStringLiteral("Apchqh_dist2")).AsCurrency(), C("-1277.50"));
  // Field 0 is skipped; the other fields are compared by position, so both header tables must list
  // their fields in the same order.
  for (int i = 1; i < rech.FieldCount(); ++i)
    EXPECT_EQ(apch.Fields(i).Value(), rech.Fields(i).Value()) << rech.Fields(i).FieldName().toStdString();
  // Both line tables are ordered BySeq so their records pair up as they are walked.
  recd.SetIndexName(QStringLiteral("BySeq"));
  apcd.SetIndexName(QStringLiteral("BySeq"));
  ASSERT_EQ(recd.RecordCount(), 2);
  ASSERT_EQ(apcd.RecordCount(), 2);
  // The two tables are walked in step, and recd ends the loop; both counts were asserted to be 2
  // beforehand.
  for (recd.First(), apcd.First(); !recd.Eof(); recd.Next(), apcd.Next())
    for (int i = 0; i < recd.FieldCount(); ++i) {
      const QString name = recd.Fields(i).FieldName();
      // Compared without case so the field names match whatever case the backend reports them in.
      if (name.compare(QLatin1String("Apchqd_inc"), Qt::CaseInsensitive) == 0 ||
          name.compare(QLatin1String("Apchqd_seq"), Qt::CaseInsensitive) == 0)
        continue;
      EXPECT_EQ(apcd.Fields(i).Value(), recd.Fields(i).Value()) << name.toStdString();
    }
}

// Every test runs on SQLite and on PostgreSQL, named by backend in the test output.
INSTANTIATE_TEST_SUITE_P(Backends, ChqRecurTest, ::testing::Values(TDbBackend::SQLite, TDbBackend::PostgreSQL),
                         [](const ::testing::TestParamInfo<TDbBackend>& info) {
                           return std::string(info.param == TDbBackend::SQLite ? "SQLite" : "PostgreSQL");
                         });

}  // namespace
