// The client maintenance launched through the loader, offscreen, on the
// receivables fixture company (SQLite) with the data root's terms and
// territories: the field exits as the focus moves, a client created through
// the navigator and the pickers, a deletion refused for a client's
// sales, and "E-Mail" to the current client's address.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QTest>

#include "receivables/common/client_maint.h"
#include "runtime/db/table.h"
#include "runtime/forms/db_controls.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/main_form.h"
#include "runtime/link/linku.h"
#include "tests/receivables/common/receivables_fixture.h"
#include "tests/support/module_driver.h"
#include "tests/support/party_mail_check.h"

// Readable failures.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class CustMaintTest : public TModuleFormTest {
 protected:
  void SetUp() override {
    SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateReceivablesCompany);
    Database root(config_, dir_.path() + QStringLiteral("/data"));
    AddClientTermsAndTerritories(root);
  }
  void TearDown() override {
    TLookupEdit::SetLookupCall({});
    TModuleFormTest::TearDown();
  }
  void Launch(const std::function<void(TModuleMainForm*)>& act) {
    QStringList errors;
    LaunchModule(QStringLiteral("custmaint"), link_, act, &errors);
    EXPECT_EQ(errors, QStringList());
  }

  static QWidget* W(TModuleMainForm* f, const QString& name) {
    auto* w = f->findChild<QWidget*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
  }
  // The page that holds `w` shown (a hidden control takes no focus).
  static void ShowPageOf(TModuleMainForm* f, QWidget* w) {
    auto* pages = f->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    for (; w; w = w->parentWidget())
      if (pages->indexOf(w) >= 0) pages->setCurrentWidget(w);
  }
  // Replaces the text of a data-aware edit key by key (nothing typed
  // empties it), then gives the focus to `next`.
  static void Retype(TModuleMainForm* f, const QString& name, const QString& text, const QString& next) {
    auto* edit = qobject_cast<QLineEdit*>(W(f, name));
    ASSERT_NE(edit, nullptr);
    ShowPageOf(f, edit);
    edit->setFocus();
    QApplication::processEvents();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    ShowPageOf(f, W(f, next));
    W(f, next)->setFocus();
    QApplication::processEvents();
  }
  static void Click(TModuleMainForm* f, TNavigateBtn button) {
    f->findChild<TDBNavigator*>(QStringLiteral("DBNavigator1"))->Button(button)->click();
    QApplication::processEvents();
  }
  QString Line(int n) { return ModuleLine(QStringLiteral("custmaint"), n, "en"); }

  QString Stored(const QString& code, const char* field) {
    Table cli(*db_, QStringLiteral("cli"));
    cli.Open();
    return cli.FindKey({code}) ? cli.FieldByName(QLatin1String(field)).AsString() : QStringLiteral("<none>");
  }
};

