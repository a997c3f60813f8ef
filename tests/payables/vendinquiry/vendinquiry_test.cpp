// The supplier inquiry launched through the loader, offscreen, on a
// fixture company (SQLite): a CONTAINING search, the statement of a
// purchase and its payment, the history, the graph and its printout
// through a PDF printer, the archived years offered, e-mail and exit.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPrinter>
#include <QTabWidget>
#include <QSet>
#include <QUrl>
#include <QValueAxis>
#include <algorithm>
#include <array>

#include "ledger/aging_graph.h"
#include "runtime/forms/db_grid.h"
#include "runtime/forms/main_form.h"
#include "runtime/forms/open_mailto.h"
#include "runtime/report/report_render.h"
#include "runtime/forms/dialogs.h"
#include "tests/payables/vendinquiry/vendinquiry_fixture.h"
#include "tests/runtime/db/db_test_config.h"
#include "tests/support/module_driver.h"

namespace {

// The printer set-up step answered with a PDF file.
class TPdfSetup : public TPrinterSetup {
 public:
  explicit TPdfSetup(QString file) : file_(std::move(file)) {}
  bool Choose(QPrinter& printer) override {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file_);
    return true;
  }

 private:
  QString file_;
};

class VendinquiryFormTest : public TModuleFormTest {
 protected:
  void SetUp() override { SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateInquiryCompany); }
  void TearDown() override {
    SetUrlOpener({});
    SetPrinterSetupHook({});
    TModuleFormTest::TearDown();
  }

  void Launch(const std::function<void(TModuleMainForm*)>& act) { LaunchModule(QStringLiteral("vendinquiry"), link_, act); }

  static void Search(TModuleMainForm* f, int field, int op, const QString& value) {
    f->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(field);
    f->findChild<QComboBox*>(QStringLiteral("ComboBox2"))->setCurrentIndex(op);
    TypeInto(f, "HollenbyMaskEdit1", value, "Button4");
    ClickButton(f, "Button4");
    QApplication::processEvents();
  }
  static void ShowPage(TModuleMainForm* f, int page) {
    f->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(page);
    QApplication::processEvents();
  }
};

TEST_F(VendinquiryFormTest, SearchStatementHistoryAndGraphOfTheCurrentSupplier) {
  {
    QFile years(QDir(ModuleDatabaseFolder(link_)).filePath(QStringLiteral("SastatYears")));
    ASSERT_TRUE(years.open(QIODevice::WriteOnly));
    years.write("1999\n2000\n../x\n\n99\n");
  }
  const QString pdf = dir_.filePath(QStringLiteral("graph.pdf"));
  SetPrinterSetupHook([pdf] { return std::make_unique<TPdfSetup>(pdf); });
  QStringList found, balances, history, yearsOffered;
  QString focus, checkBoxVisible;
  std::array<qint64, 5> bars{};
  Launch([&](TModuleMainForm* f) {
    auto* years = f->findChild<QComboBox*>(QStringLiteral("ComboBox4"));
    // Copied: a text of the plug-in's own goes with its library.
    for (int i = 0; i < years->count(); ++i) yearsOffered << QString::fromUtf8(years->itemText(i).toUtf8());
    Search(f, 1, 4, QStringLiteral("March F"));  // "Supplier name" CONTAINING
    found = GridColumn(f, "DBGrid1", 0);
    Search(f, 1, 4, QString());
    SelectGridRow(f, "DBGrid1", 2);  // EURO
    ShowPage(f, 4);
    focus = FocusedName();
    balances = GridColumn(f, "DBGrid2", 6);
    ShowPage(f, 0);
    SelectGridRow(f, "DBGrid1", 0);  // ACME
    ShowPage(f, 4);
    f->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(false);
    QApplication::processEvents();
    history = GridColumn(f, "DBGrid2", 0);
    ShowPage(f, 6);
    bars = f->findChild<TAgingGraph*>(QStringLiteral("VtChart1"))->Shown().values;
    f->findChild<QCheckBox*>(QStringLiteral("CheckBox2"))->setChecked(true);
    ClickButton(f, "Button6");
    ShowPage(f, 0);
    checkBoxVisible = f->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->isVisible() ? "shown" : "hidden";
    ClickButton(f, "Button1");
  });
  EXPECT_EQ(yearsOffered, (QStringList{QStringLiteral("Current"), QStringLiteral("2000"), QStringLiteral("1999")}));
  EXPECT_EQ(found, (QStringList{QStringLiteral("M14"), QStringLiteral("M15")}));
  EXPECT_EQ(focus, QStringLiteral("DBGrid2"));
  ASSERT_EQ(balances.size(), 2);
  EXPECT_TRUE(balances[0].contains(QStringLiteral("250.00"))) << balances[0].toStdString();
  EXPECT_TRUE(balances[1].contains(QStringLiteral("0.00"))) << balances[1].toStdString();
  EXPECT_EQ(history, (QStringList{QStringLiteral("OLD1"), QStringLiteral("OLD1")}));
  // Every ACME transaction is over 120 days old by now.
  EXPECT_EQ(bars, (std::array<qint64, 5>{0, 0, 0, 0, 87}));
  const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("Aging of accounts"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Acme Supplies"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Over 120: 87.37"))) << text.toStdString();
  EXPECT_EQ(checkBoxVisible, QStringLiteral("hidden"));
  EXPECT_EQ(shown_, QStringList());
}

