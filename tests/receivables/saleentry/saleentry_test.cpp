// The sales and adjustments entry launched through the loader, offscreen, on
// a fixture company (SQLite).

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "ledger/entry.h"
#include "receivables/common/receivables_profile.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/main_form.h"
#include "runtime/forms/status_bar.h"
#include "runtime/lang/language_db.h"
#include "tests/receivables/common/receivables_fixture.h"
#include "tests/runtime/db/db_test_config.h"
#include "tests/support/module_driver.h"
#include "tests/support/test_support.h"

namespace {

// Reads a decimal amount given as text, so each amount in the tests reads as it would be typed,
// e.g. C("150").
Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

// Each test builds a fresh receivables company, launches the saleentry module on it and compares
// the messages the module shows, gathered in shown_, with the module's own text lines.
class SaleEntryTest : public TModuleFormTest {
 protected:
  // No backend is passed to SetUpCompany here, unlike the receipts tests, so these tests run on a
  // single company of the default backend.
  void SetUp() override { SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateReceivablesCompany); }

  void Launch(const std::function<void(TModuleMainForm*)>& act) { LaunchModule(QStringLiteral("saleentry"), link_, act); }

  // Expected messages are built from the module's text line n in the given language, so the checks
  // follow its wording instead of fixed strings.
  QString Line(int n, const char* language = "en") { return ModuleLine(QStringLiteral("saleentry"), n, language); }

  // A missing client fails the check but the read still goes on, so the balance of whatever row is
  // current comes back.
  Currency Balance(const char* client) {
    Table t(*db_, QStringLiteral("cli"));
    t.Open();
    EXPECT_TRUE(t.FindKey({QString::fromLatin1(client)}));
    return t.FieldByName(QStringLiteral("Cli_current_bal")).AsCurrency();
  }

};

TEST_F(SaleEntryTest, SaleTypedIntoTheFormIsPosted) {
  QString caption, tab, name, message, parameter;
  Launch([&](TModuleMainForm* f) {
    caption = f->windowTitle();
    tab = f->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->tabText(0);
    TypeInto(f, "Hollenbydbedit1", QStringLiteral("BOWEN"), "InvoiceNum");
    name = f->findChild<QLabel*>(QStringLiteral("CliName_lbl"))->text();
    TypeInto(f, "InvoiceNum", QStringLiteral("s150"), "Debit1");
    TypeInto(f, "Debit1", QStringLiteral("150"), "Credit2");
    TypeInto(f, "Credit2", QStringLiteral("150"), "PostBtn");
    ClickButton(f, "PostBtn");
    message = f->findChild<TStatusBar*>()->currentMessage();
    // Copied into a QString inside the callback, while the module is still open, so the check
    // below sees the value it left in the link section.
    parameter = QString(LinkSection.Parameter.constData(), LinkSection.Parameter.size());
  });
  EXPECT_EQ(caption, QStringLiteral("Sales and adjustments current period is 9 : Period 9"));
  EXPECT_EQ(tab, QStringLiteral("Sales/adjustment entry"));
  EXPECT_EQ(name, QStringLiteral("Bowen Hardware"));
  EXPECT_EQ(shown_, QStringList());
  EXPECT_EQ(message, Line(17));
  EXPECT_EQ(parameter, QStringLiteral("N"));
  EXPECT_EQ(Balance("BOWEN"), C("150"));
  // A cross join: with only the one car row, the first result row holds the sale's invoice, type
  // and salesman with the journal of one of the two ledger lines.
  Query q(*db_, QStringLiteral("SELECT car_invoice AS i, car_type AS t, car_slsm AS s, tjld_journal AS j FROM car, tjld"));
  q.Open();
  EXPECT_EQ(q.AsString(QStringLiteral("i")), QStringLiteral("S150"));
  EXPECT_EQ(q.AsString(QStringLiteral("t")), QStringLiteral("1"));
  EXPECT_EQ(q.AsString(QStringLiteral("s")), QStringLiteral("R1"));
  EXPECT_EQ(q.AsInteger(QStringLiteral("j")), 1);
  EXPECT_EQ(Count("tjld"), 2);
  EXPECT_EQ(Count("arori"), 1);
}

