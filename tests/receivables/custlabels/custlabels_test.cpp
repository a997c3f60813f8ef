// Client labels: the label engine under the client profile on both backends
// (the representative range and order, the pages) and the plug-in through
// the loader (the order chosen, the layout of each company).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include "receivables/common/client_labels.h"
#include "receivables/common/receivables_tables.h"
#include "runtime/db/table.h"
#include "runtime/forms/main_form.h"
#include "runtime/settings/regional.h"
#include "runtime/settings/settings_store.h"
#include "tests/ledger/label_cases.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/export_answer.h"
#include "tests/support/module_driver.h"
#include "tests/support/page_texts.h"
#include "tests/support/test_support.h"

namespace {

// The engine tests and the module tests both work under the client profile.
const TLabelProfile& Profile() { return ClientLabelProfile(); }

// Box indices of the name, city and credit limit fields; they key LabelBoxes and the layout
// ReadLabelLayout returns.
constexpr int kName = 2, kCity = 6, kCreditLimit = 13;

class ClientLabelTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Returns early when the base setup has stopped the case, so no table is created.
    if (TestCaseStopped()) return;
    db_->CreateTable(CliTableDef());
    // Representatives C, A, BX, CA, B and B. Sorted they give A, B, B, BX, C, CA, that is K2, K5,
    // K6, K3, K1, K4, with the two B clients in code order.
    AddLabelParties(*db_, Profile(),
                    {{"K1", "Kappa", "", "Kent", "", "", "C"},
                     {"K2", "Lambda", "", "Leeds", "", "", "A"},
                     {"K3", "Mu", "", "Mons", "", "", "BX"},
                     {"K4", "Nu", "", "Nice", "", "", "CA"},
                     {"K5", "Xi", "", "Xanten", "", "", "B"},
                     {"K6", "Omicron", "", "Oslo", "", "", "B"}});
  }
};

