// Supplier labels: the label engine's geometry, layout, selection and pages
// under the supplier profile (on both backends, with another station
// saving the layout at once), and the plug-in through the loader.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QSet>

#include "payables/common/payables_tables.h"
#include "payables/common/supplier_labels.h"
#include "runtime/db/table.h"
#include "runtime/forms/main_form.h"
#include "runtime/report/report.h"
#include "runtime/report/report_layout.h"
#include "tests/ledger/label_cases.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/export_answer.h"
#include "tests/support/module_driver.h"
#include "tests/support/page_texts.h"
#include "tests/support/test_support.h"

namespace {

// Each test below reads the same supplier profile through this reference, so codes, tables and
// field names all come from one place.
const TLabelProfile& Profile() { return SupplierLabelProfile(); }

constexpr int kName = 2, kAdr1 = 4, kCity = 6, kPhone = 10, kDueDays = 13;

TEST(LabelGeometry, BandColumnsAndGapFromTheBoxes) {
  struct TCase {
    const char* lines;
    const char* across;
    const char* gap;
    double band;  // inches; refused when `refused` is set
    int columns;
    double space;
    // The code of the box that was refused, or 0 when the geometry was accepted. A bad line count
    // is reported before the across count is looked at.
    int refused;
  };
  const TCase cases[] = {
      {"6", "3", "12", 1.0, 3, 0.12, 0},
      {" 3 ", "1", "", 0.5, 1, 0, 0},
      {"6", "3", "x", 1.0, 3, 0, 0},  // a gap that does not convert is 0
      {"x", "3", "12", 0, 0, 0, kLabelLinesCode},
      {"0", "3", "12", 0, 0, 0, kLabelLinesCode},
      {"-1", "3", "12", 0, 0, 0, kLabelLinesCode},
      {"", "3", "12", 0, 0, 0, kLabelLinesCode},
      {"6", "0", "12", 0, 0, 0, kLabelAcrossCode},
      {"6", "2.5", "12", 0, 0, 0, kLabelAcrossCode},
  };
  for (const TCase& c : cases) {
    // Labels each failure with the three inputs joined by slashes, for example "6/3/12".
    SCOPED_TRACE(std::string(c.lines) + "/" + c.across + "/" + c.gap);
    const TLabelGeometryCheck check = CheckLabelGeometry(
        LabelBoxes({{kLabelLinesCode, c.lines}, {kLabelAcrossCode, c.across}, {kLabelGapCode, c.gap}}));
    EXPECT_EQ(check.RefusedCode, c.refused);
    // A geometry exists only when nothing was refused. The assertion stops the test, so the fields
    // below are never read from an empty optional.
    ASSERT_EQ(check.Geometry.has_value(), c.refused == 0);
    if (!check.Geometry) continue;
    EXPECT_DOUBLE_EQ(check.Geometry->BandHeight, c.band);
    EXPECT_EQ(check.Geometry->Across, c.columns);
    EXPECT_DOUBLE_EQ(check.Geometry->Gap, c.space);
  }
}

// A small supplier file and the layout table, on both backends.
class SupplierLabelTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Stops before db_ is touched when the base set-up has already stopped the case.
    if (TestCaseStopped()) return;
    db_->CreateTable(SupTableDef());
    db_->CreateTable(AplabsTableDef());
    // Each row gives the code, name, first address, city, phone, territory, an unused blank and
    // the balance that the minimum is compared with. A100's balance of 99.99 sits just under the
    // minimum of 100 in the cases below. The lower-case code c500 tests the ordering.
    AddLabelParties(*db_, Profile(),
                    {{"A100", "Alder Ltd", "1 Ash St", "Ashton", "555-0100", "AB", "", "99.9900"},
                     {"B200", "Birch Inc", "2 Bay Rd", "Bayview", "555-0200", "ABC", "", "100.0000"},
                     {"B300", "Cedar Co", "3 Elm Av", "Cedarville", "555-0300", "ABX", "", "250.0000"},
                     {"C400", "Dogwood", "4 Oak Ln", "Dover", "555-0400", "A", "", "500.0000"},
                     {"c500", "Elm & Sons", "5 Fir Ct", "Elmira", "555-0500", "BAB", "", "1000.0000"}});
  }
};

