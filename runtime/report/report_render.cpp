/*
 * Paints the laid-out page model onto Qt devices and drives the two paged outputs, PDF files and
 * printers. PaintReportPage draws one page's images, rectangles, lines and texts at a given scale,
 * and TPagedPainter uses it on a paged device, opening one painter and calling newPage before
 * every page but the first. Both outputs go through PaintPages with a page producer, which is
 * either a fresh layout of the report or the pages already held in a page store, and each page is
 * painted as soon as the producer hands it over. Printers are opened directly by index or through
 * a TPrinterSetup step, whose default dialog a process-wide hook can replace.
 */
#include "runtime/report/report_render.h"

#include "runtime/forms/print_form.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <functional>
#include <memory>

void PaintReportPage(QPainter& painter, const TReportPage& page, double scale,
                     const QPointF& offset) {
  // at maps report units to device pixels as offset plus point times scale; with scale 2 and
  // offset (10,0), the point (5,5) becomes (20,10). box moves the corner through at and scales
  // only the size.
  auto at = [&](const QPointF& p) { return offset + p * scale; };
  auto box = [&](const QRectF& r) { return QRectF(at(r.topLeft()), r.size() * scale); };

  // The save here and the restore at the end give the caller back its pen, brush, font and render
  // hints.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Images are drawn first, then rectangles and lines, and texts last, so text lies over fills and
  // pictures.
  for (const TPageImage& image : page.images) painter.drawImage(box(image.box), image.image);
  for (const TPageRect& rect : page.rects) {
    if (rect.filled) {
      painter.fillRect(box(rect.box), Qt::black);
    } else {
      // Pen widths are in report units and are scaled like coordinates. A filled rectangle is
      // painted with fillRect and has no outline.
      painter.setPen(QPen(Qt::black, rect.penWidth * scale));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(box(rect.box));
    }
  }
  for (const TPageLine& line : page.lines) {
    // FlatCap makes a line end exactly at its end points instead of running half a pen width past
    // them.
    painter.setPen(QPen(Qt::black, line.width * scale, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(at(line.line.p1()), at(line.line.p2()));
  }

  // Fonts keep their point size on the device; a scale other than the
  // device's own resolution (a zoomed preview) scales them too.
  const double dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
  // TPagedPainter sets scale to logicalDpiX / kReportUnitsPerInch, so fontScale is 1 on such a
  // device when its X and Y resolutions match. A preview drawn at twice that scale gets fontScale
  // 2, and a 10 pt font is drawn at 20 pt. 96 dpi is assumed when the painter has no device.
  const double fontScale = scale * kReportUnitsPerInch / dpi;
  std::vector<QFont> fonts;
  // Metrics are built lazily, only for fonts that some text uses, and against the painter's device
  // so that widths and ascents match what is drawn.
  std::vector<std::unique_ptr<QFontMetricsF>> metrics(page.fonts.size());
  fonts.reserve(page.fonts.size());
  for (const QFont& f : page.fonts) {
    QFont font = f;
    // The tolerance leaves fonts untouched at native scale rather than setting a nearly equal
    // point size.
    if (std::abs(fontScale - 1.0) > 1e-9) font.setPointSizeF(f.pointSizeF() * fontScale);
    fonts.push_back(font);
  }
  painter.setPen(Qt::black);
  // Starting at -1 forces setFont for the first text; after that the font is set only when the
  // index changes. text.font is used unchecked as an index into page.fonts.
  int current = -1;
  for (const TPageText& text : page.texts) {
    if (text.font != current) {
      current = text.font;
      painter.setFont(fonts[static_cast<size_t>(current)]);
    }
    auto& m = metrics[static_cast<size_t>(current)];
    if (!m) m = std::make_unique<QFontMetricsF>(fonts[static_cast<size_t>(current)],
                                                painter.device());
    const QRectF r = box(text.box);
    double x = r.left();
    // Example: a box from x=0 to x=100 holding text 40 wide gives x=60 when right-aligned and x=30
    // when centred. AlignRight wins when both flags are set.
    if (text.alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
      const double width = m->horizontalAdvance(text.text);
      x = text.alignment & Qt::AlignRight ? r.right() - width : r.left() + (r.width() - width) / 2;
    }
    // drawText at a point places the baseline there, so adding the ascent puts the top of the text
    // at the top of the box.
    painter.drawText(QPointF(x, r.top() + m->ascent()), text.text);
  }
  painter.restore();
}

// ---- TPagedPainter

TPagedPainter::TPagedPainter(QPagedPaintDevice& device) : device_(device) {}

TPagedPainter::~TPagedPainter() {
  // Closes the painter when Begin succeeded but End was never reached, for example when the layout
  // threw.
  if (painter_.isActive()) painter_.end();
}

bool TPagedPainter::Begin(QString* error) {
  if (!painter_.begin(&device_)) {
    if (error) *error = ReportMessage(TReportMessage::OutputNotOpened);
    return false;
  }
  // One scale for both axes, taken from the horizontal logical resolution, in pixels per report
  // unit.
  scale_ = device_.logicalDpiX() / kReportUnitsPerInch;
  return true;
}

bool TPagedPainter::Paint(const TReportPage& page) {
  // The device opens with its first page already started, so newPage is needed only between pages.
  // A false result goes back to the producer as the paint callback's answer.
  if (pages_ > 0 && !device_.newPage()) return false;
  ++pages_;
  PaintReportPage(painter_, page, scale_);
  return true;
}

bool TPagedPainter::End(QString* error) {
  if (!painter_.end()) {
    if (error) *error = ReportMessage(TReportMessage::OutputNotFinished);
    return false;
  }
  return true;
}

// ---- Paged output

namespace {

// Hands each page to `paint`; returns how the pages were produced.
using TPageProducer =
    std::function<TLayoutResult(const std::function<bool(const TReportPage&)>& paint)>;

TPageProducer LayoutProducer(TReport& report) {
  return [&report](const std::function<bool(const TReportPage&)>& paint) {
    return LayoutReport(report, [&paint](TReportPage& page) { return paint(page); });
  };
}

// Paints every page the producer makes on a paged device.
bool PaintPages(QPagedPaintDevice& device, const TPageProducer& produce, QString* error,
                TLayoutResult* result) {
  QString message;
  TPagedPainter painter(device);
  if (!painter.Begin(&message)) {
    if (error) *error = message;
    return false;
  }
  // The whole layout runs inside this call, and each page is painted as soon as it is finished.
  const TLayoutResult layout =
      produce([&painter](const TReportPage& page) { return painter.Paint(page); });
  if (result) *result = layout;
  // End is called even after a failed layout so that the painter is closed. The layout's error
  // then replaces End's message, and error is written only on failure.
  const bool ended = painter.End(&message);
  if (!layout.ok) message = layout.error;
  if (!(layout.ok && ended) && error) *error = message;
  return layout.ok && ended;
}

}  // namespace

bool ExportReportPdf(TReport& report, const QString& fileName, QString* error,
                     TLayoutResult* result) {
  // QSaveFile writes to a temporary file. commit replaces fileName only when the PDF succeeded,
  // and cancelWriting discards it otherwise.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error)
      *error = ReportMessage(TReportMessage::FileNotWritten).arg(fileName, file.errorString());
    return false;
  }
  bool ok = false;
  {
    // The writer lives only in this block, so it is destroyed before the file is committed or
    // cancelled.
    QPdfWriter writer(&file);
    writer.setPageLayout(report.PageLayout());
    writer.setTitle(report.Title());
    writer.setCreator(QStringLiteral("Hollenby"));
    ok = PaintPages(writer, LayoutProducer(report), error, result);
  }
  if (ok && !file.commit()) {
    if (error)
      *error = ReportMessage(TReportMessage::FileNotWritten).arg(fileName, file.errorString());
    return false;
  }
  if (!ok) file.cancelWriting();
  return ok;
}

// ---- Printers

namespace {

// The report's paper, full page, and its title as the job's name.
void SetUpPrinter(QPrinter& printer, const QPageLayout& layout, const QString& docName) {
  // With a full page, coordinates start at the paper's corner and not at the printable area,
  // matching the page model's units.
  printer.setFullPage(true);
  printer.setPageLayout(layout);
  printer.setDocName(docName);
}

// The printer of that index, set up for the paper; null with a message when
// there is none.
std::unique_ptr<QPrinter> OpenPrinter(const QPageLayout& layout, const QString& docName, int printerIndex,
                                      QString* error) {
  // printerIndex counts into Qt's list of installed printers. An empty list and an index outside
  // it give different messages, and the second one names the index.
  const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
  if (printers.isEmpty()) {
    if (error) *error = ReportMessage(TReportMessage::NoPrinter);
    return nullptr;
  }
  if (printerIndex < 0 || printerIndex >= printers.size()) {
    if (error)
      *error = ReportMessage(TReportMessage::PrinterNotInstalled).arg(printerIndex);
    return nullptr;
  }
  auto printer = std::make_unique<QPrinter>(printers[printerIndex], QPrinter::HighResolution);
  if (!printer->isValid()) {
    if (error)
      *error = ReportMessage(TReportMessage::PrinterUnusable)
                   .arg(printers[printerIndex].printerName());
    return nullptr;
  }
  SetUpPrinter(*printer, layout, docName);
  return printer;
}

// The printer the set-up step starts on (printer `printerIndex`, else the
// system's default), set up for the paper, and the user's choice in it.
// Null when the user cancels (`cancelled` set) or the choice cannot print
// (with a message).
std::unique_ptr<QPrinter> ChoosePrinter(const QPageLayout& layout, const QString& docName, int printerIndex,
                                        TPrinterSetup& setup, bool* cancelled, QString* error) {
  const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
  // An index outside the list falls back to a printer made without printer info, which starts on
  // the system's default.
  std::unique_ptr<QPrinter> printer =
      printerIndex >= 0 && printerIndex < printers.size()
          ? std::make_unique<QPrinter>(printers[printerIndex], QPrinter::HighResolution)
          : std::make_unique<QPrinter>(QPrinter::HighResolution);
  // The printer is set up before the set-up step, so the step starts from the report's paper and
  // title.
  SetUpPrinter(*printer, layout, docName);
  *cancelled = !setup.Choose(*printer);
  if (*cancelled) return nullptr;
  // Without an installed printer, Qt's printer writes PDF and needs a file.
  const bool chosen = printer->outputFormat() == QPrinter::NativeFormat
                          ? !printer->printerName().isEmpty() && printer->isValid()
                          : !printer->outputFileName().isEmpty();
  if (!chosen) {
    if (error) *error = ReportMessage(TReportMessage::NothingChosen);
    return nullptr;
  }
  return printer;
}

// Paints the pages on a printer set up for the report.
bool PaintOnPrinter(QPrinter& printer, const TPageProducer& produce, QString* error) {
  if (!PaintPages(printer, produce, error, nullptr)) return false;
  // A job error that painting did not report shows up in the printer state after the painter has
  // ended.
  if (printer.printerState() == QPrinter::Error) {
    if (error)
      *error = ReportMessage(TReportMessage::PrinterError).arg(printer.printerName());
    return false;
  }
  return true;
}

bool PrintOn(const TReport& report, int printerIndex, const TPageProducer& produce,
             QString* error) {
  // When no printer opens, OpenPrinter's message stays in error and nothing is painted.
  std::unique_ptr<QPrinter> printer = OpenPrinter(report.PageLayout(), report.Title(), printerIndex, error);
  return printer && PaintOnPrinter(*printer, produce, error);
}

}  // namespace

bool PrintReport(TReport& report, int printerIndex, QString* error) {
  return PrintOn(report, printerIndex, LayoutProducer(report), error);
}

bool PrintReportPages(const TReport& report, TPageStore& pages, int printerIndex, QString* error) {
  return PrintOn(report, printerIndex,
                 [&pages](const std::function<bool(const TReportPage&)>& paint) {
                   // Store pages are read one at a time, and each is released when the next
                   // iteration replaces it. A page that cannot be read leaves the store's own
                   // message in result.error, and a refused page names its number.
                   TLayoutResult result;
                   result.ok = true;
                   for (int number = 1; number <= pages.Count(); ++number) {
                     const std::shared_ptr<const TReportPage> page = pages.Page(number, &result.error);
                     if (!page) {
                       result.ok = false;
                       break;
                     }
                     if (!paint(*page)) {
                       result.ok = false;
                       result.error = ReportMessage(TReportMessage::PageNotStarted).arg(number);
                       break;
                     }
                     ++result.pages;
                   }
                   return result;
                 },
                 error);
}

// ---- Printer set-up

TPrinterSetup::~TPrinterSetup() = default;

bool TPrintDialogSetup::Choose(QPrinter& printer) {
  // The dialog edits the printer itself, so an accepted choice is already in it when this returns.
  QPrintDialog dialog(&printer, parent_);
  return dialog.exec() == QDialog::Accepted;
}

TPrintResult PrintReportAfterSetup(TReport& report, int printerIndex, TPrinterSetup& setup, QString* error) {
  bool cancelled = false;
  std::unique_ptr<QPrinter> printer =
      ChoosePrinter(report.PageLayout(), report.Title(), printerIndex, setup, &cancelled, error);
  if (cancelled) return TPrintResult::Cancelled;
  if (!printer) return TPrintResult::Failed;
  return PaintOnPrinter(*printer, LayoutProducer(report), error) ? TPrintResult::Printed : TPrintResult::Failed;
}

namespace {
TPrinterSetupHook& PrinterSetupHook() {
  // A function-local static: created on first use and shared by every set-up request. While it is
  // empty, MakePrinterSetup returns the system dialog.
  static TPrinterSetupHook hook;
  return hook;
}
}  // namespace

void SetPrinterSetupHook(TPrinterSetupHook hook) { PrinterSetupHook() = std::move(hook); }

std::unique_ptr<TPrinterSetup> MakePrinterSetup(QWidget* parent) {
  // A hook's set-up replaces the dialog and is not given parent.
  if (const TPrinterSetupHook& hook = PrinterSetupHook()) return hook();
  return std::make_unique<TPrintDialogSetup>(parent);
}

TPrintResult PrintReportAsAsked(TReport& report, int printerIndex, TPrinterSetup* setup, QString* error) {
  // Without a set-up step, the report prints straight on printer printerIndex, and no Cancelled
  // result is possible.
  if (setup) return PrintReportAfterSetup(report, printerIndex, *setup, error);
  return PrintReport(report, printerIndex, error) ? TPrintResult::Printed : TPrintResult::Failed;
}

TPrintResult PrintPageAsAsked(const TPagePaint& paint, const QPageLayout& layout, const QString& docName,
                              int printerIndex, TPrinterSetup* setup, QString* error) {
  std::unique_ptr<QPrinter> printer;
  if (setup) {
    bool cancelled = false;
    printer = ChoosePrinter(layout, docName, printerIndex, *setup, &cancelled, error);
    if (cancelled) return TPrintResult::Cancelled;
  } else {
    printer = OpenPrinter(layout, docName, printerIndex, error);
  }
  if (!printer) return TPrintResult::Failed;
  QPainter painter;
  if (!painter.begin(printer.get())) {
    if (error) *error = ReportMessage(TReportMessage::PrinterDidNotStart).arg(printer->printerName());
    return TPrintResult::Failed;
  }
  // The printable area, converted to device pixels at the printer's resolution, is the rectangle
  // the callback draws into; only one page is printed.
  paint(painter, printer->pageLayout().paintRectPixels(printer->resolution()));
  painter.end();
  // As with reports, a job failure is read from the printer state once the painter has ended.
  if (printer->printerState() == QPrinter::Error) {
    if (error) *error = ReportMessage(TReportMessage::PrinterError).arg(printer->printerName());
    return TPrintResult::Failed;
  }
  return TPrintResult::Printed;
}
