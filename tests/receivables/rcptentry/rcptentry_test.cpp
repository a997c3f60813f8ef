// The cash receipts entry launched through the loader, offscreen, on a
// fixture company of each backend: a client chosen by its code, its invoice
// paid in the grid and accepted is in the books; the client code's rules;
// the NSF box's caption.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/forms/db_grid.h"
#include "runtime/forms/main_form.h"
#include "runtime/settings/detached.h"
#include "runtime/settings/regional.h"
#include "runtime/settings/settings_store.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/receivables/common/receivables_fixture.h"
#include "tests/support/module_driver.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

// BOWEN owes invoice V1 (150); bank account 1000 is the default receipt
// account.
void CreateCompany(Database& db) {
  CreateReceivablesCompany(db);
  AddBankAccounts(db);
  Query(db, QStringLiteral("UPDATE ctrl SET ctrl_cr_accnt1 = 1000")).ExecSql();
  Table car(db, QStringLiteral("car")), cli(db, QStringLiteral("cli"));
  car.Open();
  car.Append();
  car.FieldByName(QStringLiteral("Car_client")).SetAsString(QStringLiteral("BOWEN"));
  car.FieldByName(QStringLiteral("Car_invoice")).SetAsString(QStringLiteral("V1"));
  car.FieldByName(QStringLiteral("Car_date")).SetAsDate(QDate(2024, 2, 1));
  car.FieldByName(QStringLiteral("Car_du_date")).SetAsDate(QDate(2024, 3, 2));
  car.FieldByName(QStringLiteral("Car_type")).SetAsString(QStringLiteral("1"));
  car.FieldByName(QStringLiteral("Car_amount")).SetAsCurrency(C("150"));
  car.Post();
  cli.Open();
  cli.FindKey({QStringLiteral("BOWEN")});
  cli.Edit();
  cli.FieldByName(QStringLiteral("Cli_current_bal")).SetAsCurrency(C("150"));
  cli.Post();
}

class RcptEntryTest : public TModuleFormTest, public ::testing::WithParamInterface<TDbBackend> {
 protected:
  void SetUp() override { SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateCompany, GetParam()); }

  void Launch(const std::function<void(TModuleMainForm*)>& act) {
    LaunchModule(QStringLiteral("rcptentry"), link_, act, &errorForms_);
  }

  static void Enter(QWidget* w) {
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    QApplication::processEvents();
  }

  static void PayInGrid(TModuleMainForm* f, const char* invoice, const QString& payment) {
    TypeInGrid(f, "DBGrid1", invoice, 4, payment);
  }

  QStringList errorForms_;
};

// Enter in the client code chooses the client and moves to the date; the
// invoice paid in full in the grid is accepted, and the screen goes back
// to idle with the date box blank.
TEST_P(RcptEntryTest, AnInvoicePaidInTheGridIsAccepted) {
  QString totals, focus, dateAfter;
  Launch([&](TModuleMainForm* f) {
    auto* code = f->findChild<QLineEdit*>(QStringLiteral("Client_code_edit"));
    code->setFocus();
    QApplication::processEvents();
    code->setText(QStringLiteral("BOWEN"));
    Enter(code);
    QApplication::processEvents();
    focus = FocusedName();
    EXPECT_FALSE(code->isEnabled());
    EXPECT_EQ(f->findChild<QLabel*>(QStringLiteral("Client_Name"))->text(), QStringLiteral("Bowen Hardware"));
    PayInGrid(f, "V1", QStringLiteral("150"));
    totals = EditText(f, "DBEdit1") + QLatin1Char('/') + EditText(f, "DBEdit2");
    TypeInto(f, "DebCreRef", QStringLiteral("DEP1"), "TransMemo");
    ClickButton(f, "PostBtn");
    QApplication::processEvents();
    EXPECT_TRUE(code->isEnabled());
    dateAfter = EditText(f, "TransDate").trimmed();
  });
  EXPECT_EQ(shown_, QStringList());
  EXPECT_EQ(errorForms_, QStringList());
  EXPECT_EQ(focus, QStringLiteral("TransDate"));
  EXPECT_EQ(totals, QStringLiteral("150.00/150.00"));
  EXPECT_EQ(dateAfter.remove(QLatin1Char('/')).trimmed(), QString());
  EXPECT_EQ(Money(QStringLiteral("SELECT cli_current_bal AS v FROM cli WHERE cli_code = 'BOWEN'")), Currency());
  EXPECT_EQ(Money(QStringLiteral("SELECT car_amount AS v FROM car WHERE car_type = '2' AND car_invoice = 'V1'")), C("-150"));
  EXPECT_EQ(Count("car"), 2);
  EXPECT_EQ(Count("crorihdr"), 1);
  EXPECT_EQ(Count("croridet"), 1);
  EXPECT_EQ(Money(QStringLiteral("SELECT concil_montant AS v FROM concil WHERE concil_type = 1")), C("150"));
  EXPECT_EQ(Money(QStringLiteral("SELECT SUM(tjld_debit) - SUM(tjld_credit) AS v FROM tjld WHERE tjld_journal = 2")), Currency());
  EXPECT_EQ(Count("tjld"), 2);
}

