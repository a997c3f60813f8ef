// The purchase statistics display launched through the loader, offscreen,
// on a fixture company (SQLite): the suppliers tab with its totals, a
// filter, the detail against an archived year, "Details" on an empty tab,
// and the chart window drawn, switched to a pie and printed.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include "runtime/forms/db_grid.h"
#include "runtime/forms/main_form.h"
#include "runtime/report/report_render.h"
#include "tests/purchasing/buystats/buystats_fixture.h"
#include "tests/support/module_driver.h"
#include "tests/support/printer_setup_double.h"

namespace {

// A deep copy: a text the plug-in made from its own literals must not
// outlive the library, which is unloaded after the call.
QString Own(const QString& s) { return QString(s.constData(), s.size()); }

class BuystatsFormTest : public TModuleFormTest {
 protected:
  void SetUp() override {
    SetUpCompany(QStringLiteral(HB_LANGUAGES), CreateStatsCompany);
    QFile years(QDir(ModuleDatabaseFolder(link_)).filePath(QStringLiteral("SastatYears")));
    ASSERT_TRUE(years.open(QIODevice::WriteOnly));
    years.write("1998\n1999\n");
  }
  void TearDown() override {
    SetPrinterSetupHook({});
    TModuleFormTest::TearDown();
  }
  void Launch(const std::function<void(TModuleMainForm*)>& act) { LaunchModule(QStringLiteral("buystats"), link_, act); }

  static THollenbyDBGrid* Grid(TModuleMainForm* f, const char* name) { return f->findChild<THollenbyDBGrid*>(QLatin1String(name)); }
  static QStringList Column(THollenbyDBGrid* grid, int column) {
    QStringList texts;
    for (int r = 0; r < grid->model()->rowCount(); ++r) texts << Own(grid->model()->index(r, column).data().toString());
    return texts;
  }
  static void Filter(TModuleMainForm* f, int field, int op, const QString& value) {
    f->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(field);
    f->findChild<QComboBox*>(QStringLiteral("ComboBox2"))->setCurrentIndex(op);
    TypeInto(f, "HollenbyMaskEdit1", value, "Button3");
    ClickButton(f, "Button3");
    QApplication::processEvents();
  }
  static QWidget* Window(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    return nullptr;
  }
  // Runs `act` on the modal window `name` once it shows, then closes it
  // with its button "Button1".
  static void WhenShown(const char* name, std::function<void(QWidget*)> act) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name, act] {
      QWidget* w = Window(name);
      if (!w) return;
      timer->stop();
      timer->deleteLater();
      act(w);
      w->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    timer->start(10);
  }
};

TEST_F(BuystatsFormTest, SuppliersWithTotalsAFilterAndTheDetailAgainstAnArchivedYear) {
  QStringList codes, totals, filtered, years;
  QString january, lastYearJanuary, totalsBox;
  bool detailOnEmptyTab = false, mainShownUnderDetail = false;
  Launch([&](TModuleMainForm* f) {
    codes = Column(Grid(f, "DBGrid1"), 0);
    totals = Column(Grid(f, "DBGrid1"), 2);
    auto* year = f->findChild<QComboBox*>(QStringLiteral("ComboBox3"));
    for (int i = 0; i < year->count(); ++i) years << Own(year->itemText(i));
    Filter(f, 0, 4, QStringLiteral("UR"));  // "Supplier" CONTAINING
    filtered = Column(Grid(f, "DBGrid1"), 0);
    Filter(f, 0, 0, QString());
    // 1999, then the detail of ACME and "Last year" from sastats1998.
    year->setCurrentIndex(1);
    emit year->activated(1);
    QApplication::processEvents();
    WhenShown("buystats_frmd", [&](QWidget* d) {
      mainShownUnderDetail = f->isVisible();
      january = Own(d->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text());
      d->findChild<QPushButton*>(QStringLiteral("Button2"))->click();
      lastYearJanuary = Own(d->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text());
      totalsBox = Own(d->findChild<QGroupBox*>(QStringLiteral("GroupBox1"))->title());
    });
    ClickButton(f, "Button1");
    // An empty tab: "Details" opens nothing.
    Filter(f, 0, 0, QStringLiteral("NOBODY"));
    QTimer::singleShot(0, f, [&] { detailOnEmptyTab = Window("buystats_frmd") != nullptr; });
    ClickButton(f, "Button1");
    QApplication::processEvents();
  });
  EXPECT_EQ(codes, (QStringList{"ACME", "EURO"}));
  EXPECT_EQ(totals, (QStringList{"150.00", "200.00"}));
  EXPECT_EQ(years, (QStringList{"Current", "1999", "1998"}));
  EXPECT_EQ(filtered, QStringList{"EURO"});
  EXPECT_TRUE(january.contains(QStringLiteral("11.00"))) << january.toStdString();  // in ACME's currency
  EXPECT_TRUE(lastYearJanuary.contains(QStringLiteral("9.00")) && !lastYearJanuary.contains(QStringLiteral("19"))) << lastYearJanuary.toStdString();
  EXPECT_EQ(totalsBox, QStringLiteral("Totals : last year"));
  EXPECT_FALSE(detailOnEmptyTab);
  EXPECT_TRUE(mainShownUnderDetail);  // hidden, its modal run would end and the module with it
  EXPECT_EQ(shown_, QStringList());
}

