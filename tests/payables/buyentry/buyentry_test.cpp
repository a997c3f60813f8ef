// The purchases entry launched through the loader, offscreen, on a
// fixture company (SQLite): a purchase typed into the form and accepted is
// in the books; refusals show their message line in the session's language.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <functional>

#include "payables/common/payables_profile.h"
#include "payables/common/payables_tables.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/error_form.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/mask_edit.h"
#include "runtime/forms/main_form.h"
#include "runtime/forms/status_bar.h"
#include "runtime/lang/language_db.h"
#include "runtime/link/plugin_loader.h"
#include "runtime/settings/settings_store.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/runtime/db/db_test_config.h"
#include "tests/support/module_driver.h"
#include "tests/support/test_support.h"

// Readable failures.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

class BuyEntryTest : public TModuleFormTest {
 protected:
  void SetUp() override { SetUpCompany(QStringLiteral(HB_LANGUAGES), CreatePayablesCompany); }

  // Launches the module and runs `act` once its main form is set up.
  void Launch(const std::function<void(TModuleMainForm*)>& act) { LaunchModule(QStringLiteral("buyentry"), link_, act, &errorForms_); }

  static void Type(TModuleMainForm* form, const char* name, const QString& text, const char* next) {
    TypeInto(form, name, text, next);
  }
  static void Click(TModuleMainForm* form, const char* name) { ClickButton(form, name); }
  static QString Text(TModuleMainForm* form, const char* name) { return EditText(form, name); }
  static QString Focused() { return FocusedName(); }

  // The message lines of the module's table, by number, in `language` ("en", "fr").
  QString Line(int n, const char* language = "en") { return ModuleLine(QStringLiteral("buyentry"), n, language); }

  QString CapField(const char* field) {
    Query q(*db_, QStringLiteral("SELECT %1 AS v FROM cap").arg(QLatin1String(field)));
    q.Open();
    return q.AsString(QStringLiteral("v"));
  }

  Currency Balance() {
    Table t(*db_, QStringLiteral("sup"));
    t.Open();
    EXPECT_TRUE(t.FindKey({QStringLiteral("ACME")}));
    return t.FieldByName(QStringLiteral("Sup_current_bal")).AsCurrency();
  }

