// The list of recurring cheques: the selection (bank account, supplier
// range in byte order, nothing run for an empty one) and the report through
// its page model (each cheque's lines and sums, the total and count, the
// currency of the chosen entry's slot) on both backends; and the plug-in
// through the loader on both backends (Preview, Export to PDF in English and
// French, Print through the printer set-up, the supplier lists, the buttons
// after a failure).

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include "outside/sheetbridge/export_dialog.h"
#include "payables/chqrecurlist/chqrecurlist_qrfrm.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/books/ctrl.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/forms/lookup_edit.h"
#include "runtime/forms/main_form.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_preview.h"
#include "runtime/report/report_render.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/detached.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/regional.h"
#include "runtime/settings/settings_store.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/export_answer.h"
#include "tests/support/module_driver.h"
#include "tests/support/page_texts.h"
#include "tests/support/printer_setup_double.h"
#include "tests/support/test_support.h"

namespace {

// Parses a Latin-1 literal such as "20.50" into an exact Currency.
Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

// One line of a recurring cheque as text: its invoice, gross amount and discount.
struct TRecurringLine {
  const char* invoice;
  const char* amount;
  const char* discount;
};

// A recurring cheque to `payee` drawn on `bank`: its amount the sum of its
// lines' payments, its description "Paid to <payee>".
void AddRecurringCheque(Database& db, int seq, const char* supplier, const char* payee, int bank,
                        std::initializer_list<TRecurringLine> lines) {
  // Lines are appended first so the header can take their total; e.g. 100.00, 20.50 − 0.50 and
  // 7.00 sum to 127.00.
  Table head(db, QStringLiteral("recchqh")), line(db, QStringLiteral("recchqd"));
  head.Open();
  line.Open();
  Currency amount;
  for (const TRecurringLine& l : lines) {
    line.Append();
    line.FieldByName(QStringLiteral("Apchqd_seq")).SetAsInteger(seq);
    line.FieldByName(QStringLiteral("Apchqd_invoice")).SetAsString(QString::fromLatin1(l.invoice));
    line.FieldByName(QStringLiteral("Apchqd_date")).SetAsDate(QDate(2024, 3, 1));
    line.FieldByName(QStringLiteral("Apchqd_du_date")).SetAsDate(QDate(2024, 3, 31));
    line.FieldByName(QStringLiteral("Apchqd_montant")).SetAsCurrency(C(l.amount));
    line.FieldByName(QStringLiteral("Apchqd_esc")).SetAsCurrency(C(l.discount));
    // Each line's payment is its amount less its discount.
    line.FieldByName(QStringLiteral("Apchqd_payment")).SetAsCurrency(C(l.amount) - C(l.discount));
    line.Post();
    amount += C(l.amount) - C(l.discount);
  }
  head.Append();
  head.FieldByName(QStringLiteral("Apchqh_seq")).SetAsInteger(seq);
  head.FieldByName(QStringLiteral("Apchqh_fou")).SetAsString(QString::fromLatin1(supplier));
  head.FieldByName(QStringLiteral("Apchqh_nom")).SetAsString(QString::fromLatin1(payee));
  head.FieldByName(QStringLiteral("Apchqh_adr1")).SetAsString(QStringLiteral("1 Quay Street"));
  head.FieldByName(QStringLiteral("Apchqh_date_imp")).SetAsDate(QDate(2024, 3, 1));
  head.FieldByName(QStringLiteral("Apchqh_accnt2")).SetAsInteger(bank);
  // The bank distribution is the negated total and Apchqh_Montant the total itself, as a stored
  // recurring cheque keeps them.
  head.FieldByName(QStringLiteral("Apchqh_dist2")).SetAsCurrency(-amount);
  head.FieldByName(QStringLiteral("Apchqh_Montant")).SetAsCurrency(amount);
  head.FieldByName(QStringLiteral("Apchqh_desc")).SetAsString(QStringLiteral("Paid to ") + QString::fromLatin1(payee));
  head.Post();
}

// The bank accounts of AddBankAccounts (1000 slot 1, 1020 slot 3, 1030
// slot 4) and four recurring cheques: a cheque of three lines and one of a
// single line on 1000 (127.00 and 1,200.00), one on 1020 and one with a
// supplier code on 1030.
void CreateRecurringCompany(Database& db) {
  CreatePayablesBooks(db);
  AddBankAccounts(db);
  AddRecurringCheque(db, 1, "", "City Leasing", 1000,
                     {{"L1", "100.00", "0"}, {"L2", "20.50", "0.50"}, {"L3", "7.00", "0"}});
  AddRecurringCheque(db, 2, "", "Harbour Properties", 1000, {{"RENT", "1200.00", "0"}});
  AddRecurringCheque(db, 3, "", "Storage Depot", 1020, {{"S1", "75.00", "0"}});
  // Only the fourth cheque has a supplier code, which the supplier-range cases rely on.
  AddRecurringCheque(db, 4, "MIDCO", "Midway Co", 1030, {{"M1", "10.00", "0"}});
}

// Returns the single text of `item`, or "<n texts>" so a missing or repeated item shows up in the
// failure message instead of failing on an empty list.
QString One(const std::vector<TReportPage>& pages, const char* item) {
  const QStringList t = PageTexts(pages, QString::fromLatin1(item));
  return t.size() == 1 ? t.first() : QStringLiteral("<%1 texts>").arg(t.size());
}

class RecurringChequeListTest : public DbTest {
 protected:
  // When the base setup has stopped the test case, no company is built.
  void SetUp() override {
    DbTest::SetUp();
    if (TestCaseStopped()) return;
    CreateRecurringCompany(*db_);
  }

