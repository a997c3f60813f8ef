// Enter-key navigation, buttons, help pages and the open-window test.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "runtime/forms/db_controls.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/main_form_support.h"
#include "tests/support/test_support.h"

namespace {

// Exercises the main-form helpers: Enter-key movement between edit controls, bulk enabling of
// buttons, help folders, pages and failure texts, lookup of open windows by caption, and switching
// Qt's standard dialog texts by language. NavigationTest creates its widgets in member order,
// which is Qt's default focus chain: a line edit, a push button, a check box, a disabled line
// edit, a plain combo box and a data-aware combo box. SetUp waits until the form is really active
// before focusing the first edit, because focus is only honoured in the active window.
class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&form_);
    // The initializer_list names QWidget* explicitly so the mixed pointer types fit in one loop.
    for (QWidget* w : std::initializer_list<QWidget*>{first_, button_, check_, disabled_, plain_, combo_})
      layout->addWidget(w);
    disabled_->setEnabled(false);
    form_.show();
    QApplication::setActiveWindow(&form_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
    first_->setFocus();
  }

  // form_ is declared before the children so that it exists when their initializers use it as
  // parent, and its destructor deletes them.
  QWidget form_;
  QLineEdit* first_ = new QLineEdit(&form_);
  QPushButton* button_ = new QPushButton(QStringLiteral("OK"), &form_);
  QCheckBox* check_ = new QCheckBox(&form_);
  QLineEdit* disabled_ = new QLineEdit(&form_);
  QComboBox* plain_ = new QComboBox(&form_);     // a plain combo box is not an edit control
  TDBComboBox* combo_ = new TDBComboBox(&form_);  // a data-aware one is
};

TEST_F(NavigationTest, StopsOnEditControlsOnlyAndWraps) {
  // From first_, moving forward passes the button, the check box, the disabled edit and the plain
  // combo, and stops at the data-aware combo.
  EXPECT_TRUE(MoveToNextEditControl(&form_, true));
  EXPECT_TRUE(combo_->hasFocus());  // past the button, the check box, the disabled edit and the plain combo
  EXPECT_TRUE(MoveToNextEditControl(&form_, true));
  EXPECT_TRUE(first_->hasFocus());  // the last edit wraps to the first
  // false moves backward: from first_ it wraps round to the last edit control, combo_.
  EXPECT_TRUE(MoveToNextEditControl(&form_, false));
  EXPECT_TRUE(combo_->hasFocus());

  // A module whose list also stops on check boxes.
  first_->setFocus();
  // A predicate replaces the default edit test; here it widens that test with check boxes, so the
  // first stop after first_ is check_.
  EXPECT_TRUE(MoveToNextEditControl(&form_, true, [](const QWidget* w) {
    return IsEditTypeControl(w) || qobject_cast<const QCheckBox*>(w) != nullptr;
  }));
  EXPECT_TRUE(check_->hasFocus());
}

TEST_F(NavigationTest, FormWithoutEditControlKeepsTheFocus) {
  button_->setFocus();
  first_->setEnabled(false);
  combo_->setEnabled(false);
  // With no enabled edit control left, the call returns false and the focus stays on the button.
  EXPECT_FALSE(MoveToNextEditControl(&form_, true));
  EXPECT_TRUE(button_->hasFocus());
}

TEST(MainFormSupportTest, EnableButtons) {
  QWidget form;
  auto* push = new QPushButton(&form);
  auto* tool = new QToolButton(&form);
  // With the third argument omitted, only push buttons change and tool buttons keep their state;
  // passing true includes the tool buttons.
  EnableButtons(&form, false);
  EXPECT_FALSE(push->isEnabled());
  EXPECT_TRUE(tool->isEnabled());
  EnableButtons(&form, false, true);
  EXPECT_FALSE(tool->isEnabled());
  EnableButtons(&form, true, true);
  EXPECT_TRUE(push->isEnabled() && tool->isEnabled());
}

