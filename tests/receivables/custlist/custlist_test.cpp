// The list of clients: the territory pattern, the selection of both lists
// (on both backends), both reports through the page model and as PDF, the
// international headings, and Print through the plug-in's window with the
// printer set-up step answered by a double.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

#include "ledger/labels.h"
#include "receivables/common/receivables_tables.h"
#include "receivables/custlist/custlist_qrfrm.h"
#include "runtime/forms/main_form.h"
#include "runtime/lang/language_table.h"
#include "runtime/lang/translate.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_render.h"
#include "tests/receivables/common/receivables_fixture.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/module_driver.h"
#include "tests/support/printer_setup_double.h"
#include "tests/support/test_support.h"

namespace {

// One client of a test: code, representative, territory.
struct TClient {
  const char* code;
  const char* rep;
  const char* terr;
};

// Every client gets charge-to HQ, a credit limit of 5000, a discount of 2.5 and federal tax
// charged, with provincial tax left unset. The page-model test expects "5,000", "2.50", an X for
// federal tax and nothing for provincial.
void AddClients(Database& db, std::initializer_list<TClient> clients) {
  Table cli(db, QStringLiteral("cli"));
  cli.Open();
  for (const TClient& c : clients) {
    cli.Append();
    cli.FieldByName(QStringLiteral("Cli_code")).SetAsString(QString::fromUtf8(c.code));
    cli.FieldByName(QStringLiteral("Cli_name")).SetAsString(QStringLiteral("Name of ") + QString::fromUtf8(c.code));
    cli.FieldByName(QStringLiteral("Cli_salesrep")).SetAsString(QString::fromLatin1(c.rep));
    cli.FieldByName(QStringLiteral("Cli_terr")).SetAsString(QString::fromLatin1(c.terr));
    cli.FieldByName(QStringLiteral("Cli_charge_to")).SetAsString(QStringLiteral("HQ"));
    cli.FieldByName(QStringLiteral("Cli_credit_limit")).SetAsInteger(5000);
    cli.FieldByName(QStringLiteral("Cli_discount")).SetAsFloat(2.5);
    cli.FieldByName(QStringLiteral("Cli_tax_fed")).SetAsBoolean(true);
    cli.Post();
  }
}

QString ReadPdfText(const QString& pdf) { return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}); }

// The codes in the order the text shows them.
QStringList CodesIn(const QString& text, const QStringList& codes) {
  QList<std::pair<qsizetype, QString>> found;
  for (const QString& code : codes) {
    // A code counts only at the very start of the text or after whitespace, and only when
    // whitespace follows, so "C10" would not match inside "C100". Only the first match of each
    // code is kept.
    const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("(^|\\s)%1\\s").arg(QRegularExpression::escape(code))));
    if (at >= 0) found.append({at, code});
  }
  // The pairs sort by position first, so the codes come out in the order the text shows them;
  // codes not found are left out.
  std::sort(found.begin(), found.end());
  QStringList out;
  for (const auto& f : found) out << f.second;
  return out;
}

TEST(TerritoryPattern, KeepsTheTerritoriesOfItsPositions) {
  struct TCase {
    const char* pattern;
    const char* territory;
    bool kept;
  };
  // "?" and a blank both accept any character, and a blank also accepts none: "?B " keeps "XB" and
  // "XBZZ". A pattern with no wildcard at its end rejects a longer territory ("AB" on "ABC"), and
  // an empty pattern keeps everything.
  const TCase cases[] = {
      {"A?C", "ABC", true},  {"A?C", "AXC", true},  {"A?C", "BBC", false}, {"A?C", "ABD", false},
      {"A?C", "abc", false},  // case counts
      {"?B ", "ABC", true},  {"?B ", "XB", true},   {"?B ", "XBZZ", true}, {"?B ", "BA", false},
      {"?B ", "B", false},
      // Past its end, a pattern requires the territory to end there too.
      {"AB", "AB", true},    {"AB", "ABC", false}, {"AB", "A", false},
      {"AB?", "AB", true},   {"AB?", "ABC", true}, {"AB?", "ABX", true},  {"AB?", "ABXY", true},
      {"A", "A", true},      {"A", "AB", false},   {"A", "", false},
      {"ABCD", "ABCX", true},  // only three positions are tested
      {"", "", true},        {"", "ANY", true},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TerritoryPattern(QString::fromLatin1(c.pattern), QString::fromLatin1(c.territory)), c.kept)
        << '"' << c.pattern << "\" on \"" << c.territory << '"';
}

