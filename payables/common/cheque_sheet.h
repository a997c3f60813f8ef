#pragma once
// The cheque sheet: the cheque report built from the company's cheque
// layout (runtime/report/layout_document.h) over the session's print tables
// `apchqh<N>` (one record per sheet) and `apchqd<N>` (its heading and
// invoice lines).
//
// A sheet is split into three horizontal parts (the layout's header, detail
// and footer lengths); the part whose flag in `ApchqFrm4` is 0 holds the
// cheque, the two others are stubs listing the lines, one 23-pixel row per
// line, the last row stretched to fill its part. One sheet prints on one
// page.

#include <QString>
#include <QStringList>
#include <array>
#include <memory>

#include "runtime/books/bank_accounts.h"
#include "runtime/db/table.h"
#include "runtime/db/table_def.h"
#include "runtime/report/layout_document.h"
#include "runtime/report/report.h"
#include "runtime/report/report_table_source.h"

class TReportField;
class TSettingsStore;

// The cheque layout tables: `apchqfrm`, `apchqfrm1`, `apchqfrm2`.
TLayoutTables ChequeLayoutTables();
// `ApchqFrm4`: `ApchqFrm4Band1` .. `ApchqFrm4Band3` (0 marks the part that
// holds the cheque), `ApchqFrm4Lines` (heading lines of each stub),
// `ApchqFrm4WhichLine` (the heading line that carries the cheque's data).
TTableDef ApchqFrm4TableDef();

// The code lists as designed (the calling form's memo lines start with
// them): field names and source names of codes 1 to 18.
QStringList ChequeLayoutFieldNames();
QStringList ChequeLayoutSourceNames();

// The parts of a sheet on the report's bands, from the part flags.
struct TChequeSheetPlan {
  int ChequePart = 0;                 // 1 to 3; 0 when no flag is 0
  std::array<QString, 3> PartBands;   // band names of parts 1 to 3
  QString ChequeBand;                 // the band that holds the cheque
  double ChequeHeight = 0;            // its height, report units
  int Stub1Height = 0, Stub2Height = 0;  // pixels: the integer part of inches x 96
  QStringList Disabled;               // bands that do not print
};
// The first part whose flag is 0 holds the cheque.
TChequeSheetPlan PlanChequeSheet(const TLayoutPage& page, int band1, int band2, int band3);

// The stub rows of 23 pixels that a stub of `stubPixels` holds: those whose
// top lies more than 10 pixels above its end (the last row stops there).
int ChequeStubRowsHeld(int stubPixels);

// Replaces the company's cheque layout (what its format maintenance
// writes): the page (inches), `ApchqFrm4`'s five values (the three part
// flags, the heading lines, the heading line that carries the cheque's
// data) and the items, in order, without font rows.
struct TChequeLayoutItem {
  const char* Field;
  const char* Band;
  double Line = 0, Pos = 0;
};
void WriteChequeLayout(Database& company, const TLayoutPage& page, const std::array<int, 5>& parts,
                       const QList<TChequeLayoutItem>& items);

// The mask of the stub totals: "###,###,##0.00" preceded by CurrSmbl of
// section "Settings" (default "$"), or followed by it when CurrAlign
// (default "R") is "R".
QString ChequeTotalMask(const TSettingsStore& settings);

// What the printing module gives the report.
struct TChequeSheetRun {
  int SessionNo = 0;
  TBankAccount Bank;           // the bank account chosen (its slot gives the currency)
  QStringList FieldNames;      // the code lists of the calling form
  QStringList SourceNames;
  QString NoChequesMessage;    // the calling form's message line 13
};

// How the set-up before printing ended: true when the report is built, to
// be printed or previewed; false when there is nothing to print, with the
// notice the caller shows (empty: none).
struct TChequeSheetStart {
  bool Built = false;
  QString Notice;
  explicit operator bool() const { return Built; }
};

// The cheque report of one print run. `company` holds the print tables, the
// layout tables, `ctrl` and `sup`; `root` holds `virmem`.
class Tchqprint_qrfrm1 {
 public:
  Tchqprint_qrfrm1(Database& company, Database& root, TChequeSheetRun run);
  ~Tchqprint_qrfrm1();
  Tchqprint_qrfrm1(const Tchqprint_qrfrm1&) = delete;
  Tchqprint_qrfrm1& operator=(const Tchqprint_qrfrm1&) = delete;

  // The set-up before printing: builds the report from the layout (true).
  // When the cheque table is empty, sets the nothing-printed mark, closes
  // the tables and returns false with the caller's message as the notice,
  // which the calling form shows.
  TChequeSheetStart QuickRep1BeforePrint();
  bool NothingPrinted() const { return nothingPrinted_; }
  TReport& Report() { return report_; }
  // After printing or preview: closes the tables and cancels the scratch row.
  void QuickRep1AfterPrint();

 private:
  void BuildBands();
  void ApplyPlan(const TChequeSheetPlan& plan);
  void Create_layout_items(const TLayout& layout, const TChequeSheetPlan& plan);
  void ShowAsMoney(TReportField* field);
  void SelectSheetCurrency();
  int LinesOfSheet();
  void ChequeBandBeforePrint(TReportBand& band, bool& print);
  void StubBeforePrint(int stub, TReportBand& band);
  void StubAfterPrint(int stub, TReportBand& band);

  Database& company_;
  TChequeSheetRun run_;
  QString totalMask_;
  bool nothingPrinted_ = false;

  Table cheques_, lines_, ctrl_, virmem_;
  TTableDataSource chequeSource_, lineSource_;
  TRecordDataSource ctrlSource_, virmemSource_;

  TReport report_;
  TReportBand* chequeBand_ = nullptr;
  TReportBand* stub1Band_ = nullptr;
  TReportBand* childBand1_ = nullptr;
  TReportBand* stub2Band_ = nullptr;
  TReportBand* childBand2_ = nullptr;

  // Per stub (0, 1): its height in pixels, the counter of rows printed, the
  // line being printed; and the number of lines of the sheet.
  std::array<int, 2> stubHeight_{}, counter_{}, line_{};
  int sheetLines_ = 0;
};