TEST_P(ClientLabelTest, RepresentativeRangeAndOrder) {
  struct TCase {
    const char* what;
    TLabelSelection selection;
    QStringList codes;
  };
  // B to C keeps B, BX and C but not A or CA, giving K1, K3, K5, K6 in code order. In the third
  // case the codes K3 to K5 are chosen first and then ordered by representative: K5 (B), K3 (BX),
  // K4 (CA).
  const TCase cases[] = {
      {"representatives B to C", {.FromRepresentative = "B", .ToRepresentative = "C"}, {"K1", "K3", "K5", "K6"}},
      {"by representative, ties by code", {.ByRepresentative = true}, {"K2", "K5", "K6", "K3", "K1", "K4"}},
      {"by representative, the client range still on the code",
       {.FromCode = "K3", .ToCode = "K5", .ByRepresentative = true},
       {"K5", "K3", "K4"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(SelectedCodes(*db_, Profile(), c.selection), c.codes) << c.what;
}

// A credit limit on line 5 for one preview, then 0 and a print: no credit
// limit; the labels follow the representative order.
TEST_P(ClientLabelTest, EachRunPrintsItsOwnFieldsInItsOrder) {
  {
    // Every client gets 7500 so each label of the first preview shows the limit.
    Table cli(*db_, QStringLiteral("cli"));
    cli.Open();
    for (cli.First(); !cli.Eof(); cli.Next()) {
      cli.Edit();
      cli.FieldByName(QStringLiteral("Cli_credit_limit")).SetAsInteger(7500);
      cli.Post();
    }
  }
  TLabelBoxes boxes = LabelBoxes({{kName, "1"}, {kCreditLimit, "5"}, {kLabelLinesCode, "6"}, {kLabelAcrossCode, "2"}});
  // Six clients give six labels, so "7500" appears six times.
  EXPECT_EQ(PageTexts(LabelPages(*db_, Profile(), boxes), QStringLiteral("Cli_credit_limit")),
            QStringList(6, QStringLiteral("7500")));
  // "0" as a box's line takes that field off the labels.
  boxes[kCreditLimit] = QStringLiteral("0");
  // Lambda (A), Xi and Omicron (B), Mu (BX), Kappa (C), Nu (CA): the same order the selection test
  // gives.
  const std::vector<TReportPage> pages = LabelPages(*db_, Profile(), boxes, {.ByRepresentative = true});
  EXPECT_TRUE(PageTexts(pages, QStringLiteral("Cli_credit_limit")).isEmpty());
  EXPECT_EQ(PageTexts(pages, QStringLiteral("Cli_name")),
            (QStringList{"Lambda", "Xi", "Omicron", "Mu", "Kappa", "Nu"}));
}

// Instantiates the suite once per backend.
HB_DB_TEST_SUITE(ClientLabelTest);

class CustlabelsTest : public TLabelModuleTest {
 protected:
  // Representatives C, A and B, so representative order gives Lambda, Mu, Kappa.
  static void CreateCompany(Database& db) {
    CreateLabelCompany(db, Profile(),
                       {{"K1", "Kappa", "", "Kent", "", "", "C"},
                        {"K2", "Lambda", "", "Leeds", "", "", "A"},
                        {"K3", "Mu", "", "Mons", "", "", "B"}});
  }
  void SetUp() override { SetUpLabels(CreateCompany); }
};

TEST_P(CustlabelsTest, ExportsThePdfInRepresentativeOrder) {
  const QString pdf = dir_.filePath(QStringLiteral("labels.pdf"));
  ASSERT_TRUE(LaunchModule(QStringLiteral("custlabels"), link_, [&](TModuleMainForm* f) {
    Type(f, "Name", "1");
    Type(f, "City", "2");
    Type(f, "NumberColumnAccross", "1");
    Type(f, "NumberLines", "4");
    f->findChild<QRadioButton*>(QStringLiteral("OrderSalesrep"))->setChecked(true);
    AnswerExportDialog(f, TExportFormat::Pdf, pdf);
    ClickButton(f, "ExportButton");
  }));
  EXPECT_TRUE(shown_.isEmpty()) << shown_.join(QLatin1Char('|')).toStdString();
  ASSERT_TRUE(QFile::exists(pdf));
  const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  const QRegularExpression order(QStringLiteral("Lambda\\s+Leeds\\s+Mu\\s+Mons\\s+Kappa\\s+Kent"));
  EXPECT_TRUE(order.match(text).hasMatch()) << text.toStdString();
}

// `arlabs` is per company: saved in company 1, blank in company 2. Held by
// another station, Exit closes without saving and without a message.
TEST_P(CustlabelsTest, TheLayoutIsPerCompanyAndAHeldOneIsNotSaved) {
  ASSERT_TRUE(LaunchModule(QStringLiteral("custlabels"), link_, [&](TModuleMainForm* f) {
    Type(f, "Name", "2");
    ClickButton(f, "Exit_btn");
  }));
  QString inSecond;
  ASSERT_TRUE(LaunchModule(QStringLiteral("custlabels"), SecondCompany(), [&](TModuleMainForm* f) {
    inSecond = EditText(f, "Name");
    // Save is unchecked so that exiting company 2 leaves its blank layout as it is.
    f->findChild<QCheckBox*>(QStringLiteral("chkSave"))->setChecked(false);
    ClickButton(f, "Exit_btn");
  }));
  EXPECT_EQ(inSecond, "");

  Database other(config_, dir_.path() + QStringLiteral("/data/1"));
  // A second connection to company 1 holds the layout while the module exits with the name set to
  // 7. The stored layout must still read "2".
  const THeldExit exit = ExitWhileHeld(Profile(), other, "Name", "7");
  EXPECT_TRUE(exit.Closed);
  EXPECT_TRUE(exit.ErrorForms.isEmpty());
  EXPECT_TRUE(shown_.isEmpty());
  EXPECT_EQ(ReadLabelLayout(*db_, Profile()).value(kName), "2");
}

// The US wording ("Intl" y or Y) reads "Zip code" and "State" in English
// only; the boxes start with "Save the label format" and the print dialog
// checked.
TEST_P(CustlabelsTest, PostalCaptionsFollowTheWordingInEnglishOnly) {
  struct TCase {
    const char* intl;
    int language;
    QStringList captions;  // postal code, province
  };
  // Upper- and lower-case "y" both switch the wording, but only the English captions change;
  // French keeps its own.
  const TCase cases[] = {
      {"N", 1, {"Postal code", "Province"}},
      {"y", 1, {"Zip code", "State"}},
      {"Y", 2, {"Code postal", "Province"}},
  };
  for (const TCase& c : cases) {
    // Written before each launch and set back to "N" after the loop.
    RegionalSettingsStore().WriteString(kRegionalSection, QStringLiteral("Intl"), QString::fromLatin1(c.intl));
    TLinkSection link = link_;
    link.Language = c.language;
    link.LangCode = c.language == 2 ? QStringLiteral("fr") : QStringLiteral("en");
    QStringList captions;
    bool checked = false;
    ASSERT_TRUE(LaunchModule(QStringLiteral("custlabels"), link, [&](TModuleMainForm* f) {
      for (const char* label : {"Label_PostalCode", "Label_Province"})
        captions << f->findChild<QLabel*>(QLatin1String(label))->text();
      checked = f->findChild<QCheckBox*>(QStringLiteral("chkSave"))->isChecked() &&
                f->findChild<QCheckBox*>(QStringLiteral("PrintDialog"))->isChecked();
    }));
    EXPECT_EQ(captions, c.captions) << c.intl << c.language;
    EXPECT_TRUE(checked);
  }
  RegionalSettingsStore().WriteString(kRegionalSection, QStringLiteral("Intl"), QStringLiteral("N"));
}

INSTANTIATE_TEST_SUITE_P(Backends, CustlabelsTest, ::testing::Values(TDbBackend::SQLite, TDbBackend::PostgreSQL),
                         BackendName);

}  // namespace
