// The client inquiry launched through the loader, offscreen, on a fixture
// company: the activation's boxes, a search, each page (the statement
// current and history, the statistics, the graph printed to PDF, the
// cylinders), a failed search, "E-Mail to", and a table missing at
// activation.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>

#include "ledger/aging_graph.h"
#include "runtime/forms/main_form.h"
#include "runtime/link/application.h"
#include "runtime/forms/open_mailto.h"
#include "runtime/report/report_render.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/detached.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/regional.h"
#include "runtime/settings/settings_store.h"
#include "receivables/common/client_inquiry.h"
#include "tests/receivables/custinquiry/custinquiry_fixture.h"
#include "tests/runtime/db/db_test_config.h"
#include "tests/support/module_driver.h"
#include "tests/support/printer_setup_double.h"

namespace {

// Indices into the field combo (ComboBox1) and the operator combo (ComboBox2) that Search passes
// to setCurrentIndex, so they must follow the order of the items the module fills those combos
// with.
enum { kName = 1, kCreated = 22, kContaining = 4 };
// Tab indices of PageControl1 that ShowPage passes to setCurrentIndex; a page's data is read only
// after ShowPage's processEvents has let the switch run.
enum { kList = 0, kGeneral = 1, kControl = 2, kComments = 3, kStatement = 4, kStatistics = 5, kGraph = 6, kCylinders = 7 };

// Drives the custinquiry plug-in through LaunchModule on a company built by
// CreateClientInquiryCompany. Messages the module shows collect in shown_ and error forms in
// errorForms_, and the tests check both after the module has closed.
class CustinquiryFormTest : public TModuleFormTest {
 protected:
  void SetUp() override { SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateClientInquiryCompany); }
  // The URL opener and the printer set-up hook are cleared before the base teardown, so a double
  // installed by one test never answers for the next one.
  void TearDown() override {
    SetUrlOpener({});
    SetPrinterSetupHook({});
    TModuleFormTest::TearDown();
  }
  // Returns whether the launch succeeded; act runs against the open main form, and any error form
  // goes into errorForms_ for the final check.
  bool Launch(const std::function<void(TModuleMainForm*)>& act) {
    return LaunchModule(QStringLiteral("custinquiry"), link_, act, &errorForms_);
  }
  // The list of archived statistics years is a plain file, SvstatYears, in the module's database
  // folder. The first test writes it before launch, and the second checks that activation creates
  // it when it is absent.
  QString YearsFile() const { return QDir(ModuleDatabaseFolder(link_)).filePath(QStringLiteral("SvstatYears")); }

  // Sets field and operator, types the value into the mask edit and clicks Button2 to search;
  // processEvents lets the grid refresh before callers read it. An empty value with kContaining
  // brings back every client, which the first test uses to restore the full list.
  static void Search(TModuleMainForm* f, int field, int op, const QString& value) {
    f->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(field);
    f->findChild<QComboBox*>(QStringLiteral("ComboBox2"))->setCurrentIndex(op);
    TypeInto(f, "HollenbyMaskEdit1", value, "Button2");
    ClickButton(f, "Button2");
    QApplication::processEvents();
  }
  static void ShowPage(TModuleMainForm* f, int page) {
    f->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(page);
    QApplication::processEvents();
  }
  // Copied: a text of the plug-in's own goes with its library.
  static QString Text(TModuleMainForm* f, const char* label) {
    return QString::fromUtf8(f->findChild<QLabel*>(QLatin1String(label))->text().toUtf8());
  }
  QStringList errorForms_;
};

