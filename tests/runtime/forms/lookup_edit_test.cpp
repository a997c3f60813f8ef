// The lookup edit and the amount cell, offscreen.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "runtime/forms/amount_edit.h"
#include "runtime/forms/lookup_edit.h"

namespace {

// Drives a lookup edit and an amount cell through real key and mouse events on a shown dialog,
// with the picker replaced by a recording lambda. SetUp sets the edit's picker library, function
// and number-result flag, then shows and activates the window and focuses the edit. It installs a
// static lookup call that logs each request as "library.function number" into calls_ and returns
// answer_. TearDown clears that static call, so no later test reaches a lambda bound to a
// destroyed fixture. Button() finds the tool button whose default action is the edit's picker
// action.
class LookupEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window_);
    edit_ = new TLookupEdit(&window_);
    edit_->SetPickerLibrary(QStringLiteral("ledgerpick"));
    edit_->SetPickerFunction(QStringLiteral("PickLedgerAccount"));
    edit_->SetNumberResult(true);
    layout->addWidget(edit_);
    window_.show();
    // Focus and key clicks only land in the active window, so the dialog is activated before the
    // edit takes the focus.
    QApplication::setActiveWindow(&window_);
    edit_->setFocus();
    TLookupEdit::SetLookupCall([this](const QString& library, const QString& function, bool number) {
      // The bool goes through the integer arg overload, so true is logged as 1, as the expected
      // "ledgerpick.PickLedgerAccount 1" shows.
      calls_ << QStringLiteral("%1.%2 %3").arg(library, function).arg(number);
      return answer_;
    });
  }
  void TearDown() override { TLookupEdit::SetLookupCall({}); }

  QToolButton* Button() {
    for (QToolButton* b : edit_->findChildren<QToolButton*>())
      if (b->defaultAction() == edit_->PickerAction()) return b;
    return nullptr;
  }

  QDialog window_;
  TLookupEdit* edit_ = nullptr;
  QStringList calls_;
  QString answer_;
};

TEST_F(LookupEditTest, F2TheButtonAndADoubleClickOpenThePickerAndTheChoiceLands) {
  QSignalSpy picked(edit_, &TLookupEdit::Picked);
  edit_->setText(QStringLiteral("1000"));
  answer_ = QStringLiteral("5100");
  // F2, the picker button and a double click are three routes to the same pick; each one replaces
  // the text with the lambda's answer.
  QTest::keyClick(edit_, Qt::Key_F2);
  EXPECT_EQ(edit_->text(), QStringLiteral("5100"));
  ASSERT_NE(Button(), nullptr);
  answer_ = QStringLiteral("5200");
  QTest::mouseClick(Button(), Qt::LeftButton);
  EXPECT_EQ(edit_->text(), QStringLiteral("5200"));
  answer_ = QStringLiteral("5300");
  QTest::mouseDClick(edit_, Qt::LeftButton);
  EXPECT_EQ(edit_->text(), QStringLiteral("5300"));
  // Three identical entries show that every route passes the same library, function and number
  // flag.
  EXPECT_EQ(calls_, QStringList(3, QStringLiteral("ledgerpick.PickLedgerAccount 1")));
  ASSERT_EQ(picked.size(), 3);
  // The third Picked emission carries the last choice, "5300", as its first argument.
  EXPECT_EQ(picked.at(2).at(0).toString(), QStringLiteral("5300"));
}

TEST_F(LookupEditTest, CancelLeavesTheField) {
  QSignalSpy picked(edit_, &TLookupEdit::Picked);
  edit_->setText(QStringLiteral("1000"));
  answer_.clear();
  QTest::keyClick(edit_, Qt::Key_F2);
  QTest::mouseClick(Button(), Qt::LeftButton);
  // An empty answer counts as a cancel: the lookup is still called once per trigger, but the text
  // keeps "1000" and Picked never fires.
  EXPECT_EQ(calls_.size(), 2);
  EXPECT_EQ(edit_->text(), QStringLiteral("1000"));
  EXPECT_EQ(picked.size(), 0);
  // Without its own button (a captioned button beside it calls Pick()).
  edit_->SetPickerButton(false);
  // Button() is dereferenced without a null check, so the hidden button is expected to stay a
  // child of the edit.
  EXPECT_FALSE(Button()->isVisible());
}

// A captioned button beside the edit opens the list and gives the focus
// back to the edit, chosen or cancelled.
TEST_F(LookupEditTest, AButtonBesideTheEditPicksAndLeavesTheFocusInIt) {
  edit_->SetPickerButton(false);
  auto* beside = new QPushButton(QStringLiteral("Search"), &window_);
  window_.layout()->addWidget(beside);
  // The captioned button takes over the picker, since the edit's own button is turned off.
  edit_->PickFrom(beside);
  // The loop picks "5100" and then cancels; the text stays "5100" on the second pass because a
  // cancel leaves the field as it was.
  for (const QString& answer : {QStringLiteral("5100"), QString()}) {
    answer_ = answer;
    // Moving the focus onto the button first makes the hasFocus check prove that the focus went
    // back to the edit.
    beside->setFocus();
    QTest::mouseClick(beside, Qt::LeftButton);
    EXPECT_EQ(edit_->text(), QStringLiteral("5100"));
    EXPECT_TRUE(edit_->hasFocus());
  }
  EXPECT_EQ(calls_.size(), 2);
}

// A click into an amount cell selects it whole, so typing replaces it.
TEST(AmountEdit, AClickSelectsTheWholeCell) {
  QDialog window;
  auto* layout = new QVBoxLayout(&window);
  auto* other = new QLineEdit(&window);
  auto* cell = new TAmountEdit(&window);
  layout->addWidget(other);
  layout->addWidget(cell);
  cell->setText(QStringLiteral("0.00"));
  window.show();
  QApplication::setActiveWindow(&window);
  other->setFocus();
  // The click lands near the right edge while the focus comes from the other edit, so this is the
  // click that enters the cell.
  QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, QPoint(cell->width() - 4, cell->height() / 2));
  EXPECT_TRUE(cell->hasFocus());
  EXPECT_EQ(cell->selectedText(), QStringLiteral("0.00"));
  QTest::keyClicks(cell, QStringLiteral("100"));
  // Because the whole "0.00" was selected, typing "100" replaces it rather than inserting beside
  // it.
  EXPECT_EQ(cell->text(), QStringLiteral("100"));
  // Once in, a click places the caret as usual.
  QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, QPoint(2, cell->height() / 2));
  // The cell already has the focus, so this click at x = 2 only moves the caret and clears the
  // selection.
  EXPECT_EQ(cell->selectedText(), QString());
}

}  // namespace