TEST(MainFormSupportTest, HelpFolderAndPage) {
  // Each row gives a program folder, language number and code, and the help folder expected from
  // them.
  const struct {
    const char* progDir;
    int language;
    const char* langCode;
    const char* folder;
  } cases[] = {
      {"/opt/tyrg/bin", 1, "en", "/opt/tyrg/bin/Help"},
      {"/opt/tyrg/bin", 2, "fr", "/opt/tyrg/bin/Helpfr"},
      {"e:\\Dunmarl\\bin", 1, "en", "/Dunmarl/bin/Help"},  // a drive letter stands for the root
  };
  // Language 1 gives the plain Help folder, language 2 appends its code, as in Helpfr; backslashes
  // become slashes and a drive letter is dropped.
  for (const auto& c : cases) {
    TLinkSection link;
    link.ProgDir = QString::fromUtf8(c.progDir);
    link.Language = c.language;
    link.LangCode = QString::fromUtf8(c.langCode);
    EXPECT_EQ(HelpFolder(link), QString::fromUtf8(c.folder));
  }
  // The page is the folder, a slash, the topic number and ".html": "/h" and 304 give
  // "/h/304.html".
  EXPECT_EQ(HelpPage(QStringLiteral("/h"), 304), QStringLiteral("/h/304.html"));
  // A folder that does not exist yields NoPage.
  EXPECT_EQ(OpenHelpPage(QStringLiteral("/nonexistent/help"), 304), THelpResult::NoPage);
  // A missing page is named, with the folder where help pages go, in the
  // language asked for, from the runtime's language table.
  QTemporaryDir dir;
  // The surroundings load the runtime's language table, which HelpFailureText reads its texts
  // from.
  TModuleTestSurroundings surroundings(dir.path(), QStringLiteral(HB_LANGUAGES_SOURCE));
  EXPECT_EQ(HelpFailureText(THelpResult::NoPage, QStringLiteral("/opt/tyrg/bin/Help"), 304, QStringLiteral("en")),
            QStringLiteral("The help page /opt/tyrg/bin/Help/304.html is missing. Help pages go in the folder "
                           "/opt/tyrg/bin/Help, one HTML file per topic number."));
  EXPECT_EQ(HelpFailureText(THelpResult::NoPage, QStringLiteral("/opt/tyrg/bin/Helpfr"), 304, QStringLiteral("fr")),
            QStringLiteral("La page d'aide /opt/tyrg/bin/Helpfr/304.html est absente. Les pages d'aide vont dans le "
                           "dossier /opt/tyrg/bin/Helpfr, un fichier HTML par numéro de sujet."));
  // The NoBrowser text names neither the folder nor the topic, so topic 0 and "/h" do not show up
  // in it.
  EXPECT_EQ(HelpFailureText(THelpResult::NoBrowser, QStringLiteral("/h"), 0, QStringLiteral("fr")),
            QStringLiteral("Aucun navigateur Web n'est installé pour afficher l'aide."));
}

TEST(MainFormSupportTest, OpenWindowByExactCaption) {
  // Nothing with the quick-link caption is open before the test makes one.
  EXPECT_FALSE(IsQuickLinkOpen());
  QWidget quickLink;
  quickLink.setWindowTitle(QStringLiteral("Lien Rapide"));
  // A window that exists but is not shown does not count as open.
  EXPECT_FALSE(IsQuickLinkOpen());  // not shown
  quickLink.show();
  EXPECT_TRUE(IsQuickLinkOpen());
  EXPECT_TRUE(IsWindowOpen(QStringLiteral("Lien Rapide")));
  // Captions are compared whole: the prefix "Lien" matches nothing.
  EXPECT_FALSE(IsWindowOpen(QStringLiteral("Lien")));
  const TWindowList list;
  bool found = false;
  // The list holds the shown window, found by a scan of every item's caption.
  for (int i = 0; i < list.Count(); ++i) found |= list.GetItem(i).Caption == QStringLiteral("Lien Rapide");
  EXPECT_TRUE(found);
}

}  // namespace

// A French session's message boxes answer "Oui"/"Non", not "Yes"/"No"; back
// in English they do again.
TEST(QtStandardTextsTest, MessageBoxButtonsFollowTheSessionLanguage) {
  // A fresh message box is built on each call, so its buttons pick up whichever translation is
  // installed at that moment; the '&' mnemonic markers are stripped before the texts are compared.
  const auto buttonTexts = [] {
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')) + QLatin1Char('/') +
           box.button(QMessageBox::No)->text().remove(QLatin1Char('&'));
  };
  ASSERT_TRUE(UseQtStandardTexts(QStringLiteral("fr")));
  EXPECT_EQ(buttonTexts(), QStringLiteral("Oui/Non"));
  ASSERT_TRUE(UseQtStandardTexts(QStringLiteral("en")));
  EXPECT_EQ(buttonTexts(), QStringLiteral("Yes/No"));
  // An unknown code returns false and leaves the English texts installed before it in place.
  EXPECT_FALSE(UseQtStandardTexts(QStringLiteral("zz")));
  EXPECT_EQ(buttonTexts(), QStringLiteral("Yes/No"));
}