// Leaving a field for its own picker button or for "Exit" postpones the
// representative, territory and terms checks; leaving for another control
// runs them and sends the focus back; the language check always runs.
TEST_F(CustMaintTest, FieldExitsSkipForTheirPickerAndExitButNotTheLanguage) {
  using namespace ClientMaint;
  struct TStep {
    const char* name;
    QString field, text, next;
    QStringList shown;   // the messages the move shows
    QString focusAfter;  // where the focus is then
  };
  std::vector<TStep> steps = {
      {"territory to its picker", kTerritory, QStringLiteral("T9"), QStringLiteral("TerrBtn"), {}, QStringLiteral("TerrBtn")},
      {"territory onwards", kTerritory, QStringLiteral("T9"), QStringLiteral("Edit_credit_limit"), {Line(UnknownTerritory)}, kTerritory},
      {"known territory", kTerritory, QStringLiteral("T1"), QStringLiteral("Edit_credit_limit"), {}, QStringLiteral("Edit_credit_limit")},
      {"representative to Exit", kSalesrep, QString(), QStringLiteral("Exit_btn"), {}, QStringLiteral("Exit_btn")},
      {"representative onwards", kSalesrep, QString(), QStringLiteral("Edit_credit_limit"), {Line(NoSalesrep)}, kSalesrep},
      {"unknown representative", kSalesrep, QStringLiteral("R9"), QStringLiteral("Edit_credit_limit"), {Line(UnknownSalesrep)}, kSalesrep},
      {"known representative", kSalesrep, QStringLiteral("R1"), QStringLiteral("Edit_credit_limit"), {}, QStringLiteral("Edit_credit_limit")},
      {"terms to its picker", kTerms, QStringLiteral("x"), QStringLiteral("TermsBtn"), {}, QStringLiteral("TermsBtn")},
      {"text terms onwards", kTerms, QStringLiteral("x"), QStringLiteral("Edit_credit_limit"), {Line(UnknownTerms)}, kTerms},
      {"known terms", kTerms, QStringLiteral("1"), QStringLiteral("Edit_credit_limit"), {}, QStringLiteral("Edit_credit_limit")},
      {"language to Exit", kLanguage, QStringLiteral("3"), QStringLiteral("Exit_btn"), {}, kLanguage},
      {"language 2", kLanguage, QStringLiteral("2"), QStringLiteral("Exit_btn"), {}, QStringLiteral("Exit_btn")},
      {"bill-to to an account button", kBillTo, QStringLiteral("NOBODY"), QStringLiteral("AccBtn1"), {}, QStringLiteral("AccBtn1")},
      {"bill-to onwards", kBillTo, QStringLiteral("NOBODY"), QStringLiteral("Edit_credit_limit"), {Line(UnknownBillTo)}, kBillTo},
      {"empty bill-to", kBillTo, QString(), QStringLiteral("Edit_credit_limit"), {}, QStringLiteral("Edit_credit_limit")},
  };
  std::vector<std::pair<QStringList, QString>> seen;
  QString dueDays;
  Launch([&](TModuleMainForm* f) {
    Click(f, nbEdit);
    for (const TStep& s : steps) {
      shown_.clear();
      Retype(f, s.field, s.text, s.next);
      seen.push_back({shown_, FocusedName()});
    }
    Retype(f, kTerms, QStringLiteral("3"), QStringLiteral("Edit_credit_limit"));
    dueDays = EditText(f, "Edit_du_days");
    Click(f, nbCancel);
  });
  ASSERT_EQ(seen.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].name);
    EXPECT_EQ(seen[i].first, steps[i].shown);
    EXPECT_EQ(seen[i].second, steps[i].focusAfter);
  }
  EXPECT_EQ(dueDays, QStringLiteral("930"));
  EXPECT_EQ(Stored(QStringLiteral("BOWEN"), "Cli_salesrep"), QStringLiteral("R1"));
}

// A new client without a code is refused with its message and the focus on
// the code, and nothing is written.
TEST_F(CustMaintTest, ABlankCodeIsRefusedWithItsMessage) {
  using namespace ClientMaint;
  const int before = Count("cli");
  QString focus;
  Launch([&](TModuleMainForm* f) {
    Click(f, nbInsert);
    Retype(f, QStringLiteral("Edit_desc"), QStringLiteral("No code"), kPostalCode);
    Retype(f, kPostalCode, QStringLiteral("H2X 1Y4"), kSalesrep);
    Retype(f, kSalesrep, QStringLiteral("R1"), kTerms);
    Retype(f, kTerms, QStringLiteral("1"), QStringLiteral("Edit_credit_limit"));
    shown_.clear();
    Click(f, nbPost);
    focus = FocusedName();
    Click(f, nbCancel);
  });
  EXPECT_EQ(shown_, QStringList{Line(NoCode)});
  EXPECT_EQ(focus, kCode);
  EXPECT_EQ(Count("cli"), before);
}