  // Currencies are initialised from the ctrl row before the bank list is built, so a test that
  // changes ctrl must call this again to see its signs and accounts.
  QList<TBankAccount> Banks() {
    Table ctrl(*db_, QStringLiteral("ctrl")), glm(*db_, QStringLiteral("glm"));
    ctrl.Open();
    glm.Open();
    ctrl.First();
    InitCurrenciesFromCtrl(ctrl);
    return BankAccounts(ctrl, glm);
  }

  // The pages of the report of `selection`; `ran` says whether it ran.
  std::vector<TReportPage> Pages(const TRecurringChequeSelection& selection, bool* ran = nullptr) {
    // A fixed heading so the company and user labels have known texts.
    TChequeReportHeading heading;
    heading.CompanyName = QStringLiteral("Sample Distribution Ltd.");
    heading.UserName = QStringLiteral("Robin User");
    heading.Today = QDate(2024, 3, 1);
    std::vector<TReportPage> pages;
    // Pages are laid out only inside the callback; when Run reports that nothing ran, the list
    // stays empty.
    const bool r = report_.Run(*db_, selection, heading, [&](TReport& report) { pages = LayoutPages(report); });
    if (ran) *ran = r;
    return pages;
  }

  // The same report object serves every run within one test.
  Tchqrecurlist_qrfrm report_;
};
HB_DB_TEST_SUITE(RecurringChequeListTest);

TEST_P(RecurringChequeListTest, TheSelectionKeepsTheBanksChequesInTheSupplierRange) {
  struct TCase {
    const char* what;
    int account;
    const char *from, *to;
    QStringList payees;
    const char* count;
    const char* total;
  };
  // 127.00 + 1,200.00 = 1,327.00 for the first entry. The range compares bytes: an empty code
  // sorts before "A", so a From excludes those cheques while a To alone keeps them; "MIDC" is a
  // prefix of MIDCO and sorts before it; "a" sorts after every upper-case code.
  const TCase cases[] = {
      {"the first entry", 1000, "", "", {"City Leasing", "Harbour Properties"}, "2", "1,327.00"},
      {"another entry", 1020, "", "", {"Storage Depot"}, "1", "75.00"},
      {"a From given leaves out the cheques without supplier", 1000, "A", "", {}, "", ""},
      {"a To given keeps them", 1000, "", "ZZZ", {"City Leasing", "Harbour Properties"}, "2", "1,327.00"},
      {"a range around the code", 1030, "M", "N", {"Midway Co"}, "1", "10.00"},
      {"a From past the code", 1030, "MIDD", "", {}, "", ""},
      {"a To before the code (a prefix)", 1030, "", "MIDC", {}, "", ""},
      {"lower case sorts after upper case", 1030, "a", "", {}, "", ""},
  };
  const QList<TBankAccount> banks = Banks();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    bool ran = true;
    // The selection is the bank entry of the case's account and the From and To texts.
    const auto pages = Pages({*FindBankAccount(banks, c.account), QString::fromLatin1(c.from), QString::fromLatin1(c.to)},
                             &ran);
    // The report runs only when the selection holds some cheque.
    EXPECT_EQ(ran, !c.payees.isEmpty());
    EXPECT_EQ(PageTexts(pages, QStringLiteral("Apchqh_nom")), c.payees);
    if (c.payees.isEmpty()) continue;
    EXPECT_EQ(One(pages, "ChequeCount"), QString::fromLatin1(c.count));
    const QString total = One(pages, "TotalAmount");
    // Checked with contains because the total also carries a currency symbol.
    EXPECT_TRUE(total.contains(QString::fromLatin1(c.total))) << total.toStdString();
  }
}