// Tab from the client code chooses the client as Enter does: the name
// shows and the focus goes to the date.
TEST_P(RcptEntryTest, TabAndEnterInTheClientCodeChooseTheClient) {
  for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
    QString name, focus;
    Launch([&](TModuleMainForm* f) {
      auto* code = f->findChild<QLineEdit*>(QStringLiteral("Client_code_edit"));
      code->setFocus();
      QApplication::processEvents();
      code->setText(QStringLiteral("bowen"));  // held in upper case
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(code, &press);
      QApplication::processEvents();
      name = f->findChild<QLabel*>(QStringLiteral("Client_Name"))->text();
      focus = FocusedName();
    });
    EXPECT_EQ(name, QStringLiteral("Bowen Hardware")) << key;
    EXPECT_EQ(focus, QStringLiteral("TransDate")) << key;
  }
  EXPECT_EQ(shown_, QStringList());
}

// Exit and the title bar's close ask before a receipt being typed is
// dropped; No keeps it. An idle screen leaves without a question.
TEST_P(RcptEntryTest, LeavingAReceiptBeingTypedAsksFirst) {
  TLeaveAnswers answers;
  Launch([&](TModuleMainForm* f) {
    TypeInto(f, "Client_code_edit", QStringLiteral("BOWEN"), "CheckBox1");
    answers = ExitThenClose(f);
  });
  EXPECT_EQ(shown_, (QStringList{DropTypedWorkQuestion(), DropTypedWorkQuestion()}));
  EXPECT_TRUE(answers.OpenAfterNo);
  EXPECT_FALSE(answers.OpenAfterYes);
  shown_.clear();
  Launch([&](TModuleMainForm* f) { ClickButton(f, "Exit_btn"); });
  EXPECT_EQ(shown_, QStringList());
}

// An unknown code left for Cancel (Tag 13) shows nothing; left for another
// control it shows line 5 and stays in the box for the user to correct.
TEST_P(RcptEntryTest, AnUnknownClientCodeStaysForCorrection) {
  Launch([&](TModuleMainForm* f) {
    TypeInto(f, "Client_code_edit", QStringLiteral("NOBODY"), "CancelBtn");
    EXPECT_EQ(shown_, QStringList());
    ClickButton(f, "CancelBtn");
    QApplication::processEvents();
    TypeInto(f, "Client_code_edit", QStringLiteral("NOBODY"), "CheckBox2");
    EXPECT_EQ(EditText(f, "Client_code_edit"), QStringLiteral("NOBODY"));
    EXPECT_EQ(FocusedName(), QStringLiteral("Client_code_edit"));
  });
  EXPECT_EQ(shown_, QStringList{ModuleLine(QStringLiteral("rcptentry"), 5, "en")});
  EXPECT_EQ(Count("crorihdr"), 0);
}

// A refusal shows the module's line in the session's language; nothing is
// posted and the receipt stays as typed.
TEST_P(RcptEntryTest, ARefusalIsShownInTheSessionsLanguage) {
  link_.Language = 2;
  link_.LangCode = QStringLiteral("fr");
  Launch([&](TModuleMainForm* f) {
    TypeInto(f, "Client_code_edit", QStringLiteral("BOWEN"), "CheckBox1");
    PayInGrid(f, "V1", QStringLiteral("150"));
    ClickButton(f, "PostBtn");  // no reference
    QApplication::processEvents();
    EXPECT_EQ(FocusedName(), QStringLiteral("DebCreRef"));
    EXPECT_EQ(EditText(f, "Client_code_edit"), QStringLiteral("BOWEN"));
  });
  EXPECT_EQ(shown_, QStringList{ModuleLine(QStringLiteral("rcptentry"), 3, "fr")});
  EXPECT_EQ(Count("crorihdr"), 0);
  EXPECT_EQ(Money(QStringLiteral("SELECT cli_current_bal AS v FROM cli WHERE cli_code = 'BOWEN'")), C("150"));
}

// With the international wording the NSF box reads "NSF check" in English;
// French keeps its own caption.
TEST_P(RcptEntryTest, NsfBoxCaptionFollowsTheInternationalWording) {
  RegionalSettingsStore().WriteString(kRegionalSection, QStringLiteral("Intl"), QStringLiteral("y"));
  struct Case {
    int language;
    const char* code;
    const char* caption;
  };
  for (const Case& c : {Case{1, "en", "NSF check"}, Case{2, "fr", "Chèque sans provision"}}) {
    link_.Language = c.language;
    link_.LangCode = QLatin1String(c.code);
    QString caption;
    // A copy: the plug-in's own text goes with its library.
    Launch([&](TModuleMainForm* f) { caption = DetachedString(f->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->text()); });
    EXPECT_EQ(caption, QString::fromUtf8(c.caption));
  }
  RegionalSettingsStore().WriteString(kRegionalSection, QStringLiteral("Intl"), QStringLiteral("N"));
}

// A party name that holds markup shows as it stands on the entry screen.
TEST_P(RcptEntryTest, APartyNameWithMarkupShowsAsText) {
  const TMarkupLabels labels = TypePartyWithMarkupName(QStringLiteral("rcptentry"), "cli", "Cli_code",
                                                       QStringLiteral("BOWEN"), "Cli_name", "Client_code_edit", "CheckBox1");
  EXPECT_FALSE(labels.showing.isEmpty());
  EXPECT_EQ(labels.asMarkup, QStringList());
}

INSTANTIATE_TEST_SUITE_P(Backends, RcptEntryTest, ::testing::Values(TDbBackend::SQLite, TDbBackend::PostgreSQL),
                         [](const ::testing::TestParamInfo<TDbBackend>& info) {
                           return std::string(info.param == TDbBackend::SQLite ? "SQLite" : "PostgreSQL");
                         });

}  // namespace
