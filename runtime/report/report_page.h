#pragma once
// The page model: what one laid-out page holds, positioned in report units
// (1/96 inch) from the paper's top-left corner. The layout fills it, tests
// read it, and the renderers paint it.

#include <QFont>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

// Report units: the design pixel, 1/96 inch.
inline constexpr double kReportUnitsPerInch = 96.0;
constexpr double Inches(double inches) { return inches * kReportUnitsPerInch; }
constexpr double Millimetres(double mm) { return mm * kReportUnitsPerInch / 25.4; }

struct TPageText {
  QRectF box;
  QString text;
  Qt::Alignment alignment = Qt::AlignLeft;  // horizontal, within the box
  int font = 0;                             // index into TReportPage::fonts
  QString item;                             // object name of the printed item
};

struct TPageLine {
  QLineF line;
  double width = 1;
  QString item;
};

struct TPageRect {
  QRectF box;
  bool filled = false;  // filled: a solid block (bar code bars); else an outline
  double penWidth = 1;
  QString item;
};

struct TPageImage {
  QRectF box;
  QImage image;
  QString item;
};

struct TReportPage {
  int number = 0;
  QSizeF size;               // report units
  std::vector<QFont> fonts;  // fonts of the texts, point sizes
  std::vector<TPageText> texts;
  std::vector<TPageLine> lines;
  std::vector<TPageRect> rects;
  std::vector<TPageImage> images;

  // The index of font in fonts, added when missing.
  int FontIndex(const QFont& font);
};