// Each cheque under its payee, its lines and their sums reset before the
// next cheque; no cheque number nor due-date line.
TEST_P(RecurringChequeListTest, EachChequesLinesAreSummedAfterIt) {
  // Only the bank entry is given, so the supplier range is left empty.
  const auto pages = Pages({*FindBankAccount(Banks(), 1000)});
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(One(pages, "TitleLabel"), QStringLiteral("List of recurring cheques"));
  EXPECT_EQ(One(pages, "CompanyLabel"), QStringLiteral("Sample Distribution Ltd."));
  EXPECT_EQ(One(pages, "UserLabel"), QStringLiteral("Robin User"));
  EXPECT_EQ(PageTexts(pages, QStringLiteral("Apchqh_desc")),
            (QStringList{"Paid to City Leasing", "Paid to Harbour Properties"}));
  EXPECT_EQ(PageTexts(pages, QStringLiteral("Apchqh_Montant")), (QStringList{"$127.00", "$1,200.00"}));
  EXPECT_EQ(PageTexts(pages, QStringLiteral("Apchqd_invoice")), (QStringList{"L1", "L2", "L3", "RENT"}));
  // The first cheque's lines sum to 100.00 + 20.50 + 7.00 = 127.50, less 0.50 of discount gives
  // 127.00; the second cheque's sums start again from zero.
  EXPECT_EQ(PageTexts(pages, QStringLiteral("Sum_Apchqd_montant")), (QStringList{"$127.50", "$1,200.00"}));
  EXPECT_EQ(PageTexts(pages, QStringLiteral("Sum_Apchqd_esc")), (QStringList{"$0.50", "$0.00"}));
  EXPECT_EQ(PageTexts(pages, QStringLiteral("Sum_Apchqd_payment")), (QStringList{"$127.00", "$1,200.00"}));
  EXPECT_EQ(One(pages, "TotalAmount"), QStringLiteral("$1,327.00"));
  EXPECT_EQ(One(pages, "ChequeCount"), QStringLiteral("2"));
  EXPECT_TRUE(PageTexts(pages, QStringLiteral("Apchqh_seq")).isEmpty());
  EXPECT_TRUE(PageTexts(pages, QStringLiteral("DueCaption")).isEmpty());
}

