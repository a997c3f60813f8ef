#pragma once
// Product labels of the goods of purchase orders or of stock receipts
// (packing slips), without windows: the saved label format `Cflabs`, the
// label work table `cftmp` (one of fixed name per company, held by one
// session at a time), the set-based build of the labels, the layout of a
// label from the format's settings, and the labels as a report in columns
// with the products' EAN-13 bar codes.

#include <QString>
#include <memory>
#include <vector>

#include "ledger/labels.h"
#include "runtime/db/table_def.h"

class Database;
class Table;
class TReport;
class TReportBand;
class TReportBarcode;
class TReportDataSource;

TTableDef CflabsTableDef();
// One row per label: primary key `Cftmp_line` (autoincrement, the order
// the labels were built in), index "ByNumber" on `Cftmp_number`.
TTableDef CftmpTableDef();

// The format's setting codes (`Cflabs_field`). The first six are the label
// lines of the printed fields (0: not printed).
enum TReceiptLabelCode : int {
  kRcvNumberCode = 1,
  kRcvProductCode = 2,
  kRcvDescriptionCode = 3,
  kRcvUnitCode = 4,
  kRcvBinCode = 5,
  kRcvGapCode = 90,  // hundredths of an inch between columns
  kRcvPriceCode = 91,
  kRcvBarWidthCode = 93,   // the narrowest bar, report pixels
  kRcvBarTopCode = 94,     // report pixels
  kRcvBarLeftCode = 95,    // report pixels
  kRcvBarHeightCode = 96,  // report pixels; 0: no bar code
  kRcvAcrossCode = 97,
  kRcvLinesCode = 98,
};

// The format as the label engine keeps it (ReadLabelLayout,
// WriteLabelLayout): table `Cflabs`, the six fields with the edits of the
// window and the data fields they print, and the seven sheet settings.
const TLabelProfile& ReceiptLabelProfile();

enum class TReceiptLabelKind { Orders = 0, PackingSlips = 1 };

struct TReceiptLabelRun {
  TReceiptLabelKind Kind = TReceiptLabelKind::Orders;
  QString From, To;  // empty: open
  bool OnePerProduct = false;
};

// Whether a range holds: From sorts after To (texts compared character by
// character, as their bytes) only when both are given. "10" to "9" holds.
bool ReceiptLabelRangeHolds(const QString& from, const QString& to);

// `cftmp` held by this session from the start of a build to the end of the
// run that prints it: opened exclusively, so that another session's hold
// (and so its build) is refused with kDbTableLocked before anything is
// written. Released when it goes.
class TReceiptLabelHold {
 public:
  explicit TReceiptLabelHold(Database& company);
  ~TReceiptLabelHold();
  TReceiptLabelHold(const TReceiptLabelHold&) = delete;
  TReceiptLabelHold& operator=(const TReceiptLabelHold&) = delete;

 private:
  std::unique_ptr<Table> table_;
};

// Empties `cftmp` and fills it with the labels of the headers of the run's
// kind in its range (orders `cfhdr`/`cfdet`, packing slips
// `cfrhd`/`cfrdet`): per line one label, or, unless OnePerProduct, one per
// whole unit of the line's quantity (`Cfdet_qty_order`,
// `Cfrdet_qty_received`; none for a quantity below 1). Two set-based
// statements in one atomic write: a failure keeps the labels there were.
// The caller holds `cftmp` (TReceiptLabelHold). Returns the labels built.
int BuildReceiptLabels(Database& company, const TReceiptLabelRun& run);

// A label's layout, from the texts of the format's edits (by code, as
// typed). Inches for the sheet and the fields, report pixels for the bar
// code.
struct TReceiptLabelLayout {
  double BandHeight = 0;  // lines per label (at least 1) / 6
  int Across = 1;         // labels across, at least 1
  double Gap = 0;         // spacing / 100; 0 when not a number or below 0
  // One row per field whose line n is not 0: its code, top n / 6 inch.
  std::vector<TLayoutRow> Fields;
  bool Barcode = false;  // off when a position or size is not an integer, or the height is 0
  double BarTop = 0, BarLeft = 0, BarWidth = 0, BarHeight = 0;
  bool Digits = false;     // "Print upc code": the digits under the bars
  double ImageHeight = 0;  // BarHeight, + 15 with the digits
};
TReceiptLabelLayout ReceiptLabelLayout(const TLabelBoxes& boxes, bool printDigits);

// The bar code of a product's `Ivprod_upc` as it prints: 12 digits with
// their check digit, 13 when their check digit is right; anything else
// (an empty code) none, without an error.
QString ReceiptLabelBarcodeText(const QString& upc);

// The labels of `cftmp` as a report: Letter, portrait, 0.5-inch margins,
// the detail band in the layout's columns, ordered by `Cftmp_number`. Its
// fields: `product` (line code + " " + item code), `Cftmp_desc`,
// `Cftmp_bin_loc`, `um`, `Cftmp_number`, `price1` (unit and price only
// for a product of `ivprod`, read with the labels, a window at a time), and
// the bar code item `Barcode`. The report is named after `name` and titled
// `title`.
class TReceiptLabelReport {
 public:
  TReceiptLabelReport(Database& company, const QString& name, const QString& title, const TReceiptLabelLayout& layout);
  ~TReceiptLabelReport();
  TReceiptLabelReport(const TReceiptLabelReport&) = delete;
  TReceiptLabelReport& operator=(const TReceiptLabelReport&) = delete;

  TReport& Report() { return *report_; }
  TReportBand* Detail() const { return detail_; }
  TReportBarcode* Barcode() const { return barcode_; }

 private:
  std::unique_ptr<TReportDataSource> rows_;
  std::unique_ptr<TReport> report_;
  TReportBand* detail_ = nullptr;
  TReportBarcode* barcode_ = nullptr;
};
