// The purchases entry launched through the loader, offscreen, on a
// fixture company (SQLite): a purchase typed into the form and accepted is
// in the books; refusals show their message line in the session's language.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "payables/common/payables_profile.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/main_form.h"
#include "runtime/lang/language_db.h"
#include "runtime/link/plugin_loader.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/runtime/db/db_test_config.h"
#include "tests/support/test_support.h"

namespace {

Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

class BuyEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    surroundings_ = std::make_unique<TModuleTestSurroundings>(dir_.path(), QStringLiteral(HB_LANGUAGES));
    ASSERT_TRUE(QDir().mkpath(dir_.path() + QStringLiteral("/data/1")));
    db_ = std::make_unique<Database>(TDbConfig{}, dir_.path() + QStringLiteral("/data/1"));
    CreatePayablesCompany(*db_);
    link_ = SampleLinkSection();
    link_.DataDir = dir_.path() + QStringLiteral("/data/");
    link_.CompanyCode = QStringLiteral("1");
    link_.Language = 1;
    link_.LangCode = QStringLiteral("en");
    SetDialogHook([this](const TDialogRequest& r) {
      shown_.push_back(r.Text);
      return TDialogAnswer{r.Buttons & mbNo ? mbNo : mbOK, {}};
    });
  }

  void TearDown() override {
    SetDialogHook({});
    surroundings_.reset();
  }

  // Launches the module and runs `act` once its main form is set up.
  void Launch(const std::function<void(TModuleMainForm*)>& act) {
    bool acted = false;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, &driver, [&] {
      auto* form = qobject_cast<TModuleMainForm*>(QApplication::activeModalWidget());
      if (!form || !form->Activated() || acted) return;
      acted = true;
      QApplication::setActiveWindow(form);
      act(form);
      if (form->isVisible()) form->reject();
    });
    driver.start();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &guard, [] {
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    guard.start(20000);
    TLinkSection link = link_;
    const TPluginCallResult result = CallPlugin(ProgramDir(), QStringLiteral("buyentry"), link);
    EXPECT_EQ(result.status, TPluginCallStatus::Done) << result.error.toStdString();
    EXPECT_TRUE(acted);
  }

  // Types into a field and moves the focus on, as a user does.
  static void Type(TModuleMainForm* form, const char* name, const QString& text, const char* next) {
    auto* edit = form->findChild<QLineEdit*>(QLatin1String(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->setFocus();
    QApplication::processEvents();
    edit->setText(text);
    form->findChild<QWidget*>(QLatin1String(next))->setFocus();
    QApplication::processEvents();
  }

  static void Click(TModuleMainForm* form, const char* name) { form->findChild<QPushButton*>(QLatin1String(name))->click(); }

  int Count(const char* table) {
    Query q(*db_, QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table)));
    q.Open();
    return static_cast<int>(q.AsInteger(QStringLiteral("n")));
  }

  Currency Balance() {
    Table t(*db_, QStringLiteral("sup"));
    t.Open();
    EXPECT_TRUE(t.FindKey({QStringLiteral("ACME")}));
    return t.FieldByName(QStringLiteral("Sup_current_bal")).AsCurrency();
  }

  QTemporaryDir dir_;
  std::unique_ptr<TModuleTestSurroundings> surroundings_;
  std::unique_ptr<Database> db_;
  TLinkSection link_;
  QStringList shown_;
};