// `Ctrl_bank_accnt1` 0: the first entry is slot 2's account, whose cheques
// print with currency 1's symbol (not the home currency's of position 1).
TEST_P(RecurringChequeListTest, TheFirstEntryOfSlotTwoPrintsCurrencyOnesSymbol) {
  // Slot 1 left without an account, slot 2 given 1010, and currency 1 given its own sign.
  Query(*db_, QStringLiteral("UPDATE ctrl SET ctrl_bank_accnt1 = 0, ctrl_bank_accnt2 = 1010, ctrl_curr1_sign = 'US$'"))
      .ExecSql();
  // The general ledger entry marks account 1010 as currency 1.
  Query(*db_, QStringLiteral("INSERT INTO glm (glm_account, glm_description, glm_currency) VALUES (1010, 'US bank', 1)"))
      .ExecSql();
  AddRecurringCheque(*db_, 5, "", "Boston Lease", 1010, {{"B1", "40.00", "0"}});
  const QList<TBankAccount> banks = Banks();
  ASSERT_FALSE(banks.isEmpty());
  EXPECT_EQ(banks[0].Account, 1010);
  EXPECT_EQ(banks[0].Slot, 2);
  const auto pages = Pages({banks[0]});
  EXPECT_EQ(PageTexts(pages, QStringLiteral("Apchqh_nom")), QStringList{QStringLiteral("Boston Lease")});
  // The total and the line sum both use currency 1's sign.
  EXPECT_EQ(One(pages, "TotalAmount"), QStringLiteral("US$40.00"));
  EXPECT_EQ(One(pages, "Sum_Apchqd_payment"), QStringLiteral("US$40.00"));
}

// The plug-in through the loader, offscreen, on the fixture company.
class RecurringChequeListModuleTest : public TModuleFormTest, public ::testing::WithParamInterface<TDbBackend> {
 protected:
  // Builds the recurring company on the backend of the test's parameter, with every configured
  // language.
  void SetUp() override { SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateRecurringCompany, GetParam()); }
  // The printer set-up and lookup hooks are cleared before the base teardown, so one test's
  // doubles don't carry into the next.
  void TearDown() override {
    SetPrinterSetupHook({});
    TLookupEdit::SetLookupCall({});
    TModuleFormTest::TearDown();
  }
  void Launch(const std::function<void(TModuleMainForm*)>& act) {
    LaunchModule(QStringLiteral("chqrecurlist"), link_, act, &errorForms_);
  }
  template <class W>
  static W* Child(TModuleMainForm* f, const char* name) {
    return f->findChild<W*>(QString::fromLatin1(name));
  }
  // Extracts the PDF's text with its layout kept, for the substring checks.
  QString PdfText(const QString& pdf) {
    return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  }
  QStringList errorForms_;
  // Filled as "name=text" entries, such as "ChequeCount=2", when a preview is shown and closed.
  QStringList previewed_;
};

