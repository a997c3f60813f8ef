/*
 * Implements the printed items of a report band. Each item's Print adds its own position to the
 * band's top-left corner and appends lines, rectangles, texts or images to the TReportPage.
 * Prepare builds fonts and text metrics ahead of printing. Text items share TReportText for font,
 * alignment, auto-size and mask formatting, and differ only in Text: a caption, a source field, a
 * running sum or count, or the page number.
 */
#include "runtime/report/report_items.h"

#include <QDateTime>
#include <QImageReader>

#include "runtime/report/report.h"
#include "runtime/report/report_format.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/regional.h"

namespace {

// Text is measured at 96 dots per inch without hinting, so that one pixel is
// one report unit and widths scale to any device.
const QPaintDevice* MeasureDevice() {
  static QImage device = [] {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setDotsPerMeterX(3780);  // 96 dpi
    image.setDotsPerMeterY(3780);
    return image;
  }();
  return &device;
}

QFont ReportFont(const QString& family, double points, bool bold, bool italic, bool underline) {
  QFont font(family);
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setItalic(italic);
  font.setUnderline(underline);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

}  // namespace

// ---- TReportItem

TReportItem::TReportItem(TReportBand* band, const QString& name) : QObject(band) {
  setObjectName(name);
}

TReportItem::~TReportItem() = default;

// parent() is the band given to the constructor, which this cast relies on.
TReportBand* TReportItem::Band() const { return static_cast<TReportBand*>(parent()); }

void TReportItem::SetGeometry(double left, double top, double width, double height) {
  // Goes through the setters, so a negative width or height becomes 0.
  SetLeft(left);
  SetTop(top);
  SetWidth(width);
  SetHeight(height);
}

void TReportItem::Prepare(const TReport&) {}

// ---- TReportText

TReportText::TReportText(TReportBand* band, const QString& name)
    : TReportItem(band, name), fontSize_(band->Report()->FontSize()) {}

void TReportText::SetAlignment(Qt::Alignment alignment) {
  // Only horizontal bits are kept, and an empty result becomes left.
  alignment_ = alignment & Qt::AlignHorizontal_Mask;
  if (alignment_ == 0) alignment_ = Qt::AlignLeft;
}

void TReportText::SetDesignMask(const QString& mask) {
  // Sets both masks, so the printed mask starts as the design mask until SetMask replaces it.
  designMask_ = mask;
  mask_ = mask;
}

void TReportText::Prepare(const TReport& report) {
  font_ = ReportFont(report.FontFamily(), fontSize_, bold_, italic_, underline_);
  metrics_.emplace(font_, MeasureDevice());
}

QString TReportText::DisplayText(const QVariant& value) const {
  if (!value.isValid() || value.isNull()) return {};
  const TFormatSettings& settings = FormatSettings();
  auto amount = [&](std::int64_t units) {
    return FormatFloatMask(mask_, DecimalFromUnits(units, kAmountScale), settings.DecimalSeparator,
                           settings.ThousandSeparator);
  };
  // Money is formatted from its exact count, not a double.
  if (value.metaType() == QMetaType::fromType<Currency>())  // money: the exact count
    return amount(value.value<Currency>().Count());
  switch (value.typeId()) {
    case QMetaType::QString:
      return value.toString();
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
      // A mask containing d or y in either case is used as a date picture; otherwise the regional
      // short date format applies. A QDateTime prints only its date.
      const bool datePicture = mask_.contains(QLatin1Char('d'), Qt::CaseInsensitive) ||
                               mask_.contains(QLatin1Char('y'), Qt::CaseInsensitive);
      return FormatDatePicture(value.toDate(), datePicture ? mask_ : settings.ShortDateFormat);
    }
    case QMetaType::Bool: {
      // A mask "yes;no" gives each value its text ("X;" a mark or nothing).
      const qsizetype split = mask_.indexOf(QLatin1Char(';'));
      // The mask "X;" gives "X" for true and "" for false.
      if (split >= 0) return value.toBool() ? mask_.left(split) : mask_.mid(split + 1);
      return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    case QMetaType::Double:
    case QMetaType::Float:
      return FormatFloatMask(mask_, value.toDouble(), settings.DecimalSeparator,
                             settings.ThousandSeparator);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
      std::int64_t units = 0;
      // Integers are formatted from an exact count: 1234567 under "#,##0" is 12345670000 units and
      // prints "1,234,567". With no mask, or when the count would overflow, the plain number
      // prints.
      if (mask_.isEmpty() || !AmountUnits(value, &units)) return value.toString();
      return amount(units);
    }
    default:
      return value.toString();
  }
}

