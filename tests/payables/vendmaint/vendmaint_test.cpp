// The supplier maintenance launched through the loader, offscreen, on a
// fixture company (SQLite): a supplier inserted with the navigator and
// posted is in the file; F2 on the code takes the picker's answer; closing
// the window while editing releases the supplier; "E-Mail" writes to the
// current supplier's address.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "payables/common/supplier_maint.h"
#include "runtime/db/db_error.h"
#include "runtime/db/table.h"
#include "runtime/forms/db_controls.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/main_form.h"
#include "runtime/link/linku.h"
#include "runtime/settings/currency.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/module_driver.h"
#include "tests/support/party_mail_check.h"

// Readable failures.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

void CreateCompany(Database& db) {
  CreatePayablesCompany(db);
  AddBankAccounts(db);
}

class VendMaintTest : public TModuleFormTest {
 protected:
  void SetUp() override { SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateCompany); }
  void TearDown() override {
    TLookupEdit::SetLookupCall({});
    TModuleFormTest::TearDown();
  }
  void Launch(const std::function<void(TModuleMainForm*)>& act) { LaunchModule(QStringLiteral("vendmaint"), link_, act); }

  // Types into a data-aware edit key by key, then moves the focus on.
  static void Type(TModuleMainForm* f, const char* name, const QString& text, const char* next) {
    auto* edit = f->findChild<QLineEdit*>(QLatin1String(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(edit, text);
    f->findChild<QWidget*>(QLatin1String(next))->setFocus();
    QApplication::processEvents();
  }

  static TDBNavigator* Navigator(TModuleMainForm* f) { return f->findChild<TDBNavigator*>(QStringLiteral("DBNavigator1")); }

  QString Stored(const QString& code, const char* field) {
    Table sup(*db_, QStringLiteral("sup"));
    sup.Open();
    return sup.FindKey({code}) ? sup.FieldByName(QLatin1String(field)).AsString() : QStringLiteral("<none>");
  }
};

TEST_F(VendMaintTest, ASupplierInsertedWithTheNavigatorIsPosted) {
  QString caption, focusAfterInsert;
  bool codeEnabledInBrowse = false, nameEnabledInBrowse = true;
  Launch([&](TModuleMainForm* f) {
    caption = f->windowTitle();
    codeEnabledInBrowse = f->findChild<QWidget*>(QStringLiteral("DBEdit1"))->isEnabled();
    nameEnabledInBrowse = f->findChild<QWidget*>(QStringLiteral("DBEdit2"))->isEnabled();
    Navigator(f)->Button(nbInsert)->click();
    focusAfterInsert = FocusedName();
    Type(f, "DBEdit1", QStringLiteral("NEWCO"), "DBEdit2");
    Type(f, "DBEdit2", QStringLiteral("New Company"), "DBEdit25");
    auto* bank = f->findChild<QComboBox*>(QStringLiteral("ComboBox2"));
    bank->setCurrentIndex(1);
    emit bank->activated(1);
    auto* currency = f->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    currency->setCurrentIndex(2);
    emit currency->activated(2);
    Navigator(f)->Button(nbPost)->click();
  });
  EXPECT_EQ(caption, QStringLiteral("Maintenance of suppliers"));
  EXPECT_TRUE(codeEnabledInBrowse);
  EXPECT_FALSE(nameEnabledInBrowse);
  EXPECT_EQ(focusAfterInsert, QStringLiteral("DBEdit1"));
  EXPECT_EQ(shown_, QStringList());
  EXPECT_EQ(Stored(QStringLiteral("NEWCO"), "Sup_name"), QStringLiteral("New Company"));
  EXPECT_EQ(Stored(QStringLiteral("NEWCO"), "Sup_bank_account"), QStringLiteral("1020"));
  EXPECT_EQ(Stored(QStringLiteral("NEWCO"), "Sup_currency"), QStringLiteral("2"));
}

// A code is held in upper case: a new supplier typed in lower case is
// stored in upper case, and a code typed in lower case over the record
// finds it. A new supplier without a code is refused with its message and
// the focus on the code.
TEST_F(VendMaintTest, CodesAreUpperCaseAndABlankCodeIsRefused) {
  QString focusOnBlank, shownCode, nameFound;
  QStringList shownOnBlank;
  Launch([&](TModuleMainForm* f) {
    Navigator(f)->Button(nbInsert)->click();
    Type(f, "DBEdit2", QStringLiteral("No code"), "DBEdit25");
    Navigator(f)->Button(nbPost)->click();
    QApplication::processEvents();
    shownOnBlank = shown_;
    focusOnBlank = FocusedName();
    Type(f, "DBEdit1", QStringLiteral("newsup"), "DBEdit2");
    shownCode = f->findChild<QLineEdit*>(QStringLiteral("DBEdit1"))->text();
    Navigator(f)->Button(nbPost)->click();
    QApplication::processEvents();
    auto* code = f->findChild<QLineEdit*>(QStringLiteral("DBEdit1"));
    code->setFocus();
    QApplication::processEvents();
    code->selectAll();
    QTest::keyClicks(code, QStringLiteral("euro"));
    f->findChild<QWidget*>(QStringLiteral("Search_btn"))->setFocus();  // the name is disabled while browsing
    QApplication::processEvents();
    nameFound = f->findChild<QLineEdit*>(QStringLiteral("DBEdit2"))->text();
  });
  EXPECT_EQ(shownOnBlank, QStringList{ModuleLine(QStringLiteral("vendmaint"), SupplierMaint::NoCode, "en")});
  EXPECT_EQ(focusOnBlank, QStringLiteral("DBEdit1"));
  EXPECT_EQ(shownCode, QStringLiteral("NEWSUP"));
  EXPECT_EQ(Stored(QStringLiteral("NEWSUP"), "Sup_name"), QStringLiteral("No code"));
  EXPECT_EQ(nameFound, QStringLiteral("Euro Parts"));
}

TEST_F(VendMaintTest, F2OnTheCodeTakesThePickersAnswerAndClosingReleasesTheSupplier) {
  QStringList calls;
  int userDetailSeen = -1;
  TLookupEdit::SetLookupCall([&](const QString& library, const QString& function, bool) {
    calls << library + QLatin1Char('.') + function;
    userDetailSeen = LinkSection.UserDetail;
    return QStringLiteral("EURO");
  });
  link_.UserDetail = 7;
  QString current, nameAfterF2;
  int lockWhileEditing = 0, lockAfterClose = -1;
  Launch([&](TModuleMainForm* f) {
    auto* code = f->findChild<QWidget*>(QStringLiteral("DBEdit1"));
    code->setFocus();
    QTest::keyClick(code, Qt::Key_F2);
    current = f->findChild<QLineEdit*>(QStringLiteral("DBEdit1"))->text();
    nameAfterF2 = f->findChild<QLineEdit*>(QStringLiteral("DBEdit2"))->text();
    Navigator(f)->Button(nbEdit)->click();
    Table sup(*db_, QStringLiteral("sup"));
    sup.Open();
    sup.FindKey({QStringLiteral("EURO")});
    lockWhileEditing = HB_DB_ERROR_CODE(sup.Edit());
    f->close();
    lockAfterClose = HB_DB_ERROR_CODE(sup.Edit());
    if (sup.State() == dsEdit) sup.Cancel();
  });
  EXPECT_EQ(calls, QStringList{QStringLiteral("vendpick.PickSupplierCode")});
  EXPECT_EQ(userDetailSeen, 0);
  EXPECT_EQ(current, QStringLiteral("EURO"));
  EXPECT_EQ(nameAfterF2, QStringLiteral("Euro Parts"));
  EXPECT_EQ(lockWhileEditing, kDbRecordLocked);
  EXPECT_EQ(lockAfterClose, 0);
}

// Money typed in the supplier's fields is stored as the field shows it: the
// purchases of the month to the cent, the credit limit in whole units, a
// fraction of which is refused with a message and the focus kept.
TEST_F(VendMaintTest, TypedAmountsAreStoredAsShown) {
  struct Case {
    const char* edit;
    const char* typed;
    const char* field;
    const char* stored;  // null: refused
  };
  const Case cases[] = {
      {"DBEdit22", "12.345", "Sup_purch_mth", "12.35"},
      {"DBEdit22", "0.004", "Sup_purch_mth", "0"},
      {"DBEdit18", "1000.555", "Sup_credit_limit", nullptr},
      {"DBEdit18", "2500", "Sup_credit_limit", "2500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " " + c.typed);
    shown_.clear();
    const QString before = Stored(QStringLiteral("ACME"), c.field);
    QString focus, text;
    Launch([&](TModuleMainForm* f) {
      Navigator(f)->Button(nbEdit)->click();
      auto* edit = f->findChild<QLineEdit*>(QLatin1String(c.edit));
      ASSERT_NE(edit, nullptr);
      edit->setFocus();
      QApplication::processEvents();
      edit->selectAll();
      QTest::keyClicks(edit, QLatin1String(c.typed));
      f->findChild<QWidget*>(QStringLiteral("DBEdit2"))->setFocus();
      QApplication::processEvents();
      focus = FocusedName();
      text = edit->text();
      if (c.stored) Navigator(f)->Button(nbPost)->click();
      else Navigator(f)->Button(nbCancel)->click();
    });
    if (c.stored) {
      EXPECT_EQ(shown_, QStringList());
      EXPECT_EQ(Currency::Parse(Stored(QStringLiteral("ACME"), c.field)), Currency::Parse(QLatin1String(c.stored)));
      EXPECT_EQ(Currency::Parse(text), Currency::Parse(QLatin1String(c.stored)));
    } else {
      EXPECT_EQ(shown_, QStringList{QStringLiteral("'%1' is not a whole number.").arg(QLatin1String(c.typed))});
      EXPECT_EQ(focus, QLatin1String(c.edit));
      EXPECT_EQ(Stored(QStringLiteral("ACME"), c.field), before);
    }
  }
}

// "E-Mail" opens a message to the current supplier's address; an address
// that is not a plain one opens nothing and says so.
TEST_F(VendMaintTest, EmailWritesToTheCurrentSuppliersAddress) {
  const TPartyMailRun run =
      RunPartyMail(*db_, QStringLiteral("sup"), QStringLiteral("Sup_code"), QStringLiteral("Sup_email"), shown_,
                   [this](const auto& act) { Launch(act); });
  EXPECT_EQ(run.opened, QList<QUrl>{QUrl(QStringLiteral("mailto:") + run.address)});
  EXPECT_EQ(run.shownFirst, QStringList());
  EXPECT_EQ(shown_, QStringList{ModuleLine(QStringLiteral("vendmaint"), 6, "en")});
}

// An address that mail could not use is refused when the supplier is saved,
// in the session's language, on its page with the focus on it and the file
// unchanged; a plain one is saved.
TEST_F(VendMaintTest, AnAddressThatIsNotPlainIsRefusedWhenSaved) {
  using namespace SupplierMaint;
  link_.Language = 2;
  link_.LangCode = QStringLiteral("fr");
  ExpectPartyEmailsChecked(*db_, QStringLiteral("sup"), QStringLiteral("Sup_email"), kEmail, kName, kGeneralPage,
                           ModuleLine(QStringLiteral("vendmaint"), BadEmail, "fr"), shown_,
                           {{QStringLiteral("Ann <ann@b.example>"), true},
                            {QStringLiteral("ann@b.example, bob@b.example"), true},
                            {QStringLiteral("ann"), true},
                            {QStringLiteral("ann@b.example"), false}},
                           [this](const auto& act) { Launch(act); });
}

}  // namespace
