#pragma once
// Renderers of the page model: QPainter on any device, PDF through
// QPdfWriter, and printers through Qt print support. PDF and printing lay the
// report out page by page and paint each page as it is finished, so memory
// holds one page at a time.

#include <QPageLayout>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/forms/print_form.h"
#include "runtime/report/report.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_page.h"
#include "runtime/report/report_page_store.h"

class QPagedPaintDevice;
class QPrinter;
class QWidget;

// Paints one page with `scale` device pixels per report unit, the page's
// corner at `offset` (device pixels).
void PaintReportPage(QPainter& painter, const TReportPage& page, double scale,
                     const QPointF& offset = QPointF());

// Paints pages one after the other on a paged device (PDF writer, printer),
// starting a new device page for each page after the first.
class TPagedPainter {
 public:
  explicit TPagedPainter(QPagedPaintDevice& device);
  ~TPagedPainter();
  TPagedPainter(const TPagedPainter&) = delete;
  TPagedPainter& operator=(const TPagedPainter&) = delete;

  bool Begin(QString* error);
  bool Paint(const TReportPage& page);
  bool End(QString* error);

 private:
  QPagedPaintDevice& device_;
  QPainter painter_;
  double scale_ = 1;
  int pages_ = 0;
};

// Writes the report as a PDF file. The file is replaced only when the whole
// report was written; on failure it is left as it was and error says why.
bool ExportReportPdf(TReport& report, const QString& fileName, QString* error = nullptr,
                     TLayoutResult* result = nullptr);

// The printers (ReportPrinterNames, ChooseReportPrinter) are the forms
// layer's (runtime/forms/print_form.h), shared with "Print screen".

// Prints the report on printer `printerIndex` (of ReportPrinterNames()).
// False, with a message, when that printer is not installed or the job fails.
bool PrintReport(TReport& report, int printerIndex, QString* error = nullptr);
// Prints pages already laid out (the preview's), read back one at a time.
bool PrintReportPages(const TReport& report, TPageStore& pages, int printerIndex,
                      QString* error = nullptr);

// The printer set-up step before printing: the user sees the printer a
// report is about to print on and may choose another one, or a PDF file,
// or cancel. Behind an interface, so that the step runs without a window
// where no one can answer it.
class TPrinterSetup {
 public:
  virtual ~TPrinterSetup();
  // Shows `printer` and leaves the user's choice in it; false when the user
  // cancels.
  virtual bool Choose(QPrinter& printer) = 0;
};

// The system print dialog (Qt's QPrintDialog), modal.
class TPrintDialogSetup : public TPrinterSetup {
 public:
  explicit TPrintDialogSetup(QWidget* parent = nullptr) : parent_(parent) {}
  bool Choose(QPrinter& printer) override;

 private:
  QWidget* parent_;
};

enum class TPrintResult { Printed, Cancelled, Failed };

// Prints the report after the set-up step, which starts on printer
// `printerIndex` (of ReportPrinterNames(); when that one is not installed,
// on the system's default printer, or none): what the user chooses there
// is what prints. Cancel prints nothing and is not a failure. Failed, with
// a message, when the choice cannot print (no printer) or the job fails.
TPrintResult PrintReportAfterSetup(TReport& report, int printerIndex, TPrinterSetup& setup,
                                   QString* error = nullptr);

// The set-up step that a module shows before it prints: the system print
// dialog over `parent`, unless a hook is set (tests answer the step with a
// double, without a window). An empty hook restores the dialog.
using TPrinterSetupHook = std::function<std::unique_ptr<TPrinterSetup>()>;
void SetPrinterSetupHook(TPrinterSetupHook hook);
std::unique_ptr<TPrinterSetup> MakePrinterSetup(QWidget* parent);

// Prints as a report module's Print button does: with `setup`, after that
// step (PrintReportAfterSetup); without it, straight on printer
// `printerIndex` (PrintReport).
TPrintResult PrintReportAsAsked(TReport& report, int printerIndex, TPrinterSetup* setup, QString* error = nullptr);

// One page that is not a report (a chart): `paint` draws it inside the
// printable area of the page (device pixels), on paper `layout`, printed as
// PrintReportAsAsked prints a report (after `setup` when given).
using TPagePaint = std::function<void(QPainter& painter, const QRect& area)>;
TPrintResult PrintPageAsAsked(const TPagePaint& paint, const QPageLayout& layout, const QString& docName,
                              int printerIndex, TPrinterSetup* setup, QString* error = nullptr);
