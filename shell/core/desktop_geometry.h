#pragma once
// The rules of the desktop's shortcut icons, apart from painting: how many
// images a glyph holds, which one shows, where glyph and caption go, the gray
// and disabled images, how far a drag may move an icon, and the tiling of the
// wallpaper.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

enum class TTextAlign { TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, Center };

// A glyph of width w and height h holds w / h images when w is a multiple
// of h (above 4: 1); otherwise the count stays as it was.
int GlyphImageCount(int glyphWidth, int glyphHeight, int current);

struct TGlyphState {
  int NumGlyphs = 1;
  bool Enabled = true;
  bool Pressed = false;
  bool ExplorerGray = false;  // explorer frame, auto-gray and the mouse not over the button
};
enum class TGlyphImage { Normal, Disabled, Pressed, Gray, DisabledMask };

// Which image of the glyph is drawn.
struct TGlyphChoice {
  TGlyphImage Kind = TGlyphImage::Normal;
  int Index = 0;  // for Normal, Disabled and Pressed: the image of the glyph strip
};
TGlyphChoice ChooseGlyphImage(const TGlyphState& state);

// The glyph's place in a button of `size` and the caption box for a text of
// `textSize` (halves rounded toward zero).
QRect GlyphRect(QSize buttonSize, QSize glyphSize, TTextAlign align, int spacing);
QRect CaptionRect(QSize buttonSize, QRect glyph, QSize textSize, TTextAlign align, int spacing);

// Gray level of a colour: (11 × red + 59 × green + 30 × blue) / 100.
int GrayLevel(QRgb rgb);
QImage GrayImage(const QImage& image);
// Pixels that are white or equal to the top-left pixel take the top-left
// colour; all others black.
QImage DisabledMaskImage(const QImage& image);

// Where a dragged icon goes: moved by `offset` when the new rectangle stays
// strictly inside the parent (left and top at least 0, right and bottom less
// than the parent's width and height); otherwise it stays.
QPoint DragTarget(QRect icon, QPoint offset, QSize parent);

// The top-left corners at which a picture is drawn to tile a client area.
std::vector<QPoint> WallpaperTiles(QSize client, QSize picture, int border);