// The bar values of the chart window's chart (empty for a pie).
QList<qreal> Bars(QWidget* graph) {
  QList<qreal> values;
  QChart* chart = graph->findChild<QChartView*>(QStringLiteral("Chart1"))->chart();
  for (QAbstractSeries* s : chart->series())
    if (auto* bars = qobject_cast<QBarSeries*>(s))
      for (int i = 0; i < bars->barSets().first()->count(); ++i) values << bars->barSets().first()->at(i);
  return values;
}
int Slices(QWidget* graph) {
  QChart* chart = graph->findChild<QChartView*>(QStringLiteral("Chart1"))->chart();
  for (QAbstractSeries* s : chart->series())
    if (auto* pie = qobject_cast<QPieSeries*>(s)) return pie->count();
  return -1;
}

TEST_F(BuystatsFormTest, TheChartOfASupplierAsBarsThenAPiePrintedWithAndWithoutTheDialog) {
  const QString pdf = dir_.filePath(QStringLiteral("chart.pdf"));
  int setups = 0;
  AnswerPrinterSetup(true, pdf, &setups);
  QList<qreal> bars, barsAfterPrint;
  int slices = -1;
  int shadedBlack = 0;
  bool threeDShownOnPie = false, threeDShownOnBar = true, legend = false;
  QString title;
  Launch([&](TModuleMainForm* f) {
    WhenShown("graph_frm", [&](QWidget* g) {
      bars = Bars(g);
      title = Own(g->findChild<QChartView*>(QStringLiteral("Chart1"))->chart()->title());
      g->findChild<QRadioButton*>(QStringLiteral("PieType"))->click();
      slices = Slices(g);
      legend = g->findChild<QChartView*>(QStringLiteral("Chart1"))->chart()->legend()->isVisible();
      threeDShownOnPie = !g->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->isHidden();
      g->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->click();  // "3D Type": shaded in the slices' colours
      QChart* pie = g->findChild<QChartView*>(QStringLiteral("Chart1"))->chart();
      for (QAbstractSeries* series : pie->series())
        for (QPieSlice* slice : qobject_cast<QPieSeries*>(series)->slices())
          shadedBlack += slice->brush().gradient() && slice->brush().gradient()->stops().last().second == QColor(Qt::black);
      g->findChild<QRadioButton*>(QStringLiteral("BarType"))->click();
      threeDShownOnBar = !g->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->isHidden();
      g->findChild<QCheckBox*>(QStringLiteral("CheckBox2"))->setChecked(true);
      g->findChild<QPushButton*>(QStringLiteral("Button2"))->click();  // through the set-up step, to PDF
      g->findChild<QCheckBox*>(QStringLiteral("CheckBox2"))->setChecked(false);
      g->findChild<QPushButton*>(QStringLiteral("Button2"))->click();  // the session's printer: none here
      barsAfterPrint = Bars(g);
    });
    ClickButton(f, "graph_btn");  // ACME: 100, blank, 0, 50
  });
  EXPECT_EQ(bars, (QList<qreal>{100, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(title.endsWith(QStringLiteral("Amount cost"))) << title.toStdString();
  EXPECT_EQ(slices, 2);
  EXPECT_TRUE(legend);
  EXPECT_TRUE(threeDShownOnPie);
  EXPECT_EQ(shadedBlack, 0);
  EXPECT_FALSE(threeDShownOnBar);
  EXPECT_EQ(setups, 1);
  QFile printed(pdf);
  ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
  EXPECT_TRUE(printed.read(5).startsWith("%PDF"));
  EXPECT_GT(printed.size(), 1000);
  EXPECT_EQ(barsAfterPrint, bars);
  ASSERT_EQ(shown_.size(), 1);  // no printer for the session: said, nothing else changed
}

}  // namespace
