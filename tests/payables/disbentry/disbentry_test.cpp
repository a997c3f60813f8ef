// The cash disbursements entry launched through the loader, offscreen, on
// a fixture company of each backend: a supplier chosen, its invoices paid
// in the grid and accepted are in the books; a refusal shows its message
// line in the session's language.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/forms/db_grid.h"
#include "runtime/forms/main_form.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/support/module_driver.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

// A payables row of ACME.
void AddCap(Database& db, const char* invoice, const char* ref, const QDate& date, const char* type, const char* amount) {
  Table cap(db, QStringLiteral("cap"));
  cap.Open();
  cap.Append();
  cap.FieldByName(QStringLiteral("Cap_supplier")).SetAsString(QStringLiteral("ACME"));
  cap.FieldByName(QStringLiteral("Cap_invoice")).SetAsString(QLatin1String(invoice));
  cap.FieldByName(QStringLiteral("Cap_ref")).SetAsString(QLatin1String(ref));
  cap.FieldByName(QStringLiteral("Cap_date")).SetAsDate(date);
  cap.FieldByName(QStringLiteral("Cap_du_date")).SetAsDate(QDate(2024, 3, 2));
  cap.FieldByName(QStringLiteral("Cap_type")).SetAsString(QLatin1String(type));
  cap.FieldByName(QStringLiteral("Cap_amount")).SetAsCurrency(C(amount));
  cap.Post();
}

// ACME owes invoices A (100) and B (50); bank account 1000 is the default
// disbursement account.
void CreateCompany(Database& db) {
  CreatePayablesCompany(db);
  AddBankAccounts(db);
  for (const auto& [invoice, amount] : {std::pair{"A", "100"}, std::pair{"B", "50"}})
    AddCap(db, invoice, "", QDate(2024, 2, 1), "1", amount);
  Table sup(db, QStringLiteral("sup"));
  sup.Open();
  sup.FindKey({QStringLiteral("ACME")});
  sup.Edit();
  sup.FieldByName(QStringLiteral("Sup_current_bal")).SetAsCurrency(C("150"));
  sup.Post();
}

class DisbEntryTest : public TModuleFormTest, public ::testing::WithParamInterface<TDbBackend> {
 protected:
  void SetUp() override { SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateCompany, GetParam()); }

  void Launch(const std::function<void(TModuleMainForm*)>& act) {
    LaunchModule(QStringLiteral("disbentry"), link_, act, &errorForms_);
  }

  static void PayInGrid(TModuleMainForm* f, const char* invoice, const QString& payment) {
    TypeInGrid(f, "DBGrid1", invoice, 4, payment);
  }

  QStringList errorForms_;
};

TEST_P(DisbEntryTest, InvoicesPaidInTheGridAreAccepted) {
  QString totals;
  Launch([&](TModuleMainForm* f) {
    TypeInto(f, "Client_code_edit", QStringLiteral("ACME "), "CheckBox1");
    EXPECT_EQ(EditText(f, "Client_code_edit"), QStringLiteral("ACME"));
    EXPECT_FALSE(f->findChild<QWidget*>(QStringLiteral("Client_code_edit"))->isEnabled());
    PayInGrid(f, "A", QStringLiteral("100"));
    PayInGrid(f, "B", QStringLiteral("20"));
    totals = EditText(f, "DBEdit1") + QLatin1Char('/') + EditText(f, "DBEdit2");
    TypeInto(f, "DebCreRef", QStringLiteral("CHQ1"), "TransMemo");
    ClickButton(f, "PostBtn");
    QApplication::processEvents();
    EXPECT_TRUE(f->findChild<QWidget*>(QStringLiteral("Client_code_edit"))->isEnabled());
  });
  EXPECT_EQ(shown_, QStringList());
  EXPECT_EQ(errorForms_, QStringList());
  EXPECT_EQ(totals, QStringLiteral("120.00/120.00"));
  EXPECT_EQ(Money(QStringLiteral("SELECT sup_current_bal AS v FROM sup WHERE sup_code = 'ACME'")), C("30"));
  EXPECT_EQ(Money(QStringLiteral("SELECT SUM(cap_amount) AS v FROM cap WHERE cap_type = '2'")), C("-120"));
  EXPECT_EQ(Count("cap"), 4);
  EXPECT_EQ(Count("cdorihdr"), 1);
  EXPECT_EQ(Count("cdoridet"), 2);
  EXPECT_EQ(Money(QStringLiteral("SELECT concil_montant AS v FROM concil")), C("-120"));
  EXPECT_EQ(Money(QStringLiteral("SELECT SUM(tjld_debit) - SUM(tjld_credit) AS v FROM tjld")), Currency());
  EXPECT_EQ(Count("tjld"), 2);
}