TEST_P(SupplierLabelTest, SelectionIsBoundConditionsOfOneStatement) {
  struct TCase {
    const char* what;
    TLabelSelection selection;
    QStringList codes;
  };
  // Results come in ascending code order, so c500 sorts after every upper-case code.
  const QStringList all = {"A100", "B200", "B300", "C400", "c500"};
  // Positional selections are from, to, two blanks, territory and minimum. In "everything at
  // once", the bounds A to C keep A100, B200 and B300, since "C400" sorts after "C". The territory
  // AB? keeps all three. The minimum of 100 then drops A100.
  const TCase cases[] = {
      {"nothing chosen", {}, all},
      {"bounds inclusive", {"B200", "C400"}, {"B200", "B300", "C400"}},
      {"an empty from is open", {"", "B300"}, {"A100", "B200", "B300"}},
      {"an empty to is open", {"B300"}, {"B300", "C400", "c500"}},
      {"byte order: lower case after upper", {"C", "z"}, {"C400", "c500"}},
      {"minimum 100", {.Minimum = "100"}, {"B200", "B300", "C400", "c500"}},
      {"minimum with blanks and decimals", {.Minimum = " 250.00 "}, {"B300", "C400", "c500"}},
      {"a minimum that does not convert sets none", {.Minimum = "abc"}, all},
      {"territory AB? keeps AB, ABC and ABX", {.Territory = "AB?"}, {"A100", "B200", "B300"}},
      {"territory AB keeps AB only", {.Territory = "AB"}, {"A100"}},
      {"everything at once", {"A", "C", "", "", "AB?", "100"}, {"B200", "B300"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(SelectedCodes(*db_, Profile(), c.selection), c.codes) << c.what;
}

TEST_P(SupplierLabelTest, LayoutSavedAndReadAgain) {
  TTestWait wait;
  // Saved in order 1 to 14, 98, 99, 96, each box a number (0 when blank or
  // not one); read back as decimal text.
  TLabelBoxes typed = LabelBoxes({{kName, " 1 "}, {kAdr1, "2"}, {kPhone, ""}, {kDueDays, "x"},
                                  {kLabelAcrossCode, "3"}, {kLabelLinesCode, "6"}, {kLabelGapCode, "12"}});
  WriteLabelLayout(*db_, Profile(), typed, wait);
  // Each row reads as code=line in the order saved. The blank phone and the unreadable due days
  // both become 0.
  EXPECT_EQ(LayoutRows(*db_, Profile()),
            (QStringList{"1=0", "2=1", "3=0", "4=2", "5=0", "6=0", "7=0", "8=0", "9=0", "10=0", "11=0", "12=0",
                         "13=0", "14=0", "98=3", "99=6", "96=12"}));
  const TLabelBoxes read = ReadLabelLayout(*db_, Profile());
  EXPECT_EQ(read.value(kPhone), "0");
  EXPECT_EQ(read.value(kName), "1");
  // A full save writes all 17 codes, so reading it back gives one box per code, even for boxes
  // never typed.
  EXPECT_EQ(read.size(), 17);
  // A phone saved blank does not print.
  QSet<int> placed;
  // LabelLayoutRows keeps only the boxes whose line is not 0. The set of their indexes is the set
  // of fields that print.
  for (const TLayoutRow& row : LabelLayoutRows(Profile(), read)) placed << row.Index;
  EXPECT_EQ(placed, (QSet<int>{kName, kAdr1}));

  // Saving again replaces the rows, never adds to them.
  WriteLabelLayout(*db_, Profile(), typed, wait);
  // Still 17 after the second save rather than 34.
  EXPECT_EQ(LayoutRows(*db_, Profile()).size(), 17);

  // Rows written by another program: of two rows of one code the later
  // wins; an unknown code is ignored.
  db_->EmptyTable(QStringLiteral("aplabs"));
  Table t(*db_, QStringLiteral("aplabs"));
  t.Open();
  for (const auto& [code, line] : {std::pair{2, 1}, {2, 5}, {77, 3}, {99, 4}}) {
    t.Append();
    t.FieldByName(QStringLiteral("Aplabs_field")).SetAsInteger(code);
    t.FieldByName(QStringLiteral("Aplabs_line")).SetAsInteger(line);
    t.Post();
  }
  // A read holds boxes only for the codes that have rows. Here that is two boxes, not the 17 that
  // a full save leaves.
  EXPECT_EQ(ReadLabelLayout(*db_, Profile()), LabelBoxes({{kName, "5"}, {kLabelLinesCode, "4"}}));
}

TEST_P(SupplierLabelTest, ASaveFailingHalfWayKeepsThePreviousLayout) {
  TTestWait wait;
  const TLabelBoxes before = LabelBoxes({{kName, "1"}, {kLabelAcrossCode, "3"}, {kLabelLinesCode, "6"}});
  WriteLabelLayout(*db_, Profile(), before, wait);
  // A snapshot of the complete first layout, compared with the table after the failed save.
  const QStringList rows = LayoutRows(*db_, Profile());
  // The hook receives each code as it is saved. It throws on the across code, which the save
  // reaches only after codes 1 to 14, so part of the new layout has been written by then.
  const auto failAt98 = [](int code) {
    if (code == kLabelAcrossCode) throw Exception(QStringLiteral("injected"));
  };
  EXPECT_THROW(WriteLabelLayout(*db_, Profile(), LabelBoxes({{kName, "4"}, {kLabelLinesCode, "9"}}), wait, failAt98),
               Exception);
  // The table still equals the snapshot, so none of the rows written before the throw remain.
  EXPECT_EQ(LayoutRows(*db_, Profile()), rows);
  // Another session sees the previous layout whole too.
  EXPECT_EQ(ReadLabelLayout(*OpenSession(), Profile()).value(kName), "1");
}

// Two stations save their layouts again and again at once: every save
// succeeds and the table ends holding one station's last layout, whole.
TEST_P(SupplierLabelTest, TwoStationsSavingAtOnceBothSucceedTheLaterStays) {
  // Station s writes s*1000 + n on save n, so each station's last save holds 1040 or 2040.
  constexpr int kSaves = 40;
  TTestStations stations;
  // The same backend name the peer expects as its first argument, sqlite or pg.
  const QString backend = GetParam() == TDbBackend::SQLite ? QStringLiteral("sqlite") : QStringLiteral("pg");
  QProcess* a = stations.Start(QStringLiteral("labels_test_peer"),
                               {backend, dir_.path(), QStringLiteral("1"), QString::number(kSaves)});
  QProcess* b = stations.Start(QStringLiteral("labels_test_peer"),
                               {backend, dir_.path(), QStringLiteral("2"), QString::number(kSaves)});
  // Both peers must have opened the database and be waiting before either is sent its go line.
  ASSERT_TRUE(TTestStations::WaitForLine(a, "ready"));
  ASSERT_TRUE(TTestStations::WaitForLine(b, "ready"));
  // Both stations start at once: each line is sent now, not when the
  // test next waits on that station.
  for (QProcess* p : {a, b}) {
    p->write("go\n");
    // Flushes the go line now, within five seconds.
    ASSERT_TRUE(p->waitForBytesWritten(5000));
  }
  // On failure, the peer's stderr carries the row count it found.
  ASSERT_TRUE(TTestStations::WaitForLine(a, "saved")) << a->readAllStandardError().toStdString();
  ASSERT_TRUE(TTestStations::WaitForLine(b, "saved")) << b->readAllStandardError().toStdString();
  const QStringList rows = LayoutRows(*db_, Profile());
  // Seventeen rows means no save added to another's rows.
  ASSERT_EQ(rows.size(), 17) << rows.join(QLatin1Char(' ')).toStdString();
  // The value held by the first row.
  const QString last = rows.front().section(QLatin1Char('='), 1);
  // The table must end on a last save, not on an earlier one.
  EXPECT_TRUE(last == QString::number(1000 + kSaves) || last == QString::number(2000 + kSaves)) << last.toStdString();
  // Every row holds the same value, so the layout is one save, not a mix of the two stations.
  for (const QString& row : rows) EXPECT_EQ(row.section(QLatin1Char('='), 1), last) << row.toStdString();
}

TEST_P(SupplierLabelTest, OnlyTheFieldsWithALinePrintAtTheirLine) {
  const TLabelBoxes boxes = LabelBoxes({{kName, "1"}, {kAdr1, "2"}, {kCity, "3"}, {kLabelLinesCode, "6"},
                                        {kLabelAcrossCode, "3"}, {kLabelGapCode, "12"}});
  const TLabelGeometryCheck check = CheckLabelGeometry(boxes);
  ASSERT_TRUE(check.Geometry);
  // With the empty last argument, all five suppliers print.
  TLabelReport labels(*db_, Profile(), boxes, *check.Geometry, {});
  TReport& report = labels.Report();
  // Six lines per label give a one-inch detail band.
  EXPECT_DOUBLE_EQ(labels.Detail()->Height(), Inches(1));
  EXPECT_EQ(report.Columns(), 3);
  EXPECT_DOUBLE_EQ(report.ColumnSpace(), Inches(0.12));
  EXPECT_EQ(report.Paper().id(), QPageSize::Letter);
  EXPECT_EQ(report.Orientation(), QPageLayout::Portrait);

  // Five labels at three across make two rows, and both fit on one Letter page.
  const std::vector<TReportPage> pages = LayoutPages(report);
  ASSERT_EQ(pages.size(), 1u);
  QSet<QString> items;
  for (const TPageText& t : pages[0].texts) items << t.item;
  // Only the three fields that have a line appear; phone and the other fields are absent.
  EXPECT_EQ(items, (QSet<QString>{"Sup_name", "Sup_adr1", "Sup_city"}));
  EXPECT_EQ(PageTexts(pages, QStringLiteral("Sup_name")),
            (QStringList{"Alder Ltd", "Birch Inc", "Cedar Co", "Dogwood", "Elm & Sons"}));
  // The first label's lines at 1/6, 2/6 and 3/6 inch from its top, 0.1
  // inch from its left; the labels fill across, then down.
  QList<QPointF> name, adr1, city;
  for (const TPageText& t : pages[0].texts) {
    QList<QPointF>& at = t.item == QLatin1String("Sup_name") ? name : t.item == QLatin1String("Sup_adr1") ? adr1 : city;
    at << t.box.topLeft();
  }
  const double top = report.TopMargin(), left = report.LeftMargin();
  EXPECT_DOUBLE_EQ(name[0].y() - top, Inches(1.0 / 6));
  EXPECT_DOUBLE_EQ(adr1[0].y() - top, Inches(2.0 / 6));
  EXPECT_DOUBLE_EQ(city[0].y() - top, Inches(3.0 / 6));
  EXPECT_DOUBLE_EQ(name[0].x() - left, Inches(0.1));
  // The second label starts one column width plus the 0.12-inch gap to the right of the first.
  EXPECT_DOUBLE_EQ(name[1].x() - name[0].x(), report.ColumnWidth() + Inches(0.12));
  EXPECT_DOUBLE_EQ(name[1].y(), name[0].y());
  // With three across, the fourth label wraps back to the first column, one band (1 inch) lower.
  EXPECT_DOUBLE_EQ(name[3].x(), name[0].x());
  EXPECT_DOUBLE_EQ(name[3].y() - name[0].y(), Inches(1));
}

// Each run prints what its boxes hold then: a preview with the phone on
// line 4, then the box cleared and a print: no phone.
TEST_P(SupplierLabelTest, NothingOfARunCarriesToTheNext) {
  TLabelBoxes boxes = LabelBoxes({{kName, "1"}, {kPhone, "4"}, {kLabelLinesCode, "6"}, {kLabelAcrossCode, "3"}});
  EXPECT_EQ(PageTexts(LabelPages(*db_, Profile(), boxes), QStringLiteral("Sup_tel")).size(), 5);
  // Blanking the box and printing again checks that the second run uses only what the boxes hold
  // now.
  boxes[kPhone] = QString();
  const std::vector<TReportPage> pages = LabelPages(*db_, Profile(), boxes);
  EXPECT_TRUE(PageTexts(pages, QStringLiteral("Sup_tel")).isEmpty());
  EXPECT_EQ(PageTexts(pages, QStringLiteral("Sup_name")).size(), 5);
}

HB_DB_TEST_SUITE(SupplierLabelTest);

// The plug-in on company 1 of a data folder whose root holds `aplabs`.
class VendlabelsTest : public TLabelModuleTest {
 protected:
  static void CreateCompany(Database& db) {
    // Balances are 120, 300 and 500. CEDAR alone is in territory XY.
    CreateLabelCompany(db, Profile(),
                       {{"ALDER", "Alder Ltd", "1 Ash St", "Ashton", "", "AB", "", "120"},
                        {"BIRCH", "Birch Inc", "2 Bay Rd", "Bayview", "", "AB", "", "300"},
                        {"CEDAR", "Cedar Co", "3 Elm Av", "Cedarville", "", "XY", "", "500"}});
  }
  // Builds the data folder with CreateCompany for company 1.
  void SetUp() override { SetUpLabels(CreateCompany); }
};

TEST_P(VendlabelsTest, ExportsThePdfAndRefusesASheetWithoutLines) {
  const QString pdf = dir_.filePath(QStringLiteral("labels.pdf"));
  QString focus;
  bool exportEnabled = false, saveChecked = false, dialogChecked = false;
  ASSERT_TRUE(LaunchModule(QStringLiteral("vendlabels"), link_, [&](TModuleMainForm* f) {
    saveChecked = f->findChild<QCheckBox*>(QStringLiteral("chkSave"))->isChecked();
    dialogChecked = f->findChild<QCheckBox*>(QStringLiteral("PrintDialog"))->isChecked();
    Type(f, "Name", "1");
    Type(f, "City", "2");
    Type(f, "NumberColumnAccross", "3");
    // Zero lines per label is refused when Export is clicked, before any dialog is asked for.
    Type(f, "NumberLines", "0");
    ClickButton(f, "ExportButton");
    focus = FocusedName();
    exportEnabled = f->findChild<QPushButton*>(QStringLiteral("ExportButton"))->isEnabled();
    Type(f, "NumberLines", "6");
    // The range ALDER to BIRCH drops CEDAR. The minimum of 200 below drops ALDER's balance of 120,
    // so only BIRCH prints.
    Type(f, "FromSupplier", "ALDER");
    Type(f, "ToSupplier", "BIRCH");
    Type(f, "Terr", "AB");
    Type(f, "Balances", "200");
    // The answer is set up before the click that opens the export dialog.
    AnswerExportDialog(f, TExportFormat::Pdf, pdf);
    ClickButton(f, "ExportButton");
  }));
  EXPECT_TRUE(saveChecked);
  EXPECT_TRUE(dialogChecked);
  EXPECT_EQ(focus, "NumberLines");
  EXPECT_TRUE(exportEnabled);
  EXPECT_EQ(shown_, QStringList{ModuleLine(QStringLiteral("vendlabels"), 0, "en").arg("Number of lines per label")});
  ASSERT_TRUE(QFile::exists(pdf));
  // pdftotext writes the PDF's text to standard output, given as "-".
  const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("Birch Inc")) && text.contains(QStringLiteral("Bayview"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("Alder Ltd")) || text.contains(QStringLiteral("Cedar"))) << text.toStdString();
}

// `aplabs` is one layout for every company: saved on Exit in company 1, it
// shows in company 2; unchecked, Exit saves nothing.
TEST_P(VendlabelsTest, TheLayoutSavedOnExitShowsInEveryCompany) {
  ASSERT_TRUE(LaunchModule(QStringLiteral("vendlabels"), link_, [&](TModuleMainForm* f) {
    Type(f, "Name", "1");
    Type(f, "Phone", "");
    Type(f, "NumberLines", "6");
    ClickButton(f, "Exit_btn");
  }));
  QString name, phone, lines;
  ASSERT_TRUE(LaunchModule(QStringLiteral("vendlabels"), SecondCompany(), [&](TModuleMainForm* f) {
    name = EditText(f, "Name");
    phone = EditText(f, "Phone");
    lines = EditText(f, "NumberLines");
    Type(f, "Name", "9");
    f->findChild<QCheckBox*>(QStringLiteral("chkSave"))->setChecked(false);
    ClickButton(f, "Exit_btn");
  }));
  EXPECT_EQ(name, "1");
  EXPECT_EQ(phone, "0");
  EXPECT_EQ(lines, "6");
  // Reads the layout straight from the root folder where aplabs lives.
  Database root(config_, Root());
  EXPECT_EQ(ReadLabelLayout(root, Profile()).value(kName), "1");
}

// Another station holds `aplabs` exclusively: Exit shows the error form and
// the module closes without saving.
TEST_P(VendlabelsTest, ALayoutHeldElsewhereIsNotSaved) {
  Database other(config_, Root());
  // Exit is pressed with Name typed as 3 while the other session holds the table.
  const THeldExit exit = ExitWhileHeld(Profile(), other, "Name", "3");
  EXPECT_TRUE(exit.Closed);
  EXPECT_EQ(exit.ErrorForms.size(), 1);
  // No rows at all, so the failed save left nothing behind.
  EXPECT_TRUE(LayoutRows(other, Profile()).isEmpty());
}

// Each test runs once on SQLite and once on PostgreSQL, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, VendlabelsTest, ::testing::Values(TDbBackend::SQLite, TDbBackend::PostgreSQL),
                         BackendName);

}  // namespace