// A client on credit hold is refused on leaving its code and the focus
// stays, but not when the focus leaves for Exit; reached through the list
// of clients, it is refused at Accept, and nothing is posted.
TEST_F(SaleEntryTest, AClientOnHoldIsRefused) {
  // The list of clients is replaced by a call that always answers HELD, so SearchBtn picks that
  // client without a dialog.
  TLookupEdit::SetLookupCall([](const QString&, const QString&, bool) { return QStringLiteral("HELD"); });
  QString focusAfterHold, labelAfterHold;
  QStringList shownBeforeExit;
  Launch([&](TModuleMainForm* f) {
    TypeInto(f, "Hollenbydbedit1", QStringLiteral("HELD"), "InvoiceNum");
    focusAfterHold = FocusedName();
    labelAfterHold = f->findChild<QLabel*>(QStringLiteral("CliName_lbl"))->text();
    TypeInto(f, "Hollenbydbedit1", QStringLiteral("HELD"), "Exit_btn");
    shownBeforeExit = shown_;
    ClickButton(f, "SearchBtn");  // the list of clients gives HELD
    f->findChild<QWidget*>(QStringLiteral("Exit_btn"))->setFocus();
    QApplication::processEvents();
    TypeInto(f, "InvoiceNum", QStringLiteral("H1"), "Debit1");
    TypeInto(f, "Debit1", QStringLiteral("10"), "Credit2");
    TypeInto(f, "Credit2", QStringLiteral("10"), "PostBtn");
    ClickButton(f, "PostBtn");
  });
  EXPECT_EQ(focusAfterHold, QStringLiteral("Hollenbydbedit1"));
  EXPECT_EQ(labelAfterHold, QString());
  EXPECT_EQ(shownBeforeExit, QStringList{Line(2)});
  EXPECT_EQ(shown_, (QStringList{Line(2), Line(2)}));
  // The sum is 0 only if none of the three tables got a row.
  EXPECT_EQ(Count("tjld") + Count("car") + Count("arori"), 0);
}

// The invoice field: a sale number already used is refused and kept,
// selected; the receivables line of a credit note refuses a debit (line 11)
// and a debit note's refuses a credit (line 10).
TEST_F(SaleEntryTest, InvoiceAndReceivablesLineRefusals) {
  TTestWait wait;
  // Posted before launch so that invoice S1 is already taken when it is typed again.
  TEntryPosting(*db_, ReceivablesProfile()).Post(SampleSale(QStringLiteral("S1"), C("100")), wait);
  QString invoiceAfter, selected, debitAfter, creditAfter;
  bool codeEnabled = false;
  Launch([&](TModuleMainForm* f) {
    TypeInto(f, "Hollenbydbedit1", QStringLiteral("BOWEN"), "InvoiceNum");
    TypeInto(f, "InvoiceNum", QStringLiteral("s1"), "Debit1");
    QApplication::processEvents();
    invoiceAfter = EditText(f, "InvoiceNum");
    selected = f->findChild<QLineEdit*>(QStringLiteral("InvoiceNum"))->selectedText();
    codeEnabled = f->findChild<QWidget*>(QStringLiteral("Hollenbydbedit1"))->isEnabled();
    f->findChild<QComboBox*>(QStringLiteral("TransType"))->setCurrentIndex(2);  // Credit
    TypeInto(f, "InvoiceNum", QStringLiteral("S1"), "DebCreRef");
    TypeInto(f, "DebCreRef", QStringLiteral("CN1"), "Debit1");
    TypeInto(f, "Debit1", QStringLiteral("40"), "Credit1");
    debitAfter = EditText(f, "Debit1");
    f->findChild<QComboBox*>(QStringLiteral("TransType"))->setCurrentIndex(1);  // Debit
    TypeInto(f, "Credit1", QStringLiteral("40"), "Debit2");
    creditAfter = EditText(f, "Credit1");
  });
  EXPECT_EQ(shown_, (QStringList{Line(0), Line(11), Line(10)}));
  EXPECT_EQ(invoiceAfter, QStringLiteral("S1"));
  EXPECT_EQ(selected, QStringLiteral("S1"));
  EXPECT_TRUE(codeEnabled);
  EXPECT_EQ(debitAfter, QStringLiteral("0.00"));
  EXPECT_EQ(creditAfter, QStringLiteral("0.00"));
}