void TReportText::Print(TPrintContext& context, const QPointF& origin, TReportPage& page) {
  // An item that was never prepared prepares itself on its first print.
  if (!metrics_) Prepare(*Band()->Report());
  const QString text = Text(context);
  if (text.isEmpty()) return;
  const double height = Height() > 0 ? Height() : metrics_->height();
  double left = Left();
  double width = Width();
  // Auto-size keeps the anchor edge. With Left 100, Width 80 and text 50 units wide, right
  // alignment puts the text at 130, centring at 115, and left alignment at 100.
  if (autoSize_) {
    const double textWidth = metrics_->horizontalAdvance(text);
    if (alignment_ & Qt::AlignRight)
      left = Left() + Width() - textWidth;
    else if (alignment_ & Qt::AlignHCenter)
      left = Left() + (Width() - textWidth) / 2;
    width = textWidth;
  }
  page.texts.push_back({QRectF(origin.x() + left, origin.y() + Top(), width, height), text,
                        alignment_, page.FontIndex(font_), objectName()});
}

// ---- TReportLabel

TReportLabel::TReportLabel(TReportBand* band, const QString& name, const QString& caption)
    : TReportText(band, name), caption_(caption) {}

QString TReportLabel::Text(const TPrintContext&) const { return caption_; }

// ---- TReportField

TReportField::TReportField(TReportBand* band, const QString& name, TReportDataSource* source,
                           const QString& field)
    : TReportText(band, name), source_(source), field_(field) {}

void TReportField::SetField(TReportDataSource* source, const QString& field) {
  source_ = source;
  field_ = field;
}

QVariant TReportField::Value() const {
  // While the layout marks the field as trailing, it shows the stored value of the last printed
  // row.
  if (trailing_) return last_;
  return source_ ? source_->Value(field_) : QVariant();
}

QString TReportField::Text(const TPrintContext&) const { return DisplayText(Value()); }

// ---- TReportSum

TReportSum::TReportSum(TReportBand* band, const QString& name) : TReportText(band, name) {}

void TReportSum::SetSum(TReportBand* rows, const QString& field) {
  rows_ = rows;
  field_ = field;
  kind_ = Sum;
}

void TReportSum::SetCount(TReportBand* rows) {
  rows_ = rows;
  field_.clear();
  kind_ = Count;
}

void TReportSum::Reset() {
  units_ = 0;
  valid_ = true;
}

void TReportSum::Accumulate() {
  if (!valid_ || !rows_) return;
  // A count adds 10000 per row, one whole unit at the amount scale, so three rows hold 30000 and
  // print "3" under an empty mask.
  std::int64_t add = 10000;
  if (kind_ == Sum) {
    const TReportDataSource* source = rows_->DataSource();
    const QVariant value = source ? source->Value(field_) : QVariant();
    // An invalid QVariant is also null, so a missing source adds nothing.
    if (value.isNull()) return;  // a blank amount adds nothing
    if (!AmountUnits(value, &add)) {
      valid_ = false;
      return;
    }
  }
  // Overflow marks the sum invalid instead of wrapping, until Reset.
  if (__builtin_add_overflow(units_, add, &units_)) valid_ = false;
}

QString TReportSum::Text(const TPrintContext& context) const {
  // An invalid sum prints "#####", and when warnings are collected it adds a message naming the
  // item.
  if (!valid_) {
    if (context.warnings)
      context.warnings->append(
          ReportMessage(TReportMessage::SumInvalid).arg(objectName()));
    return QStringLiteral("#####");
  }
  const TFormatSettings& settings = FormatSettings();
  return FormatFloatMask(Mask(), DecimalFromUnits(units_, kAmountScale),
                         settings.DecimalSeparator, settings.ThousandSeparator);
}

// ---- TReportPageNumber

TReportPageNumber::TReportPageNumber(TReportBand* band, const QString& name)
    : TReportText(band, name) {}