  QStringList errorForms_;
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


// Leaving the order field checks the order alone, even before the invoice;
// an unknown supplier and an account outside the chart are refused at
// their fields.
TEST_F(BuyEntryTest, FieldExitsRefuseUnknownSupplierOrderAndAccount) {
  QString focusAfterOrder, accountAfter;
  Launch([&](TModuleMainForm* f) {
    Type(f, "Hollenbydbedit1", QStringLiteral("NOBODY"), "InvoiceNum");
    Type(f, "Hollenbydbedit1", QStringLiteral("ACME"), "PO_number");
    Type(f, "PO_number", QStringLiteral("77"), "TransMemo");
    focusAfterOrder = Focused();
    Type(f, "PO_number", QString(), "Account3");
    Type(f, "Account3", QStringLiteral("4999"), "Desc3");
    accountAfter = Text(f, "Account3");
  });
  EXPECT_EQ(shown_, (QStringList{Line(7), Line(14), Line(8)}));
  EXPECT_EQ(focusAfterOrder, QStringLiteral("PO_number"));
  EXPECT_EQ(accountAfter, QStringLiteral("0"));
}

// F2 in an account cell and the supplier's list button open their pickers;
// the account chosen keeps the line's typed amounts, a cancelled list
// leaves the cell.
TEST_F(BuyEntryTest, AccountChosenFromTheListKeepsTheTypedAmounts) {
  QStringList calls;
  QString chosenAccount = QStringLiteral("5100");
  TLookupEdit::SetLookupCall([&](const QString& library, const QString& function, bool number) {
    calls << library + QLatin1Char('.') + function + (number ? QStringLiteral("#") : QString());
    return library == QLatin1String("vendpick") ? QStringLiteral("ACME") : chosenAccount;
  });
  QString account3, desc3, debit3, supplier, account4;
  Launch([&](TModuleMainForm* f) {
    Click(f, "SearchBtn");
    supplier = Text(f, "Hollenbydbedit1");
    Type(f, "Hollenbydbedit1", QStringLiteral("ACME"), "InvoiceNum");
    Type(f, "InvoiceNum", QStringLiteral("A7"), "Credit1");
    Type(f, "Credit1", QStringLiteral("25"), "Debit3");
    Type(f, "Debit3", QStringLiteral("25"), "Account3");
    QTest::keyClick(f->findChild<QWidget*>(QStringLiteral("Account3")), Qt::Key_F2);
    account3 = Text(f, "Account3");
    desc3 = Text(f, "Desc3");
    debit3 = Text(f, "Debit3");
    chosenAccount.clear();  // the list cancelled
    QTest::mouseDClick(f->findChild<QWidget*>(QStringLiteral("Account4")), Qt::LeftButton);
    account4 = Text(f, "Account4");
    Click(f, "PostBtn");
  });
  EXPECT_EQ(calls, (QStringList{QStringLiteral("vendpick.PickSupplierCode"), QStringLiteral("ledgerpick.PickLedgerAccount#"),
                                QStringLiteral("ledgerpick.PickLedgerAccount#")}));
  EXPECT_EQ(supplier, QStringLiteral("ACME"));
  EXPECT_EQ(account3, QStringLiteral("5100"));
  EXPECT_EQ(desc3, QStringLiteral("Account 5100"));
  EXPECT_EQ(debit3, QStringLiteral("25.00"));
  EXPECT_EQ(account4, QStringLiteral("5003"));
  EXPECT_EQ(shown_, QStringList());
  Table ori(*db_, QStringLiteral("apori"));
  ori.Open();
  ori.First();
  EXPECT_EQ(ori.FieldByName(QStringLiteral("Account3")).AsInteger(), 5100);
  EXPECT_EQ(ori.FieldByName(QStringLiteral("Debit3")).AsCurrency(), C("25"));
}

// A description typed on a line is posted as typed when Accept is clicked
// straight from that line's account; another account typed there brings
// its own description.
TEST_F(BuyEntryTest, ATypedDescriptionSurvivesAcceptFromItsAccount) {
  struct Case {
    const char* account;
    const char* posted;
  };
  const Case cases[] = {{"5001", "Freight in"}, {" 5001", "Freight in"}, {"5002", "Account 5002"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account);
    shown_.clear();
    const QString invoice = QStringLiteral("D%1").arg(++n);
    Launch([&](TModuleMainForm* f) {
      Type(f, "Hollenbydbedit1", QStringLiteral("ACME"), "InvoiceNum");
      Type(f, "InvoiceNum", invoice, "Credit1");
      Type(f, "Credit1", QStringLiteral("100"), "Debit2");
      Type(f, "Debit2", QStringLiteral("100"), "Desc2");
      Type(f, "Desc2", QStringLiteral("Freight in"), "Account2");
      f->findChild<QLineEdit*>(QStringLiteral("Account2"))->setText(QLatin1String(c.account));
      QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("PostBtn")), Qt::LeftButton);
    });
    EXPECT_EQ(shown_, QStringList());
    Query q(*db_, QStringLiteral("SELECT tjld_description AS d FROM tjld WHERE tjld_reference = :r AND tjld_debit > 0"));
    q.SetParam(QStringLiteral("r"), invoice);
    q.Open();
    EXPECT_EQ(q.AsString(QStringLiteral("d")), QLatin1String(c.posted));
  }
}