TEST_P(DisbEntryTest, ARefusalIsShownInTheSessionsLanguage) {
  link_.Language = 2;
  link_.LangCode = QStringLiteral("fr");
  Launch([&](TModuleMainForm* f) {
    TypeInto(f, "Client_code_edit", QStringLiteral("ACME"), "CheckBox1");
    PayInGrid(f, "A", QStringLiteral("100"));
    ClickButton(f, "PostBtn");  // no reference
    QApplication::processEvents();
    EXPECT_EQ(FocusedName(), QStringLiteral("DebCreRef"));
  });
  EXPECT_EQ(shown_, QStringList{ModuleLine(QStringLiteral("disbentry"), 3, "fr")});
  EXPECT_EQ(Count("cdorihdr"), 0);
  EXPECT_EQ(Money(QStringLiteral("SELECT sup_current_bal AS v FROM sup WHERE sup_code = 'ACME'")), C("150"));
}

// A party name that holds markup shows as it stands on the entry screen.
TEST_P(DisbEntryTest, APartyNameWithMarkupShowsAsText) {
  const TMarkupLabels labels = TypePartyWithMarkupName(QStringLiteral("disbentry"), "sup", "Sup_code",
                                                       QStringLiteral("ACME"), "Sup_name", "Client_code_edit", "CheckBox1");
  EXPECT_FALSE(labels.showing.isEmpty());
  EXPECT_EQ(labels.asMarkup, QStringList());
}

// A reference already used for an invoice paid on that date, then an
// invoice paid at another station since the supplier was chosen: each is
// told, naming it, nothing is written and the module stays open; the first
// leaves the screen as typed, the second reads the open invoices again,
// without payments, and the distribution follows.
TEST_P(DisbEntryTest, AReferenceUsedOrAnInvoicePaidMeanwhileIsToldAndNothingIsWritten) {
  AddCap(*db_, "A", "CHQ1", QDate::currentDate(), "2", "-10");
  const int rows = Count("cap");
  QStringList grid, totals;
  Launch([&](TModuleMainForm* f) {
    TypeInto(f, "Client_code_edit", QStringLiteral("ACME"), "CheckBox1");
    PayInGrid(f, "A", QStringLiteral("90"));
    TypeInto(f, "DebCreRef", QStringLiteral("CHQ1"), "TransMemo");
    ClickButton(f, "PostBtn");
    QApplication::processEvents();
    EXPECT_FALSE(f->findChild<QWidget*>(QStringLiteral("Client_code_edit"))->isEnabled());
    EXPECT_EQ(EditText(f, "DebCreRef"), QStringLiteral("CHQ1"));
    grid << GridColumn(f, "DBGrid1", 4).join(QLatin1Char(','));
    totals << EditText(f, "DBEdit1") + QLatin1Char('/') + EditText(f, "DBEdit2");

    TypeInto(f, "DebCreRef", QStringLiteral("CHQ2"), "TransMemo");
    PayInGrid(f, "B", QStringLiteral("50"));
    AddCap(*db_, "B", "OTHER", QDate::currentDate(), "2", "-50");  // another station
    ClickButton(f, "PostBtn");
    QApplication::processEvents();
    grid << GridColumn(f, "DBGrid1", 3).join(QLatin1Char(',')) << GridColumn(f, "DBGrid1", 4).join(QLatin1Char(','));
    totals << EditText(f, "DBEdit1") + QLatin1Char('/') + EditText(f, "DBEdit2");
  });
  EXPECT_EQ(errorForms_, QStringList());
  EXPECT_EQ(shown_, (QStringList{ModuleLine(QStringLiteral("disbentry"), 19, "en").arg(QStringLiteral("CHQ1")),
                                 ModuleLine(QStringLiteral("disbentry"), 18, "en").arg(QStringLiteral("B"))}));
  EXPECT_EQ(grid, (QStringList{"90.00,0.00", "90.00,0.00", "0.00,0.00"}));
  EXPECT_EQ(totals, (QStringList{"90.00/90.00", "0.00/0.00"}));
  EXPECT_EQ(Count("cap"), rows + 1);  // the other station's row only
  EXPECT_EQ(Count("cdorihdr"), 0);
  EXPECT_EQ(Count("tjld"), 0);
  EXPECT_EQ(Money(QStringLiteral("SELECT sup_current_bal AS v FROM sup WHERE sup_code = 'ACME'")), C("150"));
}

INSTANTIATE_TEST_SUITE_P(Backends, DisbEntryTest, ::testing::Values(TDbBackend::SQLite, TDbBackend::PostgreSQL),
                         [](const ::testing::TestParamInfo<TDbBackend>& info) {
                           return std::string(info.param == TDbBackend::SQLite ? "SQLite" : "PostgreSQL");
                         });

}  // namespace
