// The undo plug-in launched through the loader, offscreen, on a company
// where purchase A and invoice B were paid by one cheque: the undo of A
// from the statement, the undone rows with the user and their journal
// lines, and the report's preview with its count; a refusal's line.

#include <QApplication>
#include <QAbstractButton>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

#include "ledger/entry.h"
#include "ledger/payment_posting.h"
#include "payables/common/payables_profile.h"
#include "runtime/forms/main_form.h"
#include "runtime/link/linku.h"
#include "runtime/db/query.h"
#include "runtime/settings/regional.h"
#include "runtime/report/report_preview.h"
#include "tests/ledger/payment_cases.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/runtime/db/db_test_config.h"
#include "tests/support/module_driver.h"

namespace {

Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

// Purchases A (100) and B (50) of ACME on 2024-03-15, paid 100 and 20 by
// cheque CHQ1 on 2024-03-20.
void CreatePaidCompany(Database& db) {
  CreatePayablesCompany(db);
  AddBankAccounts(db);
  TTestWait wait(2);
  for (const auto& [invoice, amount] : {std::pair{"A", "100"}, std::pair{"B", "50"}})
    TEntryPosting(db, PayablesProfile()).Post(SamplePurchase(QLatin1String(invoice), C(amount)), wait);
  const TPaymentProfile& profile = PayablesPaymentProfile();
  TPaymentWork work(db, profile, 3);
  work.FillOpenDocuments(QStringLiteral("ACME"));
  PayDocument(work, "A", "100");
  PayDocument(work, "B", "20");
  work.AddLine(2100, QStringLiteral("Payables"), C("120"), Currency());
  work.AddLine(1000, QStringLiteral("Bank"), Currency(), C("120"));
  TPaymentDocument doc;
  doc.PartyCode = QStringLiteral("ACME");
  doc.Reference = QStringLiteral("CHQ1");
  doc.Date = QDate(2024, 3, 20);
  doc.Period = 4;
  TPaymentPosting(db, profile).Post(doc, work, wait);
}

class PayundoFormTest : public TModuleFormTest {
 protected:
  void SetUp() override { SetUpCompany(QStringLiteral(HB_LANGUAGES), CreatePaidCompany); }
  static void ShowPage(TModuleMainForm* f, const char* control, int page) {
    f->findChild<QTabWidget*>(QLatin1String(control))->setCurrentIndex(page);
    QApplication::processEvents();
  }
  // The undo button of the statement page (the error form that the main
  // form holds has a "Button1" too).
  static void ClickUndo(TModuleMainForm* f) {
    f->findChild<QWidget*>(QStringLiteral("TabSheet2"))->findChild<QAbstractButton*>(QStringLiteral("Button1"))->click();
    QApplication::processEvents();
  }
  QStringList previewed_;
};

TEST_F(PayundoFormTest, UndoneRowsListTheirJournalLinesAndPrint) {
  QStringList statement, undone, users, lines, afterUndo;
  QString focused;
  QStringList errors;
  LaunchModule(QStringLiteral("payundo"), link_, [&](TModuleMainForm* f) {
    ShowPage(f, "PageControl1", 1);
    statement = GridColumn(f, "DBGrid2", 1);
    answerYes_ = true;
    SelectGridRow(f, "DBGrid2", 0);
    ClickUndo(f);
    afterUndo = GridColumn(f, "DBGrid2", 1);
    ShowPage(f, "PageControl1", 2);
    undone = GridColumn(f, "DBGrid3", 0);
    users = GridColumn(f, "DBGrid3", 5);
    ShowPage(f, "PageControl2", 1);
    lines = GridColumn(f, "DBGrid4", 0);
    focused = FocusedName();
    ClosePreviewWhenShown(f, &previewed_);
    ClickButton(f, "Button3");
  }, &errors);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(statement, (QStringList{"A", "A", "B", "B"}));
  EXPECT_EQ(afterUndo, QStringList{"B"});
  EXPECT_EQ(undone, (QStringList{"A", "A", "B"}));
  EXPECT_EQ(users, (QStringList{link_.UserName, link_.UserName, link_.UserName}));
  // The purchase's journal lines: payables credited, purchases debited.
  EXPECT_EQ(lines, (QStringList{"2100", "5001"}));
  EXPECT_EQ(focused, QStringLiteral("DBGrid4"));
  EXPECT_TRUE(previewed_.contains(QStringLiteral("DeletedCount=3"))) << previewed_.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(previewed_.contains(QStringLiteral("CountLabel=Transactions deleted:")));
  EXPECT_EQ(Count("cap"), 1);
}

// A refused row: line 6 naming its invoice, reference and date; nothing
// changes and the statement keeps its rows.
TEST_F(PayundoFormTest, RefusedRowSaysWhyAndChangesNothing) {
  {
    Query q(*db_, QStringLiteral("INSERT INTO apchqd (apchqd_seq, apchqd_fou, apchqd_invoice) VALUES (1, 'ACME', 'A')"));
    q.ExecSql();
  }
  QStringList statement, errors;
  LaunchModule(QStringLiteral("payundo"), link_, [&](TModuleMainForm* f) {
    ShowPage(f, "PageControl1", 1);
    answerYes_ = true;
    SelectGridRow(f, "DBGrid2", 0);
    ClickUndo(f);
    statement = GridColumn(f, "DBGrid2", 1);
  }, &errors);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(statement, (QStringList{"A", "A", "B", "B"}));
  ASSERT_EQ(shown_.size(), 2);
  EXPECT_EQ(shown_[0], ModuleLine(QStringLiteral("payundo"), 5, "en"));
  EXPECT_EQ(shown_[1], ModuleLine(QStringLiteral("payundo"), 6, "en").arg(QStringLiteral("A"), QString(),
                                                                            DateText(QDate(2024, 3, 15), FormatSettings().ShortDateFormat)));
  EXPECT_EQ(Count("cap"), 4);
}

}  // namespace