QString TReportPageNumber::Text(const TPrintContext& context) const {
  // Passed as an int, so a mask formats it like any integer.
  return DisplayText(QVariant(context.pageNumber));
}

// ---- TReportShape

TReportShape::TReportShape(TReportBand* band, const QString& name, Shape shape)
    : TReportItem(band, name), shape_(shape) {}

void TReportShape::Print(TPrintContext&, const QPointF& origin, TReportPage& page) {
  const QRectF box(origin.x() + Left(), origin.y() + Top(), Width(), Height());
  switch (shape_) {
    case HorizontalLine: {
      const double y = box.center().y();
      page.lines.push_back({QLineF(box.left(), y, box.right(), y), penWidth_, objectName()});
      break;
    }
    case VerticalLine: {
      const double x = box.center().x();
      page.lines.push_back({QLineF(x, box.top(), x, box.bottom()), penWidth_, objectName()});
      break;
    }
    case Rectangle:
      page.rects.push_back({box, false, penWidth_, objectName()});
      break;
  }
}

// ---- TReportImage

TReportImage::TReportImage(TReportBand* band, const QString& name) : TReportItem(band, name) {}

bool TReportImage::LoadPicture(const QString& fileName, QString* error) {
  QImageReader reader(fileName);
  QImage image = reader.read();
  // On failure picture_ keeps its old image, and the message carries the file name and the
  // reader's error text.
  if (image.isNull()) {
    if (error)
      *error = ReportMessage(TReportMessage::PictureNotRead)
                   .arg(fileName, reader.errorString());
    return false;
  }
  picture_ = image;
  return true;
}

void TReportImage::Print(TPrintContext&, const QPointF& origin, TReportPage& page) {
  if (picture_.isNull()) return;
  const QSizeF size = autoSize_ ? QSizeF(picture_.size()) : QSizeF(Width(), Height());
  page.images.push_back(
      {QRectF(QPointF(origin.x() + Left(), origin.y() + Top()), size), picture_, objectName()});
}

// ---- TReportBarcode

TReportBarcode::TReportBarcode(TReportBand* band, const QString& name) : TReportItem(band, name) {}

void TReportBarcode::SetField(TReportDataSource* source, const QString& field) {
  source_ = source;
  field_ = field;
}

QString TReportBarcode::CurrentText() const {
  // A source, when set, wins over the fixed text.
  if (source_) return source_->Value(field_).toString().trimmed();
  return text_.trimmed();
}

void TReportBarcode::Prepare(const TReport& report) {
  font_ = ReportFont(report.FontFamily(), 8, false, false, false);
}

void TReportBarcode::Print(TPrintContext& context, const QPointF& origin, TReportPage& page) {
  const QString text = CurrentText();
  if (text.isEmpty() || barHeight_ <= 0) return;
  // The text is encoded again only when it changes, so a fixed text or a repeated field value
  // reuses the last symbol.
  if (text != lastText_) {
    last_ = EncodeEan13(text);
    lastText_ = text;
  }
  // An invalid text adds a warning on every print and puts nothing on the page.
  if (!last_.ok) {
    if (context.warnings) context.warnings->append(last_.error);
    return;
  }
  const double x0 = origin.x() + Left();
  const double y0 = origin.y() + Top();
  const double m = moduleWidth_;
  // Guard bars reach halfway into the digits.
  const double guardHeight = showDigits_ ? barHeight_ + textHeight_ / 2 : barHeight_;
  // Bar positions and widths count in modules and are scaled by the module width.
  for (const TBarcodeBar& bar : last_.bars)
    page.rects.push_back({QRectF(x0 + bar.left * m, y0, bar.width * m,
                                 bar.guard ? guardHeight : barHeight_),
                          true, 0, objectName()});
  if (!showDigits_) return;
  const int font = page.FontIndex(font_);
  // Each digit group sits below the bars in a box of the text height, right-aligned or centred as
  // the symbol says.
  for (const TBarcodeDigits& group : last_.groups)
    page.texts.push_back({QRectF(x0 + group.left * m, y0 + barHeight_, group.width * m,
                                 textHeight_),
                          group.text, group.alignRight ? Qt::AlignRight : Qt::AlignHCenter, font,
                          objectName()});
}