// Both lists on a small client file, on both backends.
class ClientListTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (TestCaseStopped()) return;
    db_->CreateTable(CliTableDef());
    // "c150" and "É1" sort after every upper-case code in byte order.
    AddClients(*db_, {{"C100", "R2", "ABC"},
                      {"C200", "R1", "AXC"},
                      {"C201", "R3", "BBC"},
                      {"C300", "R1", "AB"},
                      {"c150", "R2", "ABD"},
                      {"É1", "R0", "ABC"}});
  }

  // The codes a report prints, in its order.
  QStringList Codes(TClientListReport& report, const TClientListSelection& s, TClientListOrder order) {
    // Reads Cli_code from the report's data source in row order, so the selection and the sort are
    // checked without any layout.
    QStringList codes;
    report.Run(*db_, s, order, [&](TReport& r) {
      TReportDataSource* rows = r.DataSource();
      for (rows->First(); !rows->Eof(); rows->Next()) codes << rows->Value(QStringLiteral("Cli_code")).toString();
    });
    return codes;
  }
};

TEST_P(ClientListTest, SelectionAndOrderOfBothLists) {
  using O = TClientListOrder;
  struct TCase {
    const char* what;
    TClientListSelection selection;
    O order;
    QStringList detailed;
    QStringList summary;
  };
  const QStringList all = {"C100", "C200", "C201", "C300", "c150", "É1"};
  // The selection fields are, in order, from and to code, from and to representative, and
  // territory. With Salesrep the detailed list runs R0 É1, R1 C200 C300, R2 C100 c150, R3 C201,
  // while the summary stays in code order. "A?C" with C1 to C9 keeps C100 and C200, because É1
  // sorts past C9 and c150's ABD fails the pattern.
  const TCase cases[] = {
      {"nothing chosen", {}, O::Clients, all, all},
      {"To client C200", {"", "C200"}, O::Clients, {"C100", "C200"}, {"C100", "C200"}},
      {"an empty To is open", {"C200"}, O::Clients, {"C200", "C201", "C300", "c150", "É1"},
       {"C200", "C201", "C300", "c150", "É1"}},
      {"representatives R1 to R2", {"", "", "R1", "R2"}, O::Clients, {"C100", "C200", "C300", "c150"},
       {"C100", "C200", "C300", "c150"}},
      {"by representative: detailed in their order, summary by code", {}, O::Salesrep,
       {"É1", "C200", "C300", "C100", "c150", "C201"}, all},
      {"territory A?C with a range", {"C1", "C9", "", "", "A?C"}, O::Clients, {"C100", "C200"}, {"C100", "C200"}},
      {"territory AB", {"", "", "", "", "AB"}, O::Salesrep, {"C300"}, {"C300"}},
      {"territory ?B with a blank", {"", "", "", "", "?B "}, O::Clients, {"C100", "C201", "C300", "c150", "É1"},
       {"C100", "C201", "C300", "c150", "É1"}},
      {"a reversed range", {"C300", "C100"}, O::Clients, {}, {}},
  };
  Tcustlist_qrfrm detailed;
  Tcustlist_qrfrm_2 summary;
  for (const TCase& c : cases) {
    EXPECT_EQ(Codes(detailed, c.selection, c.order), c.detailed) << c.what;
    EXPECT_EQ(Codes(summary, c.selection, c.order), c.summary) << c.what;
  }
}