// An engine error met while posting ends in the button's slot: the error
// form shows it, the module ends, nothing is written and Qt has nothing to
// say about an exception crossing its frames.
TEST_F(BuyEntryTest, EngineErrorAtPostingEndsInTheSlot) {
  {  // the payables table refuses every row (the company's tables are
     // brought up to their definitions when the module opens them, so the
     // fault lives beside the definition, in a trigger)
    QSqlDatabase raw = OpenRawConnection(TDbConfig{}, dir_.path() + QStringLiteral("/data/1"), QString(),
                                         QStringLiteral("buyentry_fault"));
    QSqlQuery(raw).exec(QStringLiteral("CREATE TRIGGER refuse_cap BEFORE INSERT ON cap BEGIN "
                                       "SELECT RAISE(ABORT, 'refused by the test'); END"));
    raw.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("buyentry_fault"));
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    // The offscreen platform's own notice is not about the module.
    if (type != QtDebugMsg && type != QtInfoMsg && !text.contains(QLatin1String("propagateSizeHints"))) warnings << text;
  });
  bool closed = false;
  Launch([&](TModuleMainForm* f) {
    Type(f, "Hollenbydbedit1", QStringLiteral("ACME"), "InvoiceNum");
    Type(f, "InvoiceNum", QStringLiteral("A1"), "Credit1");
    Type(f, "Credit1", QStringLiteral("100"), "Debit2");
    Type(f, "Debit2", QStringLiteral("100"), "PostBtn");
    QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("PostBtn")), Qt::LeftButton);
    QApplication::processEvents();
    closed = !f->isVisible();
  });
  qInstallMessageHandler(previous);
  EXPECT_EQ(errorForms_.size(), 1) << errorForms_.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(closed);
  EXPECT_EQ(warnings, QStringList());
  EXPECT_EQ(Count("tjld"), 0);
  EXPECT_EQ(Count("apori"), 0);
  EXPECT_EQ(Balance(), C("0"));
}

