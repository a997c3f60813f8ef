// Language source text and the translation of a form from its rows.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "runtime/lang/intl_strings.h"
#include "runtime/lang/translate.h"
#include "runtime/settings/exception.h"

namespace {

// Each section kind appears at least once. DBNavigator1 has both a caption and numbered lines, and
// TitleLabel is not a widget.
const char* const kSource = R"(# purchases
[sample_frm]
Caption.en=Purchases
Caption.fr=Achats

[sample_frm/Exit_btn]
Caption.en=E&xit
Caption.fr=&Quitter
Hint.en=Close the window
Hint.fr=Fermer la fenêtre, s'il vous plaît

[sample_frm/Help_btn]
Caption.en=Help
Caption.fr=Aide

[sample_frm/IntlStrings1]
Kind=Memo
0.en=The supplier does not exist.
0.fr=Le fournisseur n'existe pas.
1.en=Post this purchase?
1.fr=Reporter cet achat ?

[sample_frm/DBGrid1]
Kind=DBGrid
0.en=Code
0.fr=Code
1.en=Name
1.fr=Nom

[sample_frm/RadioGroup1]
Kind=RadioGroup
Caption.en=Currency
Caption.fr=Devise
0.en=Home
0.fr=Locale
1.en=Foreign
1.fr=Étrangère

[sample_frm/ComboBox1]
Kind=Combobox
0.en=Purchase
0.fr=Achat
1.en=Debit
1.fr=Débit

[sample_frm/CheckList1]
Kind=CheckList
0.en=Printed
0.fr=Imprimé

[sample_frm/Print_act]
Caption.en=&Print
Caption.fr=&Imprimer

[sample_frm/Page1]
Caption.en=General
Caption.fr=Général

[sample_frm/DBNavigator1]
Caption.en=never shown
Caption.fr=jamais
0.en=First
0.fr=Premier
1.en=Prior
1.fr=Précédent

[sample_frm/TitleLabel]
Caption.en=Purchase journal
Caption.fr=Journal des achats
)";

// A report label: not a widget, with a caption property.
class TSampleReportLabel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString caption MEMBER caption)
 public:
  using QObject::QObject;
  // Exposed through Q_PROPERTY, so translation can set it by property name on a plain QObject.
  QString caption;
};

// Each object's name matches a section of kSource, except Label9, which has no row. The grid, the
// radio group and the combo box each have three entries against two source lines.
struct SampleForm {
  QDialog form;
  QPushButton* exit = new QPushButton(QStringLiteral("Exit"), &form);
  QPushButton* help = new QPushButton(QStringLiteral("Help"), &form);
  QLabel* untranslated = new QLabel(QStringLiteral("design"), &form);
  TIntlStrings* messages = new TIntlStrings(&form);
  QTableWidget* grid = new QTableWidget(0, 3, &form);
  QGroupBox* radio = new QGroupBox(QStringLiteral("design"), &form);
  QRadioButton* r0 = new QRadioButton(QStringLiteral("r0"), radio);
  QRadioButton* r1 = new QRadioButton(QStringLiteral("r1"), radio);
  QRadioButton* r2 = new QRadioButton(QStringLiteral("r2"), radio);
  QComboBox* combo = new QComboBox(&form);
  QListWidget* checks = new QListWidget(&form);
  QAction* print = new QAction(QStringLiteral("print"), &form);
  QTabWidget* tabs = new QTabWidget(&form);
  // addTab reparents the page to the tab widget, so it is created without a parent.
  QWidget* page = new QWidget();
  QWidget* navigator = new QWidget(&form);
  TSampleReportLabel* title = new TSampleReportLabel(&form);

  SampleForm() {
    form.setObjectName(QStringLiteral("sample_frm"));
    form.setWindowTitle(QStringLiteral("design caption"));
    exit->setObjectName(QStringLiteral("Exit_btn"));
    help->setObjectName(QStringLiteral("Help_btn"));
    help->setToolTip(QStringLiteral("design hint"));
    untranslated->setObjectName(QStringLiteral("Label9"));
    messages->setObjectName(QStringLiteral("IntlStrings1"));
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setHorizontalHeaderLabels({QStringLiteral("c0"), QStringLiteral("c1"), QStringLiteral("c2")});
    radio->setObjectName(QStringLiteral("RadioGroup1"));
    combo->setObjectName(QStringLiteral("ComboBox1"));
    combo->addItems({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
    checks->setObjectName(QStringLiteral("CheckList1"));
    print->setObjectName(QStringLiteral("Print_act"));
    page->setObjectName(QStringLiteral("Page1"));
    tabs->addTab(page, QStringLiteral("design tab"));
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    title->setObjectName(QStringLiteral("TitleLabel"));
  }
};

TEST(LanguageSourceTest, BothLanguagesOfOneFile) {
  const TLanguageSource source = ParseLanguageSource(QString::fromUtf8(kSource), QStringLiteral("sample.lang"));
  // ForCode picks one language's rows. Rows are found by form name and component name.
  const TLangRow* fr = source.ForCode(QStringLiteral("fr")).Find(QStringLiteral("sample_frm"), QStringLiteral("Exit_btn"));
  ASSERT_NE(fr, nullptr);
  EXPECT_EQ(fr->Caption, QStringLiteral("&Quitter"));
  EXPECT_EQ(fr->Hint, QStringLiteral("Fermer la fenêtre, s'il vous plaît"));
  const TLangRow* en = source.ForCode(QStringLiteral("en")).Find(QStringLiteral("sample_frm"), QStringLiteral("IntlStrings1"));
  ASSERT_NE(en, nullptr);
  EXPECT_TRUE(en->IsMemo);
  EXPECT_EQ(en->Lines, (QStringList{QStringLiteral("The supplier does not exist."), QStringLiteral("Post this purchase?")}));
  // The form's own row has the form's name as both keys.
  EXPECT_NE(source.English.Find(QStringLiteral("sample_frm"), QStringLiteral("sample_frm")), nullptr);
  // An unknown code falls back to English.
  EXPECT_EQ(&source.ForCode(QStringLiteral("xx")), &source.English);
}

// Each message must start with "f.lang:" and the line where the mistake shows.
TEST(LanguageSourceTest, MistakesNameTheFileAndLine) {
  const struct {
    const char* text;
    const char* where;
  } cases[] = {
      {"[f]\n0.en=a\n0.fr=a\n2.en=c\n2.fr=c\n", "f.lang:1"},  // a gap in the numbered lines
      // A value in one language only, at its line: caption, hint, the last line.
      {"[f]\nCaption.en=x\n", "f.lang:2"},
      {"[f]\nCaption.en=x\nCaption.fr=y\nHint.fr=z\n", "f.lang:4"},
      {"[f]\nKind=Memo\n0.en=a\n0.fr=a\n1.en=b\n[g]\nCaption.en=x\nCaption.fr=y\n", "f.lang:5"},
      {"[f]\nKind=Table\n", "f.lang:2"},                // unknown kind
      {"[f]\nCaption=x\n", "f.lang:2"},                 // no language
      {"Caption.en=x\n", "f.lang:1"},                   // before any section
      {"[f]\nColour.en=red\n", "f.lang:2"},             // unknown key
      {"[f]\n0.en=a\n0.en=b\n", "f.lang:3"},            // a line twice
      {"[f/../x]\n", "f.lang:1"},                       // not a component name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseLanguageSource(QString::fromUtf8(c.text), QStringLiteral("f.lang"));
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.where))) << e.Message().toStdString();
    }
  }
}