// Period 0 is captioned like any other; "Change period" while the
// receivables period is 0 gives lines 12 and 13 around "0" and the new
// period.
TEST_F(SaleEntryTest, PeriodZeroCaptions) {
  {
    // The period is set to 0 before launch so the first caption already reads period 0.
    Table ctrl(*db_, QStringLiteral("ctrl"));
    ctrl.Open();
    ctrl.First();
    ctrl.Edit();
    ctrl.FieldByName(QStringLiteral("Ctrl_ar_period")).SetAsInteger(0);
    ctrl.Post();
  }
  QString atStart, changed;
  Launch([&](TModuleMainForm* f) {
    atStart = f->windowTitle();
    // ClickButton blocks while the period dialog runs, so a 10 ms timer polls for the modal
    // period_frm, types 5 and clicks Button1; until that dialog is up, each tick does nothing.
    QTimer dialog;
    dialog.setInterval(10);
    QObject::connect(&dialog, &QTimer::timeout, &dialog, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || w->objectName() != QLatin1String("period_frm")) return;
      w->findChild<QLineEdit*>(QStringLiteral("HollenbyMaskEdit1"))->setText(QStringLiteral("5"));
      w->findChild<QPushButton*>(QStringLiteral("Button1"))->setFocus();
      w->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    dialog.start();
    ClickButton(f, "SpeedButton4");
    changed = f->windowTitle();
  });
  EXPECT_EQ(atStart, QStringLiteral("Sales and adjustments current period is 0 : Period 0"));
  EXPECT_EQ(changed, Line(12) + QStringLiteral("0") + Line(13) + QStringLiteral("5"));
}

// "E-Mail to" takes the client's address only when it is a plain one;
// "Print screen" is there.
TEST_F(SaleEntryTest, EmailRefusesAnAddressThatIsNotPlain) {
  {
    Table cli(*db_, QStringLiteral("cli"));
    cli.Open();
    ASSERT_TRUE(cli.FindKey({QStringLiteral("BOWEN")}));
    cli.Edit();
    cli.FieldByName(QStringLiteral("Cli_email")).SetAsString(QStringLiteral("ap@bowen.example?bcc=x@y.example"));
    cli.Post();
  }
  bool printShown = false;
  Launch([&](TModuleMainForm* f) {
    // Checked relative to the form, since the offscreen form itself may not count as visible.
    printShown = f->findChild<QWidget*>(QStringLiteral("PrintBtn"))->isVisibleTo(f);
    TypeInto(f, "Hollenbydbedit1", QStringLiteral("BOWEN"), "InvoiceNum");
    ClickButton(f, "EmailBtn");
  });
  EXPECT_TRUE(printShown);
  EXPECT_EQ(shown_, QStringList{Line(19)});
}

// A party name that holds markup shows as it stands on the entry screen.
TEST_F(SaleEntryTest, APartyNameWithMarkupShowsAsText) {
  // A non-empty showing list with an empty asMarkup list means the name appeared and no label took
  // it as markup.
  const TMarkupLabels labels = TypePartyWithMarkupName(QStringLiteral("saleentry"), "cli", "Cli_code",
                                                       QStringLiteral("BOWEN"), "Cli_name", "Hollenbydbedit1", "InvoiceNum");
  EXPECT_FALSE(labels.showing.isEmpty());
  EXPECT_EQ(labels.asMarkup, QStringList());
}

}  // namespace