// The statement's territory conditions keep what the pattern keeps, on
// both backends.
TEST_P(ClientListTest, TerritoryConditionsKeepWhatThePatternKeeps) {
  // Twelve territories under codes T00 to T11, all inside the T00 to T99 range used below,
  // including the empty one, a lower-case one and a non-ASCII one.
  const QStringList territories = {"", "A", "AB", "ABC", "ABD", "AXC", "BBC", "abc", "XB", "XBZZ", "ABCX", "É?B"};
  {
    Table cli(*db_, QStringLiteral("cli"));
    cli.Open();
    for (int i = 0; i < territories.size(); ++i) {
      cli.Append();
      cli.FieldByName(QStringLiteral("Cli_code")).SetAsString(QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0')));
      cli.FieldByName(QStringLiteral("Cli_terr")).SetAsString(territories[i]);
      cli.Post();
    }
  }
  // Each pattern, including blanks, "É" and a lower-case letter, must keep the same territories
  // through SQL as through TerritoryPattern, compared in the order of the list above.
  for (const char* pattern : {"A?C", "?B ", "AB", "AB?", "A", "", "ABCD", "  ", "?", "É", "a"}) {
    const QString p = QString::fromUtf8(pattern);
    QStringList conditions{QStringLiteral("Cli_code >= ?"), QStringLiteral("Cli_code <= ?")};
    QVariantList params{QStringLiteral("T00"), QStringLiteral("T99")};
    // Adds the territory conditions and their parameters to the two range conditions.
    AppendTerritoryConditions(p, QStringLiteral("Cli_terr"), conditions, params);
    Table cli(*db_, QStringLiteral("cli"));
    cli.Open();
    cli.SetFilter(conditions.join(QStringLiteral(" AND ")), params);
    QStringList bySql, byRule;
    for (cli.First(); !cli.Eof(); cli.Next()) bySql << cli.FieldByName(QStringLiteral("Cli_terr")).AsString();
    for (const QString& t : territories)
      if (TerritoryPattern(p, t)) byRule << t;
    EXPECT_EQ(bySql, byRule) << '"' << pattern << '"';
  }
}

// The texts of the page model by item name, page after page.
QStringList Texts(const std::vector<TReportPage>& pages, const QString& item) {
  QStringList texts;
  for (const TReportPage& page : pages)
    for (const TPageText& t : page.texts)
      if (t.item == item) texts << t.text;
  return texts;
}

// The returned pointer points into pages, so it is valid only while pages is.
const TPageText* FirstText(const std::vector<TReportPage>& pages, const QString& item) {
  for (const TReportPage& page : pages)
    for (const TPageText& t : page.texts)
      if (t.item == item) return &t;
  return nullptr;
}

TEST_P(ClientListTest, BothReportsThroughThePageModelAndAsPdf) {
  Tcustlist_qrfrm detailed;
  Tcustlist_qrfrm_2 summary;
  QTemporaryDir dir;
  const QStringList all = {"C100", "C200", "C201", "C300", "c150", "É1"};
  // Both reports run with the Salesrep order; only the detailed one follows it.
  for (TClientListReport* report : {static_cast<TClientListReport*>(&detailed), static_cast<TClientListReport*>(&summary)}) {
    SCOPED_TRACE(report->objectName().toStdString());
    report->SetHeader(QStringLiteral("Sample Distribution Ltd."), QStringLiteral("Robin User"));
    std::vector<TReportPage> pages;
    const QString pdf = dir.filePath(report->objectName() + QStringLiteral(".pdf"));
    QString error;
    bool written = false;
    // The layout and the PDF are both produced inside the callback, while the report's data is
    // open.
    report->Run(*db_, {}, TClientListOrder::Salesrep, [&](TReport& r) {
      pages = LayoutPages(r);
      written = ExportReportPdf(r, pdf, &error);
    });
    ASSERT_TRUE(written) << error.toStdString();
    // Six clients fit on a single page.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Texts(pages, QStringLiteral("CompanyLabel")), QStringList{"Sample Distribution Ltd."});
    EXPECT_EQ(Texts(pages, QStringLiteral("UserLabel")), QStringList{"Robin User"});
    EXPECT_EQ(Texts(pages, QStringLiteral("TitleLabel")), QStringList{"List of Clients"});
    EXPECT_EQ(Texts(pages, QStringLiteral("PageNumber")), QStringList{"1"});
    EXPECT_EQ(Texts(pages, QStringLiteral("Cli_charge_to")).size(), 6);
    const TPageText* credit = FirstText(pages, QStringLiteral("Cli_credit_limit"));
    ASSERT_NE(credit, nullptr);
    EXPECT_EQ(credit->text, QStringLiteral("5,000"));
    EXPECT_TRUE(credit->alignment & Qt::AlignRight);
    const TPageText* discount = FirstText(pages, QStringLiteral("Cli_discount"));
    ASSERT_NE(discount, nullptr);
    EXPECT_EQ(discount->text, QStringLiteral("2.50"));
    EXPECT_TRUE(discount->alignment & Qt::AlignRight);

    const QString text = ReadPdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Sample Distribution Ltd."))) << text.toStdString();
    if (report == &detailed) {
      // The name and address block and "Bill to", in representative order.
      EXPECT_EQ(Texts(pages, QStringLiteral("Cli_code")), (QStringList{"É1", "C200", "C300", "C100", "c150", "C201"}));
      EXPECT_EQ(Texts(pages, QStringLiteral("BillToLabel")).size(), 6);
      EXPECT_EQ(CodesIn(text, all), (QStringList{"É1", "C200", "C300", "C100", "c150", "C201"})) << text.toStdString();
      for (const char* heading : {"Name/Address", "Provincial", "Federal", "Creation", "Lst Pmt"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(heading))) << heading;
      // A tax charged is a mark, one not charged nothing: never True or False.
      EXPECT_EQ(Texts(pages, QStringLiteral("Cli_tax_fed")), QStringList(6, QStringLiteral("X")));
      EXPECT_TRUE(Texts(pages, QStringLiteral("Cli_tax_pro")).join(QString()).isEmpty());
      EXPECT_FALSE(text.contains(QStringLiteral("True")) || text.contains(QStringLiteral("False"))) << text.toStdString();
    } else {
      // One line per client, in code order.
      EXPECT_EQ(Texts(pages, QStringLiteral("Cli_code")), all);
      EXPECT_EQ(CodesIn(text, all), all) << text.toStdString();
      // Collects the top of every box of one item on page 0. Equal lists mean each client's code,
      // name and credit limit share a line.
      auto tops = [&](const char* item) {
        QList<double> t;
        for (const TPageText& x : pages[0].texts)
          if (x.item == QLatin1String(item)) t << x.box.top();
        return t;
      };
      EXPECT_EQ(tops("Cli_credit_limit"), tops("Cli_code"));
      EXPECT_EQ(tops("Cli_name"), tops("Cli_code"));
      EXPECT_FALSE(text.contains(QStringLiteral("Creation")));
    }
  }
}

HB_DB_TEST_SUITE(ClientListTest);

// The detailed list's tax headings as translated, and with the
// international wording, in both languages.
TEST(ClientListHeadings, InternationalWordingInBothLanguages) {
  // HB_LANGUAGES is a string-literal macro, joined here to the file name by literal concatenation.
  QFile file(QStringLiteral(HB_LANGUAGES "/custlist.lang"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const TLanguageSource source = ParseLanguageSource(QString::fromUtf8(file.readAll()), file.fileName());
  struct TCase {
    const char* lang;
    int language;
    bool international;
    QStringList taxRow;    // the two "Tax" headings, provincial column first
    QStringList namesRow;  // "Provincial" and "Federal"
  };
  const TCase cases[] = {
      {"en", 1, false, {"Tax", "Tax"}, {"Provincial", "Federal"}},
      {"fr", 2, false, {"Taxe", "Taxe"}, {"Provinciale", "Fédérale"}},
      {"en", 1, true, {"Tax 2", "Tax 1"}, {"", ""}},
      {"fr", 2, true, {"Taxe 2", "Taxe 1"}, {"", ""}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + (c.international ? " international" : ""));
    Tcustlist_qrfrm report;
    TranslateFormFrom(&report, source.ForCode(QString::fromLatin1(c.lang)));
    // Applied after the translation: the tax headings become "Tax 2" and "Tax 1" and the
    // Provincial and Federal names are blanked.
    if (c.international) report.UseInternationalWording(c.language);
    const std::vector<TReportPage> pages = LayoutPages(*report.QuickRep1);
    ASSERT_EQ(pages.size(), 1u);
    auto one = [&](const char* item) {
      const QStringList t = Texts(pages, QString::fromLatin1(item));
      return t.isEmpty() ? QString() : t.first();
    };
    EXPECT_EQ((QStringList{one("TaxProHead"), one("TaxFedHead")}), c.taxRow);
    EXPECT_EQ((QStringList{one("ProvincialHead"), one("FederalHead")}), c.namesRow);
    // "Tax 2" stands over the provincial column, "Tax 1" over the federal one.
    const TPageText* pro = FirstText(pages, QStringLiteral("TaxProHead"));
    const TPageText* fed = FirstText(pages, QStringLiteral("TaxFedHead"));
    ASSERT_TRUE(pro && fed);
    // A box's left in the page model is the item's designed Left plus the report's left margin, so
    // TaxProHead must sit at ProvincialHead's column.
    EXPECT_EQ(pro->box.left(), report.ProvincialHead->Left() + report.QuickRep1->LeftMargin());
    EXPECT_EQ(fed->box.left(), report.FederalHead->Left() + report.QuickRep1->LeftMargin());
  }
}

// The printer set-up step answered by a double: what it chooses (a PDF
// file) is what the chosen list prints on; Cancel prints nothing; a failure
// is said; the buttons come back every time.
class ClientListModuleTest : public TModuleFormTest {
 protected:
  void SetUp() override {
    SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateReceivablesCompany);
    // Two clients added to the receivables company, which already holds BOWEN, EUROC, HELD and
    // TRIC, as the final check expects.
    AddClients(*db_, {{"AA1", "R9", "ZZ"}, {"ZZ9", "R0", "ZZ"}});
  }
  void TearDown() override {
    SetPrinterSetupHook({});
    TModuleFormTest::TearDown();
  }
  void Answer(bool accept, const QString& file) { AnswerPrinterSetup(accept, file, &setups_); }
  int setups_ = 0;
};

TEST_F(ClientListModuleTest, PrintsTheChosenListWhereTheSetUpStepSays) {
  const QString pdf = dir_.filePath(QStringLiteral("chosen.pdf"));
  const QString unwritable = dir_.filePath(QStringLiteral("no/such/folder/list.pdf"));
  bool enabledAfter[3] = {false, false, false};
  QString focus;
  QStringList enterStops;
  // The launch result is not asserted; the checks below read what the callback collected.
  LaunchModule(QStringLiteral("custlist"), link_, [&](TModuleMainForm* f) {
    focus = FocusedName();
    // Enter stops on the edits and on each radio group's checked button.
    f->findChild<QWidget*>(QStringLiteral("Terr"))->setFocus();
    // Three presses of Return starting from Terr, with each new focus recorded.
    for (int i = 0; i < 3; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      enterStops << FocusedName();
    }
    f->findChild<QRadioButton*>(QStringLiteral("OrderSalesrep"))->setChecked(true);
    f->findChild<QRadioButton*>(QStringLiteral("Summary"))->setChecked(true);
    auto* exit = f->findChild<QPushButton*>(QStringLiteral("Exit_btn"));
    // Each of the three clicks goes through the set-up double, so setups_ reaches 3, and Exit_btn
    // must be enabled again after each.
    Answer(false, pdf);  // Cancel: nothing printed
    ClickButton(f, "Button1");
    enabledAfter[0] = exit->isEnabled();
    // The folder does not exist, so the print fails and its message is the single entry expected
    // in shown_.
    Answer(true, unwritable);  // a choice that cannot print: said
    ClickButton(f, "Button1");
    enabledAfter[1] = exit->isEnabled();
    Answer(true, pdf);
    ClickButton(f, "Button1");
    enabledAfter[2] = exit->isEnabled();
  });
  EXPECT_EQ(focus, QStringLiteral("FromClient"));
  EXPECT_EQ(enterStops, (QStringList{"Detailed", "OrderClients", "FromClient"}));
  EXPECT_EQ(setups_, 3);
  EXPECT_TRUE(enabledAfter[0] && enabledAfter[1] && enabledAfter[2]);
  EXPECT_EQ(shown_.size(), 1) << shown_.join(QLatin1Char('|')).toStdString();
  // Only the third, accepted choice with a writable path produces the PDF.
  ASSERT_TRUE(QFile::exists(pdf));
  const QString text = ReadPdfText(pdf);
  // The summary (no detailed heading), in code order although the order
  // asked for is by representative.
  EXPECT_FALSE(text.contains(QStringLiteral("Name/Address")));
  EXPECT_EQ(CodesIn(text, {"AA1", "BOWEN", "EUROC", "HELD", "TRIC", "ZZ9"}),
            (QStringList{"AA1", "BOWEN", "EUROC", "HELD", "TRIC", "ZZ9"}))
      << text.toStdString();
}

}  // namespace