// A client inserted with the navigator, its terms from F2: its due days
// come from the terms; one without a representative is refused (line 6) and
// left on the screen; a client with a sale cannot be deleted (line 3).
TEST_F(CustMaintTest, AClientIsCreatedWithItsTermsDueDaysAndRefusalsLeaveTheFiles) {
  using namespace ClientMaint;
  QStringList calls;
  TLookupEdit::SetLookupCall([&](const QString& library, const QString& function, bool) {
    calls << library + QLatin1Char('.') + function;
    return QStringLiteral("3");
  });
  {
    Table car(*db_, QStringLiteral("car"));
    car.Open();
    car.Append();
    car.FieldByName(QStringLiteral("Car_client")).SetAsString(QStringLiteral("TRIC"));
    car.FieldByName(QStringLiteral("Car_invoice")).SetAsString(QStringLiteral("INV1"));
    car.FieldByName(QStringLiteral("Car_type")).SetAsString(QStringLiteral("1"));
    car.FieldByName(QStringLiteral("Car_date")).SetAsDate(QDate(2024, 3, 1));
    car.Post();
  }
  QStringList refusedPost, shownAfterPost, refusedDelete;
  QString pageAfterPost, focusAfterPost;
  bool taxBoxesShown = false;
  Launch([&](TModuleMainForm* f) {
    Click(f, nbInsert);
    Retype(f, kCode, QStringLiteral("newco"), QStringLiteral("Edit_desc"));  // held in upper case
    taxBoxesShown = f->findChild<QCheckBox*>(QStringLiteral("DBCheckBox1"))->isChecked() &&
                    f->findChild<QCheckBox*>(QStringLiteral("DBCheckBox2"))->isChecked();
    Retype(f, QStringLiteral("Edit_desc"), QStringLiteral("New Company"), kPostalCode);
    Retype(f, kPostalCode, QStringLiteral("H2X 1Y4"), kTerritory);  // required: Intl is "N"
    Retype(f, kTerritory, QStringLiteral("T1"), kTerms);
    QTest::keyClick(W(f, kTerms), Qt::Key_F2);
    QApplication::processEvents();
    shown_.clear();
    Click(f, nbPost);
    refusedPost = shown_;
    Retype(f, kSalesrep, QStringLiteral("R1"), QStringLiteral("Edit_credit_limit"));
    Click(f, nbPost);
    shownAfterPost = shown_;
    pageAfterPost = f->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->currentWidget()->objectName();
    focusAfterPost = FocusedName();
    // A known code typed over the record opens it for a change: given up,
    // then deleted.
    Retype(f, kCode, QStringLiteral("tric"), QStringLiteral("Search_btn"));
    Click(f, nbCancel);
    shown_.clear();
    Click(f, nbDelete);
    refusedDelete = shown_;
  });
  EXPECT_TRUE(taxBoxesShown);
  EXPECT_EQ(calls, QStringList{QStringLiteral("duepick.ArGet_Terms")});
  EXPECT_EQ(refusedPost, QStringList{Line(UnknownSalesrep)});
  EXPECT_EQ(shownAfterPost, refusedPost);
  EXPECT_EQ(Stored(QStringLiteral("NEWCO"), "Cli_name"), QStringLiteral("New Company"));
  EXPECT_EQ(Stored(QStringLiteral("NEWCO"), "Cli_terms"), QStringLiteral("3"));
  EXPECT_EQ(Stored(QStringLiteral("NEWCO"), "Cli_du_days"), QStringLiteral("930"));
  EXPECT_EQ(Stored(QStringLiteral("NEWCO"), "Cli_terr"), QStringLiteral("T1"));
  EXPECT_EQ(pageAfterPost, QStringLiteral("TabSheet1"));
  EXPECT_EQ(focusAfterPost, QStringLiteral("DBNavigator1"));
  // The navigator asks first; the deletion, agreed to, is then refused.
  EXPECT_EQ(refusedDelete, (QStringList{QStringLiteral("Delete record?"), Line(HasTransactions)}));
  EXPECT_EQ(Stored(QStringLiteral("TRIC"), "Cli_name"), QStringLiteral("Tri Client"));
}

// "E-Mail" opens a message to the current client's address; an address
// that is not a plain one opens nothing and says so.
TEST_F(CustMaintTest, EmailWritesToTheCurrentClientsAddress) {
  const TPartyMailRun run =
      RunPartyMail(*db_, QStringLiteral("cli"), QStringLiteral("Cli_code"), QStringLiteral("Cli_email"), shown_,
                   [this](const auto& act) { Launch(act); });
  EXPECT_EQ(run.opened, QList<QUrl>{QUrl(QStringLiteral("mailto:") + run.address)});
  EXPECT_EQ(run.shownFirst, QStringList());
  EXPECT_EQ(shown_, QStringList{Line(12)});
}

// An address that mail could not use is refused when the client is saved,
// on its page with the focus on it and the file unchanged; a plain one is
// saved.
TEST_F(CustMaintTest, AnAddressThatIsNotPlainIsRefusedWhenSaved) {
  using namespace ClientMaint;
  // The clients complete but for their addresses.
  Query(*db_, QStringLiteral("UPDATE cli SET cli_terms = 1, cli_postal_code = 'H2X 1Y4'")).ExecSql();
  ExpectPartyEmailsChecked(*db_, QStringLiteral("cli"), QStringLiteral("Cli_email"), kEmail, kName, kGeneralPage,
                           Line(BadEmail), shown_,
                           {{QStringLiteral("ann@b.example;bob@b.example"), true}, {QStringLiteral("ann@b.example"), false}},
                           [this](const auto& act) { Launch(act); });
}

}  // namespace