TEST_F(CustinquiryFormTest, EachPageOfTheClientFoundShowsItsData) {
  {
    // Written before launch: "1999", "2000", "../x" and an empty line. The expected combo is
    // Current, 2000, 1999, so the path-like entry and the blank line are not offered, and years
    // come newest first after "Current".
    QFile years(YearsFile());
    ASSERT_TRUE(years.open(QIODevice::WriteOnly));
    years.write("1999\n2000\n../x\n\n");
  }
  // Only 2000 gets an archive table; choosing index 1 later reads it, and with no BOWEN row there
  // DBText74 shows 0.
  db_->CreateTable(SvstatcArchiveTableDef(QStringLiteral("svstatc2000")));
  const QString pdf = dir_.filePath(QStringLiteral("graph.pdf"));
  int setups = 0;
  // The set-up double accepts and sends the print to graph.pdf, counting each call in setups; only
  // Button4 prints, with CheckBox2 checked, so exactly one call is expected.
  AnswerPrinterSetup(true, pdf, &setups);
  QStringList yearsOffered, found, current, history, cylinders, cylinderNames;
  QString generalName, archivedQuantity, period1, cost, priceList, emptyPriceList, totalSold, totalCost, totalsTitle;
  int copies = 0, currency = -1;
  std::array<qint64, 5> bars{};
  // All widget values are copied into locals inside the callback and checked only after Launch has
  // returned.
  ASSERT_TRUE(Launch([&](TModuleMainForm* f) {
    auto* years = f->findChild<QComboBox*>(QStringLiteral("ComboBox4"));
    for (int i = 0; i < years->count(); ++i) yearsOffered << QString::fromUtf8(years->itemText(i).toUtf8());
    period1 = Text(f, "PeriodLabel1");
    cost = Text(f, "CostLabel");
    // "smi" contained in the name keeps exactly the two clients coded SM1 and SM2.
    Search(f, kName, kContaining, QStringLiteral("smi"));
    found = GridColumn(f, "DBGrid1", 0);
    // An empty value restores every client, so grid rows 0, 1 and 2 are AGED, BOWEN and EUROC as
    // the row comments say.
    Search(f, kName, kContaining, QString());
    SelectGridRow(f, "DBGrid1", 2);  // EUROC: no price list
    emptyPriceList = EditText(f, "Edit1");
    currency = f->findChild<QComboBox*>(QStringLiteral("ComboBox3"))->currentIndex();
    ShowPage(f, kStatement);
    // Column 6 of EUROC's current statement: two rows are expected, the second showing 0.00.
    current = GridColumn(f, "DBGrid2", 6);
    ShowPage(f, kList);
    SelectGridRow(f, "DBGrid1", 1);  // BOWEN
    priceList = EditText(f, "Edit1");
    ShowPage(f, kGeneral);
    generalName = Text(f, "DBText2");
    ShowPage(f, kComments);
    ShowPage(f, kControl);
    copies = f->findChild<QSpinBox*>(QStringLiteral("SpinEdit1"))->value();
    ShowPage(f, kStatement);
    // Unchecking CheckBox1 switches the statement from current to history; column 0 then reads H1
    // on both rows.
    f->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(false);
    QApplication::processEvents();
    history = GridColumn(f, "DBGrid2", 0);
    ShowPage(f, kStatistics);
    totalSold = Text(f, "DBText72");
    totalCost = Text(f, "DBText73");
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
    // module's year switch. The title becomes "Total : 2000", and index 0 brings the current year
    // back before the cylinders page.
    years->setCurrentIndex(1);
    emit years->activated(1);
    totalsTitle = f->findChild<QWidget*>(QStringLiteral("GroupBox1"))->property("title").toString();
    archivedQuantity = Text(f, "DBText74");
    years->setCurrentIndex(0);
    emit years->activated(0);
    ShowPage(f, kCylinders);
    cylinders = GridColumn(f, "DBGrid3", 5);
    cylinderNames = GridColumn(f, "DBGrid3", 2);
    ShowPage(f, kList);
    SelectGridRow(f, "DBGrid1", 0);  // AGED
    ShowPage(f, kGraph);
    // Index 4 of the graph's shown values is expected to be 1284, matching the "Over 120:
    // 1,284.56" line of the printed PDF.
    bars = f->findChild<TAgingGraph*>(QStringLiteral("VtChart1"))->Shown().values;
    f->findChild<QCheckBox*>(QStringLiteral("CheckBox2"))->setChecked(true);
    ClickButton(f, "Button4");
    // Exit_btn closes the module, which lets Launch return.
    ClickButton(f, "Exit_btn");
  }));
  EXPECT_EQ(yearsOffered, (QStringList{QStringLiteral("Current"), QStringLiteral("2000"), QStringLiteral("1999")}));
  EXPECT_EQ(period1, QStringLiteral("Period 1"));
  EXPECT_EQ(cost, QStringLiteral("$ Cost"));
  EXPECT_EQ(found, (QStringList{QStringLiteral("SM1"), QStringLiteral("SM2")}));
  EXPECT_EQ(emptyPriceList, QString());
  EXPECT_EQ(currency, 2);
  ASSERT_EQ(current.size(), 2);
  EXPECT_TRUE(current[1].contains(QStringLiteral("0.00"))) << current[1].toStdString();
  EXPECT_EQ(priceList, QStringLiteral("Wholesale"));
  EXPECT_EQ(generalName, QStringLiteral("Bowen Hardware"));
  EXPECT_EQ(copies, 2);
  EXPECT_EQ(history, (QStringList{QStringLiteral("H1"), QStringLiteral("H1")}));
  EXPECT_TRUE(totalSold.contains(QStringLiteral("100.30"))) << totalSold.toStdString();
  EXPECT_EQ(totalCost, QStringLiteral("1,060.25"));
  EXPECT_EQ(totalsTitle, QStringLiteral("Total : 2000"));
  EXPECT_EQ(archivedQuantity, QStringLiteral("0"));  // the archive holds no row of BOWEN
  EXPECT_EQ(cylinders, (QStringList{QStringLiteral("2"), QStringLiteral("7")}));
  EXPECT_EQ(cylinderNames, (QStringList{QString(), QStringLiteral("Oxygen 40")}));
  // A1 and its payment are both older than 120 days by now, A0 too.
  EXPECT_EQ(bars[4], 1284);
  EXPECT_EQ(setups, 1);  // "Display print dialog" checked
  // pdftotext -layout turns the printed graph into text that can be searched.
  const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("Aged Accounts"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Over 120: 1,284.56"))) << text.toStdString();
  EXPECT_EQ(shown_, QStringList());
  EXPECT_EQ(errorForms_, QStringList());
}

TEST_F(CustinquiryFormTest, AFailedSearchSaysSoAndEMailGoesToTheCurrentClient) {
  QStringList opened, yearsOffered;
  // The recorder stands in for opening mailto links, so no mail client starts; returning true
  // reports each open as done. TearDown clears it.
  SetUrlOpener([&](const QUrl& url) {
    opened << url.toString();
    return true;
  });
  // Starts at -1 so a callback that never reached the search cannot pass as zero rows.
  int rowsAfterFailure = -1;
  ASSERT_TRUE(Launch([&](TModuleMainForm* f) {
    auto* years = f->findChild<QComboBox*>(QStringLiteral("ComboBox4"));
    for (int i = 0; i < years->count(); ++i) yearsOffered << QString::fromUtf8(years->itemText(i).toUtf8());
    SelectGridRow(f, "DBGrid1", 1);  // BOWEN
    ClickButton(f, "SpeedButton3");
    SelectGridRow(f, "DBGrid1", 2);  // EUROC, no address
    ClickButton(f, "SpeedButton3");
    Search(f, kCreated, kContaining, QStringLiteral("2001"));
    rowsAfterFailure = static_cast<int>(GridColumn(f, "DBGrid1", 0).size());
  }));
  // A missing list of years is created empty.
  EXPECT_EQ(yearsOffered, QStringList{QStringLiteral("Current")});
  EXPECT_TRUE(QFile::exists(YearsFile()));
  EXPECT_EQ(opened, (QStringList{QStringLiteral("mailto:a@b.ca"), QStringLiteral("mailto:")}));
  EXPECT_EQ(rowsAfterFailure, 0);
  EXPECT_EQ(shown_, QStringList{ModuleLine(QStringLiteral("custinquiry"), 6, "en")});
}

// With the international wording: French names the tax boxes, the
// address lines and the window its own way; English says "State", "Zip
// code", the NSF check and "Charge tax".
TEST_F(CustinquiryFormTest, TheInternationalWordingFollowsTheLanguage) {
  // Intl "y" switches the forms to the international wording; it is set back to "N" at the end so
  // later tests see the default.
  RegionalSettingsStore().WriteString(kRegionalSection, QStringLiteral("Intl"), QStringLiteral("y"));
  struct Case {
    int language;
    const char* code;
    QStringList texts;  // ProvLabel, PostalLabel, NsfLabel, AdrLabel1, TaxBox1, TaxBox2, the caption
  };
  const Case cases[] = {
      {1, "en",
       {QStringLiteral("State"), QStringLiteral("Zip code"), QStringLiteral("Date last NSF check"),
        QStringLiteral("Address line 1"), QStringLiteral("Charge tax 1"), QStringLiteral("Charge tax 2"),
        QStringLiteral("Display of clients")}},
      {2, "fr",
       {QStringLiteral("Province"), QStringLiteral("Code postal"),
        QStringLiteral("Date du dernier chèque sans provision"), QStringLiteral("Adresse ligne 1"),
        QStringLiteral("Charger taxe 1"), QStringLiteral("Charger taxe 2"), QStringLiteral("Affichage des clients")}},
  };
  // Each case relaunches with the link's language number and code changed, so the form is
  // translated again at activation.
  for (const Case& c : cases) {
    link_.Language = c.language;
    link_.LangCode = QLatin1String(c.code);
    QStringList texts;
    // The launch result is not asserted here; a failed launch leaves texts empty, and the
    // comparison below reports it.
    Launch([&](TModuleMainForm* f) {
      for (const char* label : {"ProvLabel", "PostalLabel", "NsfLabel", "AdrLabel1"}) texts << Text(f, label);
      for (const char* box : {"TaxBox1", "TaxBox2"})
        texts << DetachedString(f->findChild<QAbstractButton*>(QLatin1String(box))->text());
      texts << DetachedString(f->windowTitle());
    });
    EXPECT_EQ(texts, c.texts) << c.code;
  }
  RegionalSettingsStore().WriteString(kRegionalSection, QStringLiteral("Intl"), QStringLiteral("N"));
}

// A table the activation cannot read: its error is shown and the module
// closes rather than staying half set up.
TEST_F(CustinquiryFormTest, ATableMissingAtActivationClosesTheModule) {
  {  // the table's rows are gone from under its definition (the definition
     // alone would be brought back when the module opens the company)
    QSqlDatabase raw = OpenRawConnection(TDbConfig{}, dir_.path() + QStringLiteral("/data/1"), QString(),
                                         QStringLiteral("custinquiry_fault"));
    // The raw connection has a name of its own so it does not share the module's connection; it is
    // closed before the plug-in runs.
    QSqlQuery rename(raw);
    EXPECT_TRUE(rename.exec(QStringLiteral("ALTER TABLE periods RENAME TO periods_gone")))
        << rename.lastError().text().toStdString();
    raw.close();
  }
  // Removed only after the QSqlDatabase object has gone out of scope, since Qt warns when a
  // connection that is still referenced is removed.
  QSqlDatabase::removeDatabase(QStringLiteral("custinquiry_fault"));
  // The module has no handler of its own: the application's shows the error.
  QStringList presented;
  // The previous presenter is kept and put back right after the call, so the replacement collects
  // messages only for this plug-in call.
  const TExceptionEvent previous =
      SetDefaultExceptionPresenter([&](const std::exception_ptr& e) { presented << ExceptionMessage(e); });
  TLinkSection link = link_;
  // Done means the guarded call came back normally even though activation failed; exactly one
  // presented error, naming periods, is expected.
  const TPluginCallResult result = CallPluginGuarded(QStringLiteral("custinquiry"), link);
  SetDefaultExceptionPresenter(previous);
  EXPECT_EQ(result.status, TPluginCallStatus::Done) << result.error.toStdString();
  ASSERT_EQ(presented.size(), 1);
  EXPECT_TRUE(presented[0].contains(QStringLiteral("periods"), Qt::CaseInsensitive)) << presented[0].toStdString();
  // Nothing other than the presented exception may be shown.
  EXPECT_EQ(shown_, QStringList());
}

// The reprints from the statement: a double-click twice in a row
// previews twice (the sale's entry), "Detail" previews the receipt and
// gives the focus back to the statement, and a row with nothing behind it
// says so.
class CustinquiryReprintFormTest : public CustinquiryFormTest {
 protected:
  // The base company plus the documents the statement's reprints open.
  void SetUp() override {
    SetUpCompany(QStringLiteral(HB_LANGUAGES), [](Database& db) {
      CreateClientInquiryCompany(db);
      AddClientReprintDocuments(db);
    });
  }
};

TEST_F(CustinquiryReprintFormTest, TheStatementPreviewsTheDocumentBehindARow) {
  QStringList first, second, receipt;
  QString focused;
  bool detailEnabled = false;
  ASSERT_TRUE(Launch([&](TModuleMainForm* f) {
    SelectGridRow(f, "DBGrid1", 1);  // BOWEN
    ShowPage(f, kStatement);
    // B1 (the sale), B1/DN1, B1/adj, B2, INV7/PAY7, ...
    auto* grid = f->findChild<QAbstractItemView*>(QStringLiteral("DBGrid2"));
    // Row 1 is selected before the double-click so the current row and the clicked index agree.
    // ClosePreviewWhenShown is armed before each action so the next preview's texts land in that
    // list and the preview closes.
    SelectGridRow(f, "DBGrid2", 1);
    ClosePreviewWhenShown(f, &first);
    emit grid->doubleClicked(grid->model()->index(1, 0));
    ClosePreviewWhenShown(f, &second);
    // A second double-click on the same row must give the same texts as the first one.
    emit grid->doubleClicked(grid->model()->index(1, 0));
    // Row 4, INV7/PAY7, with Button3 previews the cash receipt; afterwards the focus is expected
    // on DBGrid2 and Button3 enabled.
    SelectGridRow(f, "DBGrid2", 4);
    ClosePreviewWhenShown(f, &receipt);
    ClickButton(f, "Button3");
    QApplication::processEvents();
    focused = f->focusWidget() ? f->focusWidget()->objectName() : QString();
    detailEnabled = f->findChild<QAbstractButton*>(QStringLiteral("Button3"))->isEnabled();
    SelectGridRow(f, "DBGrid2", 2);  // B1/adj
    emit grid->doubleClicked(grid->model()->index(2, 0));
  }));
  EXPECT_TRUE(first.contains(QStringLiteral("ReferenceField=DN1"))) << first.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(second, first);
  EXPECT_TRUE(receipt.contains(QStringLiteral("LineInvoice=INV7"))) << receipt.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(receipt.contains(QStringLiteral("TitleLabel=Cash receipts")));
  EXPECT_EQ(focused, QStringLiteral("DBGrid2"));
  EXPECT_TRUE(detailEnabled);
  EXPECT_EQ(shown_, QStringList{ModuleLine(QStringLiteral("custinquiry"), 7, "en")});
  EXPECT_EQ(errorForms_, QStringList());
}

}  // namespace