TEST_F(VendinquiryFormTest, AFailedSearchSaysSoAndEMailGoesToTheCurrentSupplier) {
  QStringList opened;
  SetUrlOpener([&](const QUrl& url) {
    opened << url.toString();
    return true;
  });
  int rowsAfterFailure = -1;
  Launch([&](TModuleMainForm* f) {
    SelectGridRow(f, "DBGrid1", 0);  // ACME
    ClickButton(f, "SpeedButton6");
    SelectGridRow(f, "DBGrid1", 2);  // EURO, no address
    ClickButton(f, "SpeedButton6");
    Search(f, 15, 4, QStringLiteral("2001"));  // CONTAINING on "Date created"
    rowsAfterFailure = static_cast<int>(GridColumn(f, "DBGrid1", 0).size());
  });
  EXPECT_EQ(opened, (QStringList{QStringLiteral("mailto:a@b.ca"), QStringLiteral("mailto:")}));
  EXPECT_EQ(rowsAfterFailure, 0);
  EXPECT_EQ(shown_, QStringList{ModuleLine(QStringLiteral("vendinquiry"), 6, "en")});
}

// The server restarts under the open inquiry (a cluster of the test's own),
// in a French session: moving to another supplier, and later Refresh, meet
// the loss; each is one notice in French with Retry, never the search's
// refusal, and after Retry the statement is that of the supplier the list
// shows as current.
class VendinquiryRestartTest : public VendinquiryFormTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cluster_.Started()) << cluster_.Error().toStdString();
    SetUpCompanyOn(cluster_.Config(), QStringLiteral(HB_LANGUAGES), CreateInquiryCompany);
    SetDialogHook([this](const TDialogRequest& r) {
      if (r.Buttons & mbRetry) notices_ << r.Text;
      else shown_ << r.Text;
      return TDialogAnswer{(r.Buttons & mbRetry) ? mbRetry : mbOK, {}};
    });
    link_.Language = 2;
    link_.LangCode = QStringLiteral("fr");
  }
  TPrivatePgCluster cluster_;
  QStringList notices_;
};

TEST_F(VendinquiryRestartTest, ServerRestartIsOneNoticeAndTheStatementFollowsTheSelectedSupplier) {
  QStringList before, after, listed;
  QString selected;
  Launch([&](TModuleMainForm* f) {
    SelectGridRow(f, "DBGrid1", 0);  // ACME
    ShowPage(f, 4);
    before = GridColumn(f, "DBGrid2", 0);
    ShowPage(f, 0);
    ASSERT_TRUE(cluster_.Restart()) << cluster_.Error().toStdString();
    SelectGridRow(f, "DBGrid1", 2);  // EURO: meets the loss
    QApplication::processEvents();
    auto* grid = f->findChild<THollenbyDBGrid*>(QStringLiteral("DBGrid1"));
    selected = grid->model()->index(grid->currentIndex().row(), 0).data().toString();
    ShowPage(f, 4);
    after = GridColumn(f, "DBGrid2", 0);
    ShowPage(f, 0);
    ASSERT_TRUE(cluster_.Restart()) << cluster_.Error().toStdString();
    Search(f, 1, 4, QString());  // Refresh: meets the loss
    Search(f, 1, 4, QString());
    listed = GridColumn(f, "DBGrid1", 0);
  });
  // The move that met the loss may have been abandoned: whichever supplier
  // the list shows as current, the statement is that supplier's.
  EXPECT_EQ(before.size(), 4);
  const QMap<QString, QStringList> statements{{QStringLiteral("ACME"), before},
                                              {QStringLiteral("EURO"), {QStringLiteral("P1"), QStringLiteral("P1")}}};
  ASSERT_TRUE(statements.contains(selected)) << selected.toStdString();
  EXPECT_EQ(after, statements[selected]);
  ASSERT_EQ(notices_.size(), 2) << notices_.join(QLatin1Char('|')).toStdString();
  for (const QString& notice : notices_)
    EXPECT_TRUE(notice.startsWith(QStringLiteral("La connexion au serveur de base de données a été perdue.")))
        << notice.toStdString();
  EXPECT_EQ(shown_, QStringList());
  EXPECT_GE(listed.size(), 3);
  db_ = std::make_unique<Database>(config_, dir_.path() + QStringLiteral("/data/1"));  // for the teardown
}

}  // namespace

// The graph's amount axis: its ticks never read alike once formatted, for
// balances all zero, in cents, or large.
TEST(AgingGraphAxis, TicksReadAsDistinctAmounts) {
  const std::vector<std::array<qint64, 5>> cases = {
      {0, 0, 0, 0, 0}, {0, 0, 1, 0, 0}, {12, 0, 0, 3, 0}, {0, 109, 207, 0, 0}, {-50, 0, 0, 0, 0}, {0, 0, 0, 0, 123456}};
  for (const auto& values : cases) {
    TAgingChartData data;
    data.columnLabels = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                         QStringLiteral("e")};
    for (size_t k = 0; k < values.size(); ++k) data.values[k] = values[k];
    TAgingGraph graph;
    graph.Show(data);
    const QList<QAbstractAxis*> axes = graph.chart()->axes(Qt::Vertical);
    ASSERT_EQ(axes.size(), 1);
    const auto* axis = static_cast<QValueAxis*>(axes.front());
    QStringList labels;
    const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
    for (int t = 0; t < axis->tickCount(); ++t)
      labels << QString::asprintf(axis->labelFormat().toLatin1().constData(), axis->min() + t * step);
    EXPECT_EQ(labels.size(), QSet<QString>(labels.begin(), labels.end()).size()) << labels.join(' ').toStdString();
    EXPECT_LE(axis->min(), static_cast<double>(*std::min_element(values.begin(), values.end())));
    EXPECT_GE(axis->max(), static_cast<double>(*std::max_element(values.begin(), values.end())));
  }
}