TEST_P(RecurringChequeListModuleTest, PreviewThenExportToPdfClosesTheModule) {
  const QString pdf = dir_.filePath(QStringLiteral("recurring.pdf"));
  QStringList banks;
  int chosen = -1;
  bool printDialog = false, closed = false;
  Launch([&](TModuleMainForm* f) {
    auto* combo = Child<QComboBox>(f, "ComboBox1");
    // All entries of the bank combo are recorded; the first one, the default choice, holds the
    // fixture's cheques.
    for (int i = 0; i < combo->count(); ++i) banks << combo->itemText(i);
    chosen = combo->currentIndex();
    printDialog = Child<QCheckBox>(f, "PrintDialog_chk")->isChecked();
    // Armed before the click so the preview is closed and its texts recorded.
    ClosePreviewWhenShown(f, &previewed_);
    ClickButton(f, "Button2");
    AnswerExportDialog(f, TExportFormat::Pdf, pdf);
    ClickButton(f, "ExportButton");
    // Export to PDF closes the module, unlike Preview.
    closed = !f->isVisible();
  });
  ASSERT_EQ(banks.size(), 3);
  EXPECT_EQ(banks.mid(1), (QStringList{"Bank of currency 2", "Bank of currency 3"}));
  EXPECT_EQ(chosen, 0);
  EXPECT_TRUE(printDialog);
  EXPECT_TRUE(previewed_.contains(QStringLiteral("ChequeCount=2"))) << previewed_.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(errorForms_.isEmpty()) << errorForms_.join(QLatin1Char('|')).toStdString();
  ASSERT_TRUE(QFile::exists(pdf));
  const QString text = PdfText(pdf);
  for (const char* expected : {"List of recurring cheques", "City Leasing", "Harbour Properties", "Supplier code", "L2",
                               "RENT", "$127.50", "$1,327.00", "Total amount for cheques:", "Number of cheques issued:"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected << "\n" << text.toStdString();
  // The third cheque is on another bank account, so it stays out of this report.
  EXPECT_FALSE(text.contains(QStringLiteral("Storage Depot")));
}

// A French session: the form and the report in French.
TEST_P(RecurringChequeListModuleTest, AFrenchSessionExportsTheFrenchLabels) {
  link_.Language = 2;
  link_.LangCode = QStringLiteral("fr");
  const QString pdf = dir_.filePath(QStringLiteral("recurrents.pdf"));
  QString caption, button;
  Launch([&](TModuleMainForm* f) {
    caption = f->windowTitle();
    button = Child<QPushButton>(f, "BitBtn1")->text();
    AnswerExportDialog(f, TExportFormat::Pdf, pdf);
    ClickButton(f, "ExportButton");
  });
  EXPECT_EQ(caption, QStringLiteral("Liste des chèques récurrents"));
  EXPECT_EQ(button, QStringLiteral("Liste des fournisseurs"));
  ASSERT_TRUE(QFile::exists(pdf));
  const QString text = PdfText(pdf);
  for (const char* expected : {"Liste des chèques récurrents", "Code fournisseur", "Date chèque", "Montant chèque",
                               "Facture", "Montant total des chèques :", "Nombre de chèques émis :"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("Supplier code")));
}

// With the international wording an English session reads "checks" in the
// caption and the report's title; a French one keeps its own.
TEST_P(RecurringChequeListModuleTest, TheInternationalWordingNamesChecksInEnglish) {
  RegionalSettingsStore().WriteString(kRegionalSection, QStringLiteral("Intl"), QStringLiteral("y"));
  // The guard puts the plain wording back even if the test stops early.
  auto restore = qScopeGuard(
      [] { RegionalSettingsStore().WriteString(kRegionalSection, QStringLiteral("Intl"), QStringLiteral("N")); });
  struct TCase {
    int language;
    const char* code;
    const char* wording;
  };
  for (const TCase& c : {TCase{1, "en", "List of recurring checks"}, TCase{2, "fr", "Liste des chèques récurrents"}}) {
    SCOPED_TRACE(c.code);
    link_.Language = c.language;
    link_.LangCode = QLatin1String(c.code);
    // Cleared per case so the title checked belongs to this launch.
    previewed_.clear();
    QString caption;
    Launch([&](TModuleMainForm* f) {
      // A copy: the plug-in's own text goes with its library.
      caption = DetachedString(f->windowTitle());
      ClosePreviewWhenShown(f, &previewed_);
      ClickButton(f, "Button2");
    });
    EXPECT_EQ(caption, QString::fromUtf8(c.wording));
    EXPECT_TRUE(previewed_.contains(QStringLiteral("TitleLabel=") + QString::fromUtf8(c.wording)))
        << previewed_.join(QLatin1Char('|')).toStdString();
  }
}

// "From supplier" filled: Print and Export do nothing (no set-up, no
// dialog, no file); emptied again, Print goes through the set-up.
TEST_P(RecurringChequeListModuleTest, AFilledFromSupplierPrintsNothing) {
  const QString pdf = dir_.filePath(QStringLiteral("printed.pdf"));
  const QString exported = dir_.filePath(QStringLiteral("exported.pdf"));
  int setups = 0;
  // Accepts the printer set-up, prints to `pdf` and counts the set-ups.
  AnswerPrinterSetup(true, pdf, &setups);
  bool openAfterExport = false, printedWithout = true;
  int setupsWithout = -1;
  Launch([&](TModuleMainForm* f) {
    // "A" as From leaves out every cheque of the first entry, since none of them has a supplier
    // code.
    Child<QLineEdit>(f, "FromSupplier")->setText(QStringLiteral("A"));
    ClickButton(f, "Button1");
    setupsWithout = setups;
    printedWithout = QFile::exists(pdf);
    AnswerExportDialog(f, TExportFormat::Pdf, exported);
    ClickButton(f, "ExportButton");
    // The export did nothing, so the form is still open.
    openAfterExport = f->isVisible();
    Child<QLineEdit>(f, "FromSupplier")->clear();
    // With From emptied, the second Print goes through the set-up, the only one counted.
    ClickButton(f, "Button1");
  });
  EXPECT_EQ(setupsWithout, 0);
  EXPECT_FALSE(printedWithout);
  EXPECT_TRUE(openAfterExport);
  EXPECT_FALSE(QFile::exists(exported));
  EXPECT_EQ(setups, 1);
  ASSERT_TRUE(QFile::exists(pdf));
  EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Harbour Properties")));
}

// A failure while printing (the printer set-up throws): every button,
// Exit included, is enabled again and the form stays open.
TEST_P(RecurringChequeListModuleTest, AFailedPrintGivesTheButtonsBack) {
  // A printer set-up that throws, to reach the module's failure path.
  struct TThrowingSetup : TPrinterSetup {
    bool Choose(QPrinter&) override { throw Exception(QStringLiteral("the printer went away")); }
  };
  SetPrinterSetupHook([] { return std::make_unique<TThrowingSetup>(); });
  QStringList disabled;
  bool open = false;
  Launch([&](TModuleMainForm* f) {
    ClickButton(f, "Button1");
    // Each of the six buttons must be enabled again once the failure has been handled.
    for (const char* name : {"Button1", "Button2", "ExportButton", "SpeedButton1", "Exit_btn", "Help_btn"})
      if (!Child<QPushButton>(f, name)->isEnabled()) disabled << QString::fromLatin1(name);
    open = f->isVisible();
  });
  EXPECT_EQ(disabled, QStringList());
  EXPECT_TRUE(open);
}

// Each "List of suppliers" button asks the supplier list for its own field;
// an empty answer leaves the field as it was; the focus returns to it.
TEST_P(RecurringChequeListModuleTest, EachSupplierListFillsItsField) {
  QStringList asked;
  QString answer;
  TLookupEdit::SetLookupCall([&](const QString& library, const QString& function, bool) {
    asked << library + QLatin1Char('.') + function;
    return answer;
  });
  struct TCase {
    const char* button;
    const char* edit;
  };
  // Each button is paired with the edit it fills.
  const TCase cases[] = {{"BitBtn1", "FromSupplier"}, {"BitBtn2", "Tosupplier"}};
  Launch([&](TModuleMainForm* f) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.button);
      Child<QLineEdit>(f, c.edit)->setText(QStringLiteral("KEEP"));
      // An empty answer first, which must leave "KEEP" in place and return the focus to the edit.
      answer.clear();
      ClickButton(f, c.button);
      EXPECT_EQ(EditText(f, c.edit), QStringLiteral("KEEP"));
      EXPECT_EQ(FocusedName(), QString::fromLatin1(c.edit));
      answer = QStringLiteral("MIDCO");
      ClickButton(f, c.button);
      EXPECT_EQ(EditText(f, c.edit), QStringLiteral("MIDCO"));
    }
  });
  // Two clicks on each of the two buttons, all asking the same supplier picker.
  EXPECT_EQ(asked, QStringList(4, QStringLiteral("vendpick.PickSupplierCode")));
}

// The module tests also run on both backends, named by backend.
INSTANTIATE_TEST_SUITE_P(Backends, RecurringChequeListModuleTest,
                         ::testing::Values(TDbBackend::SQLite, TDbBackend::PostgreSQL),
                         [](const ::testing::TestParamInfo<TDbBackend>& info) {
                           return std::string(info.param == TDbBackend::SQLite ? "SQLite" : "PostgreSQL");
                         });

}  // namespace