// The date fields take the session's date picture; a date that does not
// exist is refused at the field and again by Accept, which posts nothing;
// leaving the date proposes the due date by the supplier's due days.
TEST_F(BuyEntryTest, DatesFollowTheSessionsPictureAndAnInvalidDateIsSaid) {
  TSettingsStore::Machine().WriteString(QStringLiteral("Settings"), QStringLiteral("DateFmt"), QStringLiteral("YYYY-MM-DD"));
  QString mask, today, dueAfter;
  int postedWithBadDate = -1;
  Launch([&](TModuleMainForm* f) {
    mask = f->findChild<TMaskEdit*>(QStringLiteral("TransDate"))->EditMask();
    today = Text(f, "TransDate");
    Type(f, "Hollenbydbedit1", QStringLiteral("ACME"), "InvoiceNum");
    Type(f, "InvoiceNum", QStringLiteral("A1"), "Credit1");
    Type(f, "Credit1", QStringLiteral("100"), "Debit2");
    Type(f, "Debit2", QStringLiteral("100"), "TransDate");
    Type(f, "TransDate", QStringLiteral("2025-02-31"), "TransMemo");
    Click(f, "PostBtn");
    postedWithBadDate = Count("apori");
    Type(f, "TransDate", QStringLiteral("2025-03-04"), "TransMemo");
    dueAfter = Text(f, "TransDueDate");
    Click(f, "PostBtn");
  });
  EXPECT_EQ(mask, QStringLiteral("!9999-99-99;1; "));
  EXPECT_EQ(today, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
  EXPECT_EQ(shown_, (QStringList{Line(11), Line(11)}));
  EXPECT_EQ(postedWithBadDate, 0);
  EXPECT_EQ(dueAfter, QStringLiteral("2025-04-03"));
  EXPECT_EQ(CapField("cap_date"), QStringLiteral("2025-03-04"));
  EXPECT_EQ(CapField("cap_du_date"), QStringLiteral("2025-04-03"));
}

// A direct purchase: line 1 takes the payables account of the current
// supplier record's currency; the due date is the date; "Yes" to the
// question on comments goes back to them, "No" posts without a supplier.
TEST_F(BuyEntryTest, DirectPurchaseAsksForCommentsThenPostsWithoutSupplier) {
  QString account1, due, focusAfterYes;
  int postedAfterYes = -1;
  Launch([&](TModuleMainForm* f) {
    Type(f, "Hollenbydbedit1", QStringLiteral("EURO"), "InvoiceNum");  // currency 2
    Click(f, "CancelBtn");
    f->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(true);
    account1 = Text(f, "Account1");
    Type(f, "TransDate", QStringLiteral("10/01/2025"), "InvoiceNum");
    due = Text(f, "TransDueDate");
    Type(f, "InvoiceNum", QStringLiteral("d1"), "Debit2");
    Type(f, "Debit2", QStringLiteral("10"), "Account10");
    Type(f, "Account10", QStringLiteral("1000"), "Credit10");
    Type(f, "Credit10", QStringLiteral("10"), "PostBtn");
    answerYes_ = true;
    Click(f, "PostBtn");
    QApplication::processEvents();
    focusAfterYes = Focused();
    postedAfterYes = Count("apori");
    answerYes_ = false;
    Click(f, "PostBtn");
  });
  EXPECT_EQ(account1, QStringLiteral("2103"));
  EXPECT_EQ(due, QStringLiteral("10/01/2025"));
  EXPECT_EQ(shown_, (QStringList{Line(6), Line(6)}));
  EXPECT_EQ(focusAfterYes, QStringLiteral("TransMemo"));
  EXPECT_EQ(postedAfterYes, 0);
  Query ori(*db_, QStringLiteral("SELECT reference AS r, supplier AS s, direct_cash_purchase AS d FROM apori"));
  ori.Open();
  EXPECT_EQ(ori.AsString(QStringLiteral("r")), QStringLiteral("D1"));
  EXPECT_EQ(ori.AsString(QStringLiteral("s")), QString());
  EXPECT_TRUE(ori.AsBoolean(QStringLiteral("d")));
  EXPECT_EQ(Count("cap"), 0);
}

// In French: the status bar, Parameter "Y" from a refused check on, "N"
// after the posting, which clears the screen and says so.
TEST_F(BuyEntryTest, PostingSaysSoInTheSessionsLanguageAndParameterFollows) {
  link_.Language = 2;
  link_.LangCode = QStringLiteral("fr");
  QString panel0, parameterRefused, parameterPosted, message, supplierAfter, debitAfter;
  Launch([&](TModuleMainForm* f) {
    auto* bar = f->findChild<TStatusBar*>();
    panel0 = bar->PanelText(0);
    Type(f, "Hollenbydbedit1", QStringLiteral("ACME"), "InvoiceNum");
    Type(f, "InvoiceNum", QStringLiteral("A1"), "Credit1");
    Type(f, "Credit1", QStringLiteral("100"), "Debit2");
    Type(f, "Debit2", QStringLiteral("99,99"), "PostBtn");
    Click(f, "PostBtn");
    // Copied: the module's text may live in its library, unloaded afterwards.
    parameterRefused = QString(LinkSection.Parameter.constData(), LinkSection.Parameter.size());
    Type(f, "Debit2", QStringLiteral("100"), "PostBtn");
    Click(f, "PostBtn");
    parameterPosted = QString(LinkSection.Parameter.constData(), LinkSection.Parameter.size());
    message = bar->currentMessage();
    supplierAfter = Text(f, "Hollenbydbedit1");
    debitAfter = Text(f, "Debit2");
  });
  EXPECT_TRUE(panel0.startsWith(QStringLiteral("Compagnie : 1-"))) << panel0.toStdString();
  EXPECT_EQ(shown_, QStringList{Line(4, "fr")});
  EXPECT_EQ(parameterRefused, QStringLiteral("Y"));
  EXPECT_EQ(parameterPosted, QStringLiteral("N"));
  EXPECT_EQ(message, Line(17, "fr"));
  EXPECT_EQ(supplierAfter, QString());
  EXPECT_EQ(debitAfter, QStringLiteral("0.00"));
  EXPECT_EQ(Balance(), C("100"));
}

// An amount cell shows, once left, what will post: cents rounded half away
// from zero, thousands read in either language; text that is no amount is
// refused and the cell keeps its amount.
TEST_F(BuyEntryTest, AmountCellsShowWhatWillPost) {
  struct Case {
    const char* typed;
    const char* shown;
  };
  const std::vector<std::pair<int, std::vector<Case>>> languages = {
      {1, {{"12.345", "12.35"}, {"12.3449", "12.34"}, {"1,234.56", "1234.56"}, {"2.5-", "-2.50"}, {"12,50", "-2.50"}}},
      {2, {{"1 234,56", "1234.56"}, {"12,345", "12.35"}, {"0.005", "0.01"}, {"1.234,56", "0.01"}}}};
  for (const auto& [language, cases] : languages) {
    link_.Language = language;
    link_.LangCode = language == 2 ? QStringLiteral("fr") : QStringLiteral("en");
    shown_.clear();
    QStringList got;
    Launch([&](TModuleMainForm* f) {
      Type(f, "Hollenbydbedit1", QStringLiteral("ACME"), "InvoiceNum");
      Type(f, "InvoiceNum", QStringLiteral("A1"), "Debit2");
      for (const Case& c : cases) {
        Type(f, "Debit2", QString::fromUtf8(c.typed), "Credit2");
        got << Text(f, "Debit2");
      }
    });
    for (size_t i = 0; i < cases.size(); ++i)
      EXPECT_EQ(got.value(static_cast<int>(i)), QString::fromLatin1(cases[i].shown)) << language << " " << cases[i].typed;
    EXPECT_EQ(shown_, QStringList{Line(15, language == 2 ? "fr" : "en")}) << language;
  }
}

// The title bar's close (any close the module does not make itself) asks
// before a typed document is dropped; No keeps it.
TEST_F(BuyEntryTest, TitleBarCloseAsksWhenADocumentIsTyped) {
  bool openAfterNo = false, openAfterYes = true;
  Launch([&](TModuleMainForm* f) {
    Type(f, "Hollenbydbedit1", QStringLiteral("ACME"), "InvoiceNum");
    f->close();
    QApplication::processEvents();
    openAfterNo = f->isVisible();
    answerYes_ = true;
    f->close();
    QApplication::processEvents();
    openAfterYes = f->isVisible();
  });
  EXPECT_EQ(shown_, (QStringList{DropTypedWorkQuestion(), DropTypedWorkQuestion()}));
  EXPECT_TRUE(openAfterNo);
  EXPECT_FALSE(openAfterYes);
}

// "E-Mail to" on a machine without a mail program says so.
TEST_F(BuyEntryTest, EmailWithoutAMailProgramSaysSo) {
  Launch([&](TModuleMainForm* f) {
    Type(f, "Hollenbydbedit1", QStringLiteral("ACME"), "InvoiceNum");
    f->findChild<QAbstractButton*>(QStringLiteral("EmailBtn"))->click();
  });
  EXPECT_EQ(shown_, QStringList{Line(18)});
}

// Tab goes through the form in reading order: down the rows, left to
// right, then back to the top once.
TEST_F(BuyEntryTest, TabFollowsTheReadingOrder) {
  QStringList order;
  QList<QPoint> places;
  Launch([&](TModuleMainForm* f) {
    Type(f, "Hollenbydbedit1", QStringLiteral("ACME"), "InvoiceNum");
    Type(f, "InvoiceNum", QStringLiteral("T1"), "TransType");
    for (int i = 0; i < 100; ++i) {
      QWidget* w = QApplication::focusWidget();
      if (!w || order.contains(w->objectName())) break;
      order << w->objectName();
      places << w->mapTo(f, QPoint(0, 0));
      QTest::keyClick(w, Qt::Key_Tab);
      QApplication::processEvents();
    }
  });
  ASSERT_GT(places.size(), 50) << order.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(order.first(), QStringLiteral("TransType"));
  int backwards = 0;
  for (int i = 1; i < places.size(); ++i) {
    const QPoint a = places[i - 1], b = places[i];
    if (b.y() > a.y() + 2 || (std::abs(b.y() - a.y()) <= 2 && b.x() > a.x())) continue;
    ++backwards;
    EXPECT_EQ(order[i], QStringLiteral("CheckBox1")) << order[i - 1].toStdString() << " then " << order[i].toStdString();
  }
  EXPECT_EQ(backwards, 1) << order.join(QLatin1Char(' ')).toStdString();
}


// A table that cannot be opened ends the module with the message of the
// second form (with its final "."), in the session's language.
TEST_F(BuyEntryTest, MissingTableEndsTheModuleWithTheSecondFormOfTheMessage) {
  {  // the table's rows are gone from under its definition (the definition
     // alone would be brought back when the module opens the company)
    QSqlDatabase raw = OpenRawConnection(TDbConfig{}, dir_.path() + QStringLiteral("/data/1"), QString(),
                                         QStringLiteral("buyentry_fault"));
    QSqlQuery(raw).exec(QStringLiteral("ALTER TABLE apori RENAME TO apori_gone"));
    raw.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("buyentry_fault"));
  link_.Language = 2;
  link_.LangCode = QStringLiteral("fr");
  TLinkSection link = link_;
  const TPluginCallResult result = CallPluginGuarded(QStringLiteral("buyentry"), link);
  EXPECT_EQ(result.status, TPluginCallStatus::Done) << result.error.toStdString();
  EXPECT_EQ(shown_, QStringList{QStringLiteral("Erreur lors de l'ouverture de la table apori.")});
}

// A new screen starts from the company's payables account, whatever
// supplier the cursor rests on (here one in currency 1, first in code
// order); choosing a supplier then takes its currency's account.
TEST_F(BuyEntryTest, ANewScreenStartsFromTheHomePayablesAccount) {
  {
    Table sup(*db_, QStringLiteral("sup"));
    sup.Open();
    sup.Append();
    sup.FieldByName(QStringLiteral("Sup_code")).SetAsString(QStringLiteral("AAUS"));
    sup.FieldByName(QStringLiteral("Sup_name")).SetAsString(QStringLiteral("First in US dollars"));
    sup.FieldByName(QStringLiteral("Sup_currency")).SetAsInteger(1);
    sup.Post();
  }
  QString atStart, afterEuro, afterCancel;
  Launch([&](TModuleMainForm* f) {
    atStart = Text(f, "Account1");
    Type(f, "Hollenbydbedit1", QStringLiteral("EURO"), "InvoiceNum");
    afterEuro = Text(f, "Account1");
    Click(f, "CancelBtn");
    afterCancel = Text(f, "Account1");
  });
  EXPECT_EQ(atStart, QStringLiteral("2100"));
  EXPECT_EQ(afterEuro, QStringLiteral("2103"));
  EXPECT_EQ(afterCancel, QStringLiteral("2100"));
}

// The supplier's name and address do not widen the window when they
// appear, however long they are.
TEST_F(BuyEntryTest, TheWindowKeepsItsWidthWhenTheSupplierAppears) {
  {
    Table sup(*db_, QStringLiteral("sup"));
    sup.Open();
    ASSERT_TRUE(sup.FindKey({QStringLiteral("ACME")}));
    sup.Edit();
    for (const char* field : {"Sup_name", "Sup_adr1", "Sup_adr2", "Sup_city", "Sup_prov"})
      sup.FieldByName(QString::fromLatin1(field)).SetAsString(QString(40, QLatin1Char('W')));
    sup.Post();
  }
  int before = 0, after = 0, hintBefore = 0, hintAfter = 0;
  QString name;
  Launch([&](TModuleMainForm* f) {
    before = f->width();
    hintBefore = f->minimumSizeHint().width();
    Type(f, "Hollenbydbedit1", QStringLiteral("ACME"), "InvoiceNum");
    QApplication::processEvents();
    name = f->findChild<QLabel*>(QStringLiteral("SupName_lbl"))->text();
    after = f->width();
    hintAfter = f->minimumSizeHint().width();
  });
  EXPECT_EQ(name, QString(40, QLatin1Char('W')));
  EXPECT_EQ(after, before);
  EXPECT_EQ(hintAfter, hintBefore);
}
// A party name that holds markup shows as it stands on the entry screen.
TEST_F(BuyEntryTest, APartyNameWithMarkupShowsAsText) {
  const TMarkupLabels labels = TypePartyWithMarkupName(QStringLiteral("buyentry"), "sup", "Sup_code",
                                                       QStringLiteral("ACME"), "Sup_name", "Hollenbydbedit1", "InvoiceNum");
  EXPECT_FALSE(labels.showing.isEmpty());
  EXPECT_EQ(labels.asMarkup, QStringList());
}

}  // namespace
