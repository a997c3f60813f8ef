// The desktop's shortcut icon and wallpaper, offscreen: dragging, the
// double-click, the glyph's images and the tiling of the picture.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

#include "shell/deskmain/desk_components.h"

namespace {

void Send(TTransparentButton& b, QEvent::Type type, QPoint local, Qt::MouseButton button = Qt::LeftButton) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
  QMouseEvent e(type, QPointF(local), QPointF(b.mapToGlobal(local)),
                type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(&b, &e);
}

class DeskComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_.resize(200, 100);
    button_ = new TTransparentButton(&parent_);
    button_->move(10, 10);
    parent_.show();
  }
  QWidget parent_;
  TTransparentButton* button_ = nullptr;
};

TEST_F(DeskComponentsTest, NewButtonStartsWithItsDefaults) {
  EXPECT_EQ(button_->size(), QSize(40, 40));
  EXPECT_EQ(button_->TextAlign, TTextAlign::Bottom);
  EXPECT_EQ(button_->FrameStyle, TFrameStyle::Regular);
  EXPECT_TRUE(button_->Movable);
  EXPECT_EQ(button_->Spacing, 2);
}

// A drag moves the icon by the mouse's offset while it stays strictly inside
// the parent: against the right edge it stops one pixel short.
TEST_F(DeskComponentsTest, DragStaysStrictlyInsideTheParent) {
  Send(*button_, QEvent::MouseButtonPress, {5, 5});
  EXPECT_TRUE(button_->Pressed());
  Send(*button_, QEvent::MouseMove, {55, 15});
  EXPECT_EQ(button_->pos(), QPoint(60, 20));
  for (int i = 0; i < 120; ++i) Send(*button_, QEvent::MouseMove, {6, 5});  // one pixel right each time
  EXPECT_EQ(button_->pos(), QPoint(159, 20));  // 159 + 40 = 199 < 200
  Send(*button_, QEvent::MouseMove, {5, -30});  // above the top: refused
  EXPECT_EQ(button_->pos(), QPoint(159, 20));
  Send(*button_, QEvent::MouseButtonRelease, {5, 5});
  EXPECT_FALSE(button_->Tracking());
  Send(*button_, QEvent::MouseMove, {-50, 5});  // no longer dragging
  EXPECT_EQ(button_->pos(), QPoint(159, 20));

  button_->Movable = false;
  Send(*button_, QEvent::MouseButtonPress, {5, 5});
  Send(*button_, QEvent::MouseMove, {-50, 5});
  EXPECT_EQ(button_->pos(), QPoint(159, 20));
  Send(*button_, QEvent::MouseButtonRelease, {5, 5});
}

// A double-click fires once and leaves the icon neither pressed nor dragged.
TEST_F(DeskComponentsTest, DoubleClickFiresOnceAndDoesNotLeaveItPressed) {
  int doubles = 0;
  QObject::connect(button_, &TTransparentButton::DblClick, [&] { ++doubles; });
  Send(*button_, QEvent::MouseButtonPress, {5, 5});
  Send(*button_, QEvent::MouseButtonRelease, {5, 5});
  Send(*button_, QEvent::MouseButtonDblClick, {5, 5});
  EXPECT_FALSE(button_->Pressed());
  EXPECT_FALSE(button_->Tracking());
  Send(*button_, QEvent::MouseButtonRelease, {5, 5});
  Send(*button_, QEvent::MouseMove, {30, 5});
  EXPECT_EQ(doubles, 1);
  EXPECT_FALSE(button_->Pressed());
  EXPECT_EQ(button_->pos(), QPoint(10, 10));
  // The next click is an ordinary one.
  int clicks = 0;
  QObject::connect(button_, &TTransparentButton::Click, [&] { ++clicks; });
  Send(*button_, QEvent::MouseButtonPress, {5, 5});
  EXPECT_TRUE(button_->Pressed());
  Send(*button_, QEvent::MouseButtonRelease, {5, 5});
  EXPECT_EQ(clicks, 1);
}

TEST_F(DeskComponentsTest, DisablingClearsThePressAndIgnoresTheMouse) {
  Send(*button_, QEvent::MouseButtonPress, {5, 5});
  button_->setEnabled(false);
  EXPECT_FALSE(button_->Pressed());
  EXPECT_FALSE(button_->Tracking());
  Send(*button_, QEvent::MouseButtonPress, {5, 5});
  EXPECT_FALSE(button_->Tracking());
}

TEST_F(DeskComponentsTest, GlyphStripGivesItsImagesAndTheTwoDerivedOnes) {
  QImage strip(64, 16, QImage::Format_RGB32);
  strip.fill(Qt::red);
  button_->SetGlyph(strip);
  EXPECT_EQ(button_->NumGlyphs(), 4);
  ASSERT_EQ(button_->Images().size(), 6u);
  EXPECT_EQ(button_->Images()[0].size(), QSize(16, 16));
  const QRgb gray = button_->Images()[4].pixel(3, 3);
  EXPECT_EQ(qRed(gray), GrayLevel(qRgb(255, 0, 0)));
  QImage odd(100, 16, QImage::Format_RGB32);
  odd.fill(Qt::white);
  button_->SetGlyph(odd);
  EXPECT_EQ(button_->NumGlyphs(), 4);  // not a multiple of the height: unchanged
  // Painting every state draws without failing.
  for (TFrameStyle style : {TFrameStyle::Regular, TFrameStyle::Indent, TFrameStyle::Explorer, TFrameStyle::None,
                            TFrameStyle::Light, TFrameStyle::Dark, TFrameStyle::Mono}) {
    button_->FrameStyle = style;
    button_->SetCaption(QStringLiteral("&Ledger"));
    EXPECT_FALSE(button_->grab().isNull());
  }
}

// The picture is tiled from the top-left corner; one larger than the panel is
// drawn once, clipped.
TEST(WallpaperTest, TilesItsPicture) {
  TWallpaper wall;
  wall.resize(100, 50);
  QImage tile(30, 20, QImage::Format_RGB32);
  tile.fill(Qt::blue);
  tile.setPixel(0, 0, qRgb(255, 0, 0));
  wall.SetWallpaper(tile);
  tile.fill(Qt::green);  // the wallpaper keeps its own copy
  const QImage shown = wall.grab().toImage();
  EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(60, 40), qRgb(255, 0, 0));  // third column, third row
  EXPECT_EQ(shown.pixel(99, 49), qRgb(0, 0, 255));

  QImage big(300, 300, QImage::Format_RGB32);
  big.fill(Qt::yellow);
  big.setPixel(99, 49, qRgb(1, 2, 3));
  wall.SetWallpaper(big);
  EXPECT_EQ(wall.grab().toImage().pixel(99, 49), qRgb(1, 2, 3));
  EXPECT_FALSE(wall.LoadWallpaper(QStringLiteral("/no/such/picture.jpg")));
  EXPECT_EQ(wall.Wallpaper().size(), QSize(300, 300));  // the old picture stays
}

}  // namespace
