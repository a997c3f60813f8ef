// The suite's masked edit: focus colour, incomplete values, keys.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "runtime/forms/amount_edit.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/hollenby_mask_edit.h"

namespace {

// Each mask becomes one letter per position: 'r' for Required, 'o' for Editable only, '-'
// otherwise. Required is tested first, so a required position shows 'r'. For "9.9999;_" the
// expected string is "r-rrrr": five digit positions around the literal '.', and the ";_" suffix
// adds no position. For ">AA\\-999;_" the '>' takes no position. An empty mask gives no positions.
TEST(MaskPositionsTest, EditableAndRequiredPositionsOfAQtMask) {
  const struct {
    const char* mask;
    const char* editable;  // 'r' required, 'o' optional, '-' literal
  } cases[] = {
      {"00/00/0000; ", "oo-oo-oooo"},
      {"9.9999;_", "r-rrrr"},
      {">AA\\-999;_", "rr-rrr"},
      {"#0;_", "oo"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    const TMaskPositions p = MaskPositions(QString::fromLatin1(c.mask));
    QString got;
    // Required is read with the indexes of Editable, so the two are expected to have the same
    // length.
    for (size_t i = 0; i < p.Editable.size(); ++i)
      got += p.Required[i] ? QLatin1Char('r') : p.Editable[i] ? QLatin1Char('o') : QLatin1Char('-');
    EXPECT_EQ(got, QString::fromLatin1(c.editable));
  }
  // On "1.25__" the blanks are at positions 4 and 5, so the first missing one is 4. A full value
  // gives -1.
  const TMaskPositions rate = MaskPositions(QStringLiteral("9.9999;_"));
  EXPECT_EQ(FirstMissingPosition(rate, QStringLiteral("1.25__"), QLatin1Char('_')), 4);
  EXPECT_EQ(FirstMissingPosition(rate, QStringLiteral("1.2500"), QLatin1Char('_')), -1);
  // From position 1 (the literal '.') the next editable position is 2. From 6, one past the last
  // of six positions, the last editable position, 5, is returned.
  EXPECT_EQ(NextEditablePosition(rate, 1), 2);
  EXPECT_EQ(NextEditablePosition(rate, 6), 5);
}

// Two edits share one vertical layout, rate_ first, so Tab moves from rate_ to other_ and Backtab
// moves back. Each dialog text is recorded in shown_ instead of being shown.
class MaskEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook captures this, so TearDown clears it before the fixture is destroyed.
    SetDialogHook([this](const TDialogRequest& r) {
      shown_ << r.Text;
      return TDialogAnswer{};
    });
    auto* layout = new QVBoxLayout(&window_);
    rate_ = new THollenbyMaskEdit(&window_);
    other_ = new THollenbyMaskEdit(&window_);
    layout->addWidget(rate_);
    layout->addWidget(other_);
    rate_->SetEditMask(QStringLiteral("0.0000;1;_"));  // every digit required
    // Focus changes and key clicks only reach the edits once the window is active, so SetUp stops
    // here if that never happens.
    window_.show();
    QApplication::setActiveWindow(&window_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }
  void TearDown() override { SetDialogHook({}); }

  QWidget window_;
  THollenbyMaskEdit* rate_ = nullptr;
  THollenbyMaskEdit* other_ = nullptr;
  QStringList shown_;
};

// While rate_ has the focus its Base colour is 184,208,208. After Tab it is the application
// palette's Base again.
TEST_F(MaskEditTest, FocusTurnsTheBackgroundBlueGrayAndLeavingRestoresIt) {
  const QColor window = QApplication::palette().color(QPalette::Base);
  other_->setFocus(Qt::TabFocusReason);
  QTest::keyClick(other_, Qt::Key_Backtab);
  EXPECT_TRUE(rate_->hasFocus());
  EXPECT_EQ(rate_->palette().color(QPalette::Base), QColor(184, 208, 208));
  QTest::keyClick(rate_, Qt::Key_Tab);
  EXPECT_TRUE(other_->hasFocus());
  EXPECT_EQ(rate_->palette().color(QPalette::Base), window);
  EXPECT_TRUE(shown_.isEmpty());  // untouched: nothing to validate
}

// "125" fills "1.25__". Tab is refused, and the message is recorded once. The selection starts at
// 4, the blank that FirstMissingPosition reports.
TEST_F(MaskEditTest, HalfTypedValueRefusesToLoseTheFocus) {
  rate_->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(rate_, QStringLiteral("125"));
  QTest::keyClick(rate_, Qt::Key_Tab);
  // Posted events are handled first, so any deferred refocus or dialog has run before the checks.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(shown_, QStringList{InvalidMaskInputMessage()});
  EXPECT_TRUE(rate_->hasFocus());
  EXPECT_EQ(rate_->selectionStart(), 4);  // the first digit still missing

  // Two more digits complete "1.2500", so the next Tab is let through and no second message is
  // recorded.
  QTest::keyClicks(rate_, QStringLiteral("00"));
  QTest::keyClick(rate_, Qt::Key_Tab);
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(other_->hasFocus());
  EXPECT_EQ(rate_->text(), QStringLiteral("1.2500"));
  EXPECT_EQ(shown_.size(), 1);
}

TEST_F(MaskEditTest, KeysOfTheMaskedEdit) {
  rate_->setFocus(Qt::TabFocusReason);
  // The typed digits skip the literal, so "12345" gives "1.2345". Position 2 is just after the
  // '.'.
  QTest::keyClicks(rate_, QStringLiteral("12345"));
  rate_->setCursorPosition(2);
  QTest::keyClick(rate_, Qt::Key_Delete, Qt::ControlModifier);
  QTest::keyClick(rate_, Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(rate_->text(), QStringLiteral("1.2345"));  // Ctrl or Shift+Delete deletes nothing
  // Plain Delete blanks that one position with '_' and does not shift the rest left; text() would
  // not show the blank, displayText() does.
  QTest::keyClick(rate_, Qt::Key_Delete);
  EXPECT_EQ(rate_->displayText(), QStringLiteral("1._345"));

  // End goes to 6, one past the last of the six positions.
  QTest::keyClick(rate_, Qt::Key_End);
  EXPECT_EQ(rate_->cursorPosition(), 6);
  QTest::keyClick(rate_, Qt::Key_Home);
  EXPECT_EQ(rate_->cursorPosition(), 0);
  // Down leaves the focus on the edit instead of moving it.
  QTest::keyClick(rate_, Qt::Key_Down);
  EXPECT_TRUE(rate_->hasFocus());

  // Escape puts back the value the edit had when it took the focus.
  QTest::keyClick(rate_, Qt::Key_Escape);
  // The edit was empty when it took the focus, so every position returns to the blank '_'.
  EXPECT_EQ(rate_->displayText(), QStringLiteral("_.____"));
}

}  // namespace

namespace {

// A window squeezed to the least its layout allows still shows a whole date
// in a masked edit and the largest amount in an amount edit.
TEST(MaskEditWidthTest, MaskedAndAmountEditsAreNeverNarrowerThanWhatTheyHold) {
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* date = new THollenbyMaskEdit(&window);
  date->SetEditMask(QStringLiteral("!99/99/9999;1; "));
  auto* amount = new TAmountEdit(&window);
  layout->addWidget(date);
  layout->addWidget(amount);
  window.show();
  // A width of 1 makes the layout shrink the window to its minimum. processEvents applies that
  // before the contents widths are compared with the sample texts measured in each edit's own
  // font.
  window.resize(1, window.height());
  QApplication::processEvents();
  const int dateText = date->fontMetrics().horizontalAdvance(QStringLiteral("12/31/2026"));
  const int amountText = amount->fontMetrics().horizontalAdvance(QStringLiteral("-99,999,999.99"));
  EXPECT_GT(date->contentsRect().width(), dateText);
  EXPECT_GT(amount->contentsRect().width(), amountText);
}

}  // namespace
