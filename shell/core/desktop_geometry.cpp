/*
 * Computes layout and images for the desktop's icon buttons without painting anything. It works
 * out how many images a glyph strip holds and which one the button state selects. It places glyph
 * and caption, builds gray and masked variants, decides whether a drag moves an icon, and lists
 * wallpaper tile positions. The functions share no state, but CaptionRect expects the rectangle
 * GlyphRect returned for the same button, alignment and spacing, because captions above or below
 * are placed from the glyph's top and height.
 */
#include "shell/core/desktop_geometry.h"

int GlyphImageCount(int glyphWidth, int glyphHeight, int current) {
  // A zero height or a width that is not a whole multiple keeps `current`; 64×16 gives 4, 80×16
  // gives 5 and so 1, and width 0 gives 0 and so 1.
  if (glyphHeight == 0 || glyphWidth % glyphHeight != 0) return current;
  const int n = glyphWidth / glyphHeight;
  return n > 4 || n < 1 ? 1 : n;
}

TGlyphChoice ChooseGlyphImage(const TGlyphState& s) {
  // Tested before ExplorerGray, so a disabled single-image glyph is masked even then; Index is the
  // strip position (0 normal, 1 disabled, 2 pressed), and a 2-image strip has no pressed image, so
  // pressing shows image 0.
  if (s.NumGlyphs <= 1 && !s.Enabled) return {TGlyphImage::DisabledMask, 0};
  if (s.ExplorerGray) return {TGlyphImage::Gray, 0};
  switch (s.NumGlyphs) {
    case 2:
      return s.Enabled ? TGlyphChoice{TGlyphImage::Normal, 0} : TGlyphChoice{TGlyphImage::Disabled, 1};
    case 3:
    case 4:
      if (!s.Enabled) return {TGlyphImage::Disabled, 1};
      if (s.Pressed) return {TGlyphImage::Pressed, 2};
      return {TGlyphImage::Normal, 0};
    default:
      return {TGlyphImage::Normal, 0};
  }
}

QRect GlyphRect(QSize button, QSize glyph, TTextAlign align, int spacing) {
  int top = 0;
  // The glyph sits opposite the caption: with button height 60, glyph 32 and spacing 4, Bottom
  // aligns give top 4, Top aligns 24, all others 14.
  switch (align) {
    case TTextAlign::BottomRight:
    case TTextAlign::Bottom:
    case TTextAlign::BottomLeft:
      top = spacing;
      break;
    case TTextAlign::TopLeft:
    case TTextAlign::Top:
    case TTextAlign::TopRight:
      top = button.height() - glyph.height() - spacing;
      break;
    default:
      top = (button.height() - glyph.height()) / 2;
  }
  // Horizontally the same rule: width 80, glyph 32, spacing 4 gives 24 centred, 44 for Left and 4
  // for Right.
  int left = (button.width() - glyph.width()) / 2;
  if (align == TTextAlign::Left) left = button.width() - glyph.width() - spacing;
  if (align == TTextAlign::Right) left = spacing;
  return QRect(QPoint(left, top), glyph);
}

QRect CaptionRect(QSize button, QRect glyph, QSize text, TTextAlign align, int spacing) {
  const int w = text.width();
  const int h = text.height();
  const int width = button.width();
  const int height = button.height();
  // Glyph top 24, text height 13, spacing 4 gives above 7; glyph top 4, height 32 gives below 40;
  // middle halves each term, 60/2 - 13/2 = 24.
  const int above = glyph.top() - h - spacing;
  const int below = glyph.top() + glyph.height() + spacing;
  const int middle = height / 2 - h / 2;
  switch (align) {
    case TTextAlign::TopLeft: return {spacing, above, w, h};
    case TTextAlign::Top: return {width / 2 - w / 2, above, w, h};
    case TTextAlign::TopRight: return {width - w - spacing, above, w, h};
    case TTextAlign::Right: return {width - w - spacing, middle, w, h};
    case TTextAlign::BottomRight: return {width - w - spacing, below, w, h};
    case TTextAlign::Bottom: return {width / 2 - w / 2, below, w, h};
    case TTextAlign::BottomLeft: return {spacing, below, w, h};
    case TTextAlign::Left: return {spacing, middle, w, h};
    case TTextAlign::Center: return {width / 2 - w / 2, middle, w, h};
  }
  // Only a value outside the nine alignments gets here, yielding a null rectangle.
  return {};
}

int GrayLevel(QRgb rgb) { return (11 * qRed(rgb) + 59 * qGreen(rgb) + 30 * qBlue(rgb)) / 100; }

QImage GrayImage(const QImage& image) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = out.pixel(x, y);
      const int g = GrayLevel(p);
      out.setPixel(x, y, qRgba(g, g, g, qAlpha(p)));
    }
  return out;
}

QImage DisabledMaskImage(const QImage& image) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  // Checked before pixel(0, 0) is read; GrayImage needs no such test because its loops run zero
  // times on an empty image.
  if (out.isNull()) return out;
  // The corner is matched on the full ARGB value, the white test ignores alpha, and black is
  // written opaque.
  const QRgb corner = out.pixel(0, 0);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = out.pixel(x, y);
      const bool white = (p & 0xFFFFFF) == 0xFFFFFF;
      out.setPixel(x, y, white || p == corner ? corner : qRgb(0, 0, 0));
    }
  return out;
}

QPoint DragTarget(QRect icon, QPoint offset, QSize parent) {
  const QRect moved = icon.translated(offset);
  // Right and bottom are strict: parent width 800 with x 700 and width 100 reaches 800, so the
  // icon keeps its old place; there is no clamping.
  const bool inside = moved.left() >= 0 && moved.top() >= 0 && moved.left() + moved.width() < parent.width() &&
                      moved.top() + moved.height() < parent.height();
  return inside ? moved.topLeft() : icon.topLeft();
}

std::vector<QPoint> WallpaperTiles(QSize client, QSize picture, int border) {
  std::vector<QPoint> tiles;
  if (picture.width() <= 0 || picture.height() <= 0) return tiles;
  // The loops run to <= so one extra column and row cover the remainder: client 1000, border 10,
  // picture 300 gives 980/300 = 3, tiles at x 10, 310, 610, 910.
  const int columns = (client.width() - 2 * border) / picture.width();
  const int rows = (client.height() - 2 * border) / picture.height();
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c) tiles.emplace_back(border + c * picture.width(), border + r * picture.height());
  return tiles;
}