TEST_F(BuyEntryTest, PurchaseTypedIntoTheFormIsPosted) {
  QString totalDebit, caption, description, focusedBeforeSupplier;
  Launch([&](TModuleMainForm* f) {
    caption = f->windowTitle();
    // Without a supplier (and not a direct purchase) the focus goes back to the supplier code.
    f->findChild<QWidget*>(QStringLiteral("InvoiceNum"))->setFocus();
    QApplication::processEvents();
    focusedBeforeSupplier = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    Type(f, "Hollenbydbedit1", QStringLiteral("ACME"), "InvoiceNum");
    Type(f, "InvoiceNum", QStringLiteral("a100"), "Credit1");
    Type(f, "Credit1", QStringLiteral("100"), "Debit2");
    Type(f, "Debit2", QStringLiteral("100"), "PostBtn");
    totalDebit = f->findChild<QLineEdit*>(QStringLiteral("TotalDebit"))->text();
    description = f->findChild<QLineEdit*>(QStringLiteral("Desc2"))->text();
    Click(f, "PostBtn");
  });
  EXPECT_EQ(caption, QStringLiteral("Purchases - current period is 4 : Period 4"));
  EXPECT_EQ(focusedBeforeSupplier, QStringLiteral("Hollenbydbedit1"));
  EXPECT_EQ(totalDebit, QStringLiteral("100.00"));
  EXPECT_EQ(description, QStringLiteral("Account 5001"));
  EXPECT_EQ(shown_, QStringList());
  EXPECT_EQ(Balance(), C("100"));
  EXPECT_EQ(Count("tjld"), 2);
  EXPECT_EQ(Count("apori"), 1);
  Query cap(*db_, QStringLiteral("SELECT cap_invoice AS i, cap_type AS t FROM cap"));
  cap.Open();
  EXPECT_EQ(cap.AsString(QStringLiteral("i")), QStringLiteral("A100"));
  EXPECT_EQ(cap.AsString(QStringLiteral("t")), QStringLiteral("1"));
}

TEST_F(BuyEntryTest, RefusalsShowTheirLineInTheSessionsLanguageAndWriteNothing) {
  TTestWait wait;
  TEntryPosting(*db_, PayablesProfile()).Post(SamplePurchase(QStringLiteral("A1"), C("100")), wait);
  link_.Language = 2;
  link_.LangCode = QStringLiteral("fr");
  Launch([&](TModuleMainForm* f) {
    Type(f, "Hollenbydbedit1", QStringLiteral("ACME"), "InvoiceNum");
    f->findChild<QComboBox*>(QStringLiteral("TransType"))->setCurrentIndex(2);  // Credit
    Type(f, "InvoiceNum", QStringLiteral("B1"), "DebCreRef");                   // no such purchase
    Type(f, "InvoiceNum", QStringLiteral("a1"), "DebCreRef");
    Type(f, "DebCreRef", QStringLiteral("CN1"), "Credit1");
    Type(f, "Credit1", QStringLiteral("40"), "Debit2");  // a credit on the payables line of a credit note
    Type(f, "Debit2", QStringLiteral("99.99"), "PostBtn");
    Click(f, "PostBtn");  // the totals differ: the payables credit was refused
  });
  EXPECT_EQ(shown_.join(QLatin1Char('\n')).toStdString(), (QStringList{QStringLiteral("Ce fournisseur n'a aucun achat portant ce numéro."),
                                 QStringLiteral("Une note de crédit ne peut pas créditer le compte fournisseurs."),
                                 QStringLiteral("Les totaux des débits et des crédits diffèrent.")}).join(QLatin1Char('\n')).toStdString());
  EXPECT_EQ(Count("tjld"), 2);
  EXPECT_EQ(Count("cap"), 1);
  EXPECT_EQ(Balance(), C("100"));
}

TEST_F(BuyEntryTest, SupplierInACurrencyTheCompanyDoesNotKeepIsRefused) {
  {
    Table t(*db_, QStringLiteral("sup"));
    t.Open();
    ASSERT_TRUE(t.FindKey({QStringLiteral("ACME")}));
    t.Edit();
    t.FieldByName(QStringLiteral("Sup_currency")).SetAsInteger(7);
    t.Post();
  }
  QString supplierAfter;
  Launch([&](TModuleMainForm* f) {
    Type(f, "Hollenbydbedit1", QStringLiteral("ACME"), "InvoiceNum");
    supplierAfter = f->findChild<QLineEdit*>(QStringLiteral("Hollenbydbedit1"))->text();
  });
  EXPECT_EQ(shown_, QStringList{QStringLiteral("This supplier's currency is not one of the company's currencies.")});
  EXPECT_TRUE(supplierAfter.isEmpty());
  EXPECT_EQ(Count("cap"), 0);
}

}  // namespace
