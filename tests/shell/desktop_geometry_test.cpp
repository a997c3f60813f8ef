// Shortcut icon and wallpaper rules.

#include <gtest/gtest.h>

#include "shell/core/desktop_geometry.h"

namespace {

// The count is taken only when the width divides evenly by the height and gives at most four
// images: 64/16 gives 4, while 100/16 keeps the given 2. Six images from 96/16 give 1, and a zero
// height keeps the given 3.
TEST(DesktopGeometryTest, GlyphImagesAndTheOneShown) {
  EXPECT_EQ(GlyphImageCount(64, 16, 1), 4);
  EXPECT_EQ(GlyphImageCount(100, 16, 2), 2);  // not a multiple: unchanged
  EXPECT_EQ(GlyphImageCount(96, 16, 3), 1);   // six images: above 4
  EXPECT_EQ(GlyphImageCount(16, 0, 3), 3);

  // Each row is the image count, the enabled, pressed and gray flags, and the expected kind and
  // index. A state falls back when its image is missing: one image and disabled gives a mask made
  // from image 0, and two images and pressed gives Normal 0. Disabled is chosen over pressed: four
  // images, disabled and pressed give index 1.
  const struct {
    int glyphs;
    bool enabled, pressed, gray;
    TGlyphImage kind;
    int index;
  } cases[] = {
      {1, true, false, false, TGlyphImage::Normal, 0},   {1, false, false, false, TGlyphImage::DisabledMask, 0},
      {2, false, false, false, TGlyphImage::Disabled, 1}, {2, true, true, false, TGlyphImage::Normal, 0},
      {3, true, true, false, TGlyphImage::Pressed, 2},    {4, false, true, false, TGlyphImage::Disabled, 1},
      {4, true, false, true, TGlyphImage::Gray, 0},
  };
  for (const auto& c : cases) {
    const TGlyphChoice choice = ChooseGlyphImage({c.glyphs, c.enabled, c.pressed, c.gray});
    EXPECT_EQ(choice.Kind, c.kind) << c.glyphs << c.enabled << c.pressed;
    EXPECT_EQ(choice.Index, c.index);
  }
}

// The button is 40 square, the glyph 16 and the spacing 2. Bottom puts the glyph 2 from the top
// and the caption at 2+16+2=20. Top puts the glyph at 40-16-2=22 and the caption at 22-2-10=10.
// Left and right captions sit 2 from their side (x 2, or 40-20-2=18). Centred items use
// (40-16)/2=12 and (40-10)/2=15.
TEST(DesktopGeometryTest, GlyphAndCaptionPlacement) {
  const QSize button(40, 40);
  const QSize glyph(16, 16);
  const QSize text(20, 10);
  const int sp = 2;
  struct Case {
    TTextAlign align;
    QRect glyph, caption;
  };
  const Case cases[] = {
      {TTextAlign::Bottom, {12, 2, 16, 16}, {10, 20, 20, 10}},
      {TTextAlign::Top, {12, 22, 16, 16}, {10, 10, 20, 10}},
      {TTextAlign::TopLeft, {12, 22, 16, 16}, {2, 10, 20, 10}},
      {TTextAlign::Left, {22, 12, 16, 16}, {2, 15, 20, 10}},
      {TTextAlign::Right, {2, 12, 16, 16}, {18, 15, 20, 10}},
      {TTextAlign::BottomRight, {12, 2, 16, 16}, {18, 20, 20, 10}},
      {TTextAlign::Center, {12, 12, 16, 16}, {10, 15, 20, 10}},
  };
  for (const Case& c : cases) {
    const QRect g = GlyphRect(button, glyph, c.align, sp);
    EXPECT_EQ(g, c.glyph) << static_cast<int>(c.align);
    EXPECT_EQ(CaptionRect(button, g, text, c.align, sp), c.caption) << static_cast<int>(c.align);
  }
}

TEST(DesktopGeometryTest, GrayAndDisabledImages) {
  // The weights are 11 for red, 59 for green and 30 for blue, with integer division: (11·100 +
  // 59·200 + 30·50)/100 = 144.
  EXPECT_EQ(GrayLevel(qRgb(100, 200, 50)), (1100 + 11800 + 1500) / 100);
  QImage img(2, 2, QImage::Format_ARGB32);
  img.setPixel(0, 0, qRgb(0, 128, 128));    // the transparent colour
  img.setPixel(1, 0, qRgb(255, 255, 255));  // white
  img.setPixel(0, 1, qRgb(200, 10, 10));
  img.setPixel(1, 1, qRgb(0, 128, 128));
  // The mask turns white into the transparent colour and any other colour into black, and leaves
  // the transparent colour as it is.
  const QImage mask = DisabledMaskImage(img);
  EXPECT_EQ(mask.pixel(1, 0), qRgb(0, 128, 128));
  EXPECT_EQ(mask.pixel(0, 1), qRgb(0, 0, 0));
  EXPECT_EQ(mask.pixel(1, 1), qRgb(0, 128, 128));
  const QImage gray = GrayImage(img);
  EXPECT_EQ(qRed(gray.pixel(0, 1)), GrayLevel(qRgb(200, 10, 10)));
}

// A move that would reach the parent's far edge or pass its near edge is not clamped; the icon
// keeps its old place. 100+60+40 = 200 touches the right edge, x -1 passes the left, and 20+40+40
// = 100 touches the bottom.
TEST(DesktopGeometryTest, DragStopsShortOfTheParentsEdges) {
  const QSize parent(200, 100);
  const QRect icon(100, 20, 40, 40);
  EXPECT_EQ(DragTarget(icon, {59, 0}, parent), QPoint(159, 20));  // right edge 199 < 200
  EXPECT_EQ(DragTarget(icon, {60, 0}, parent), QPoint(100, 20));  // would touch it: stays
  EXPECT_EQ(DragTarget(icon, {-100, 0}, parent), QPoint(0, 20));
  EXPECT_EQ(DragTarget(icon, {-101, 0}, parent), QPoint(100, 20));
  EXPECT_EQ(DragTarget(icon, {0, 40}, parent), QPoint(100, 20));
}

TEST(DesktopGeometryTest, WallpaperTiles) {
  // Tiles cover the panel rounding up: 100/40 → 3 columns and 50/30 → 2 rows.
  EXPECT_EQ(WallpaperTiles({100, 50}, {40, 30}, 0).size(), 3u * 2u);
  const auto once = WallpaperTiles({100, 50}, {300, 300}, 2);  // larger than the panel: drawn once
  ASSERT_EQ(once.size(), 1u);
  EXPECT_EQ(once[0], QPoint(2, 2));
  EXPECT_TRUE(WallpaperTiles({100, 50}, {0, 0}, 0).empty());
}

}  // namespace
