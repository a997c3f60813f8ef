#pragma once
// Printed items of a report band: texts (fixed captions, data fields, sums,
// page numbers), lines and rectangles, images and EAN-13 bar codes. Each item
// is a QObject child of its band; positions are report units (1/96 inch)
// from the band's top-left corner.

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>

#include "runtime/report/report.h"
#include "runtime/report/report_barcode.h"
#include "runtime/report/report_page.h"
#include "runtime/settings/regional.h"

// What an item needs while it is printed.
struct TPrintContext {
  int pageNumber = 0;
  QStringList* warnings = nullptr;
};

class TReportItem : public QObject {
  Q_OBJECT

 public:
  TReportItem(TReportBand* band, const QString& name);
  ~TReportItem() override;

  TReportBand* Band() const;

  double Left() const { return left_; }
  double Top() const { return top_; }
  double Width() const { return width_; }
  double Height() const { return height_; }
  void SetLeft(double left) { left_ = left; }
  void SetTop(double top) { top_ = top; }
  void SetWidth(double width) { width_ = width < 0 ? 0 : width; }
  void SetHeight(double height) { height_ = height < 0 ? 0 : height; }
  void SetGeometry(double left, double top, double width, double height);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  // Layout hooks: once before a run, and each time the band is placed, with
  // the band's top-left corner on the page.
  virtual void Prepare(const TReport& report);
  virtual void Print(TPrintContext& context, const QPointF& origin, TReportPage& page) = 0;

 private:
  double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool enabled_ = true;
};

// A single-line text. With AutoSize (the default) the item is as wide as its
// text and keeps its left edge (right-aligned: its right edge, Left + Width;
// centred: its centre); without it, the text is aligned within Width. Height
// 0 takes the font's line height. Its masks are the target of the currency
// routines (SetQRCurrencyMasks, SetReportCurrency).
class TReportText : public TReportItem, public TCurrencyMaskTarget {
  Q_OBJECT

 public:
  TReportText(TReportBand* band, const QString& name);

  double FontSize() const { return fontSize_; }  // points
  void SetFontSize(double points) { fontSize_ = points > 0 ? points : fontSize_; }
  bool Bold() const { return bold_; }
  bool Italic() const { return italic_; }
  bool Underline() const { return underline_; }
  void SetBold(bool on) { bold_ = on; }
  void SetItalic(bool on) { italic_ = on; }
  void SetUnderline(bool on) { underline_ = on; }
  Qt::Alignment Alignment() const { return alignment_; }
  void SetAlignment(Qt::Alignment alignment);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on) { autoSize_ = on; }

  // Display mask of numbers (format-float notation). The design mask is the
  // one the report was built with; the current mask is what prints, and can
  // be rebuilt from the design mask (for another currency).
  QString Mask() const override { return mask_; }
  void SetMask(const QString& mask) override { mask_ = mask; }
  QString DesignMask() const override { return designMask_; }
  void SetDesignMask(const QString& mask);

  // The text the item prints now.
  virtual QString Text(const TPrintContext& context) const = 0;

  void Prepare(const TReport& report) override;
  void Print(TPrintContext& context, const QPointF& origin, TReportPage& page) override;

 protected:
  // A value as the item shows it: numbers through the mask, dates through
  // the short date picture (or the mask when it is a date picture).
  QString DisplayText(const QVariant& value) const;

 private:
  double fontSize_;  // the report's size when created
  bool bold_ = false, italic_ = false, underline_ = false;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  bool autoSize_ = true;
  QString mask_, designMask_;
  QFont font_;
  std::optional<QFontMetricsF> metrics_;
};

// A fixed text. Its caption is a property, so that a report's labels are
// translated from the language table by name, as a form's are.
class TReportLabel : public TReportText {
  Q_OBJECT
  Q_PROPERTY(QString caption READ Caption WRITE SetCaption)

 public:
  TReportLabel(TReportBand* band, const QString& name, const QString& caption = {});
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption) { caption_ = caption; }
  QString Text(const TPrintContext& context) const override;

 private:
  QString caption_;
};

// A field of a data source. In group footers, page footers and the summary
// (and their child bands) a field of a source that a data band reads shows
// the row last printed, not the row the source has moved on to; a field of
// any other source shows it as it stands.
class TReportField : public TReportText {
  Q_OBJECT

 public:
  TReportField(TReportBand* band, const QString& name, TReportDataSource* source = nullptr,
               const QString& field = {});
  TReportDataSource* Source() const { return source_; }
  QString Field() const { return field_; }
  void SetField(TReportDataSource* source, const QString& field);
  QVariant Value() const;
  QString Text(const TPrintContext& context) const override;

 private:
  friend class TReportEngine;
  TReportDataSource* source_ = nullptr;
  QString field_;
  bool trailing_ = false;  // set by the layout
  QVariant last_;
};