// Applies the French rows parsed from kSource to every kind of control on the sample form.
TEST(TranslateFormTest, EveryRuleInFrench) {
  const TLanguageSource source = ParseLanguageSource(QString::fromUtf8(kSource), QStringLiteral("sample.lang"));
  SampleForm s;
  TranslateFormFrom(&s.form, source.French);

  EXPECT_EQ(s.form.windowTitle(), QStringLiteral("Achats"));
  EXPECT_EQ(s.exit->text(), QStringLiteral("&Quitter"));
  EXPECT_EQ(s.exit->toolTip(), QStringLiteral("Fermer la fenêtre, s'il vous plaît"));
  EXPECT_EQ(s.help->text(), QStringLiteral("Aide"));
  EXPECT_EQ(s.help->toolTip(), QStringLiteral("design hint"));  // an empty hint keeps the design hint
  EXPECT_EQ(s.untranslated->text(), QStringLiteral("design"));   // no row: design text
  EXPECT_EQ(s.messages->Strings().value(1), QStringLiteral("Reporter cet achat ?"));
  // More columns or items than lines: the rest keep their design texts.
  EXPECT_EQ(s.grid->horizontalHeaderItem(0)->text(), QStringLiteral("Code"));
  EXPECT_EQ(s.grid->horizontalHeaderItem(1)->text(), QStringLiteral("Nom"));
  EXPECT_EQ(s.grid->horizontalHeaderItem(2)->text(), QStringLiteral("c2"));
  EXPECT_EQ(s.radio->title(), QStringLiteral("Devise"));
  EXPECT_EQ(s.r0->text(), QStringLiteral("Locale"));
  EXPECT_EQ(s.r1->text(), QStringLiteral("Étrangère"));
  EXPECT_EQ(s.r2->text(), QStringLiteral("r2"));
  // Unlike the grid and the radio group, which keep their extra design texts, the combo's three
  // items are replaced by the two lines.
  ASSERT_EQ(s.combo->count(), 2);
  EXPECT_EQ(s.combo->itemText(1), QStringLiteral("Débit"));
  // The check list likewise becomes one item per line, unchecked.
  ASSERT_EQ(s.checks->count(), 1);
  EXPECT_EQ(s.checks->item(0)->text(), QStringLiteral("Imprimé"));
  EXPECT_EQ(s.checks->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(s.print->text(), QStringLiteral("&Imprimer"));
  EXPECT_EQ(s.tabs->tabText(0), QStringLiteral("Général"));
  // The navigator's lines go to its "hints" property. Its caption is not applied to the window
  // title.
  EXPECT_EQ(s.navigator->property("hints").toStringList(), (QStringList{QStringLiteral("Premier"), QStringLiteral("Précédent")}));
  EXPECT_EQ(s.navigator->windowTitle(), QString());
  EXPECT_EQ(s.title->caption, QStringLiteral("Journal des achats"));
}

// The rows hold one row for another form and one for Exit_btn, but none for sample_frm itself. The
// title keeps its design text, while the button still takes its row.
TEST(TranslateFormTest, FormWithoutItsOwnRowKeepsItsCaption) {
  TLanguageRows rows;
  rows.Add(QStringLiteral("a_frm"), QStringLiteral("a_frm"), {QStringLiteral("First row")});
  rows.Add(QStringLiteral("sample_frm"), QStringLiteral("Exit_btn"), {QStringLiteral("Sortir")});
  SampleForm s;
  TranslateFormFrom(&s.form, rows);
  EXPECT_EQ(s.form.windowTitle(), QStringLiteral("design caption"));
  EXPECT_EQ(s.exit->text(), QStringLiteral("Sortir"));
}

}  // namespace

#include "translate_test.moc"