// A sum (or a count) of the rows printed by a data band since the last reset,
// kept exactly in 1/10000. Reset after each print: placed in a group footer
// it is the group's sum, in the page footer the page's, in the summary (not
// reset) the report's.
class TReportSum : public TReportText {
  Q_OBJECT

 public:
  enum Kind { Sum, Count };
  TReportSum(TReportBand* band, const QString& name);
  // Sums `field` of the rows of data band `rows` (a detail or sub-detail).
  void SetSum(TReportBand* rows, const QString& field);
  void SetCount(TReportBand* rows);
  TReportBand* Rows() const { return rows_; }
  Kind SumKind() const { return kind_; }
  bool ResetAfterPrint() const { return resetAfterPrint_; }
  void SetResetAfterPrint(bool on) { resetAfterPrint_ = on; }

  // 1/10000 units; false once a value could not be added (not a number, or
  // out of range), until the next reset.
  std::int64_t Units() const { return units_; }
  bool Valid() const { return valid_; }
  void Reset();
  void Accumulate();  // adds the current row of the data band's source
  QString Text(const TPrintContext& context) const override;

 private:
  TReportBand* rows_ = nullptr;
  QString field_;
  Kind kind_ = Sum;
  bool resetAfterPrint_ = false;
  std::int64_t units_ = 0;
  bool valid_ = true;
};

// The number of the page being printed.
class TReportPageNumber : public TReportText {
  Q_OBJECT

 public:
  TReportPageNumber(TReportBand* band, const QString& name);
  QString Text(const TPrintContext& context) const override;
};

// A line across the item's box (horizontal: at mid-height; vertical: at
// mid-width) or the box's outline.
class TReportShape : public TReportItem {
  Q_OBJECT

 public:
  enum Shape { HorizontalLine, VerticalLine, Rectangle };
  TReportShape(TReportBand* band, const QString& name, Shape shape = HorizontalLine);
  Shape ShapeKind() const { return shape_; }
  void SetShape(Shape shape) { shape_ = shape; }
  double PenWidth() const { return penWidth_; }
  void SetPenWidth(double width) { penWidth_ = width > 0 ? width : penWidth_; }
  void Print(TPrintContext& context, const QPointF& origin, TReportPage& page) override;

 private:
  Shape shape_;
  double penWidth_ = 1;
};

// A picture. With AutoSize it takes the picture's size (one pixel per report
// unit); otherwise the picture is stretched to the box.
class TReportImage : public TReportItem {
  Q_OBJECT

 public:
  TReportImage(TReportBand* band, const QString& name);
  QImage Picture() const { return picture_; }
  void SetPicture(const QImage& picture) { picture_ = picture; }
  // Loads a picture file; false with a message (the picture unchanged) when
  // the file cannot be read.
  bool LoadPicture(const QString& fileName, QString* error = nullptr);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on) { autoSize_ = on; }
  void Print(TPrintContext& context, const QPointF& origin, TReportPage& page) override;

 private:
  QImage picture_;
  bool autoSize_ = true;
};

// An EAN-13 bar code, from a fixed text or a field. Bars are filled
// rectangles; with ShowDigits the digits print under them (TextHeight more
// units) and the guard bars reach down between the digit groups. A text that
// is not a valid EAN-13 prints nothing and leaves a warning.
class TReportBarcode : public TReportItem {
  Q_OBJECT

 public:
  TReportBarcode(TReportBand* band, const QString& name);
  void SetText(const QString& text) { text_ = text; }
  QString FixedText() const { return text_; }
  void SetField(TReportDataSource* source, const QString& field);
  double ModuleWidth() const { return moduleWidth_; }  // the narrowest bar, report units
  void SetModuleWidth(double width) { moduleWidth_ = width > 0 ? width : moduleWidth_; }
  double BarHeight() const { return barHeight_; }
  void SetBarHeight(double height) { barHeight_ = height < 0 ? 0 : height; }
  bool ShowDigits() const { return showDigits_; }
  void SetShowDigits(bool on) { showDigits_ = on; }
  double TextHeight() const { return textHeight_; }
  void SetTextHeight(double height) { textHeight_ = height < 0 ? 0 : height; }
  QString CurrentText() const;

  void Prepare(const TReport& report) override;
  void Print(TPrintContext& context, const QPointF& origin, TReportPage& page) override;

 private:
  QString text_;
  TReportDataSource* source_ = nullptr;
  QString field_;
  double moduleWidth_ = 1;
  double barHeight_ = 40;
  bool showDigits_ = true;
  double textHeight_ = 15;
  QFont font_;
  QString lastText_;   // the last text encoded and its symbol, reused for the same text
  TEan13Symbol last_;
};
