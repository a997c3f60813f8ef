#pragma once
// What the label modules and the list of clients share when they select
// suppliers or clients: the territory pattern; and the label engine of both
// ledgers.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/db/table_def.h"
#include "runtime/report/layout_document.h"
#include "runtime/settings/currency.h"

class Database;
class Table;
class TReport;
class TReportBand;
class TReportDataSource;
class TRetryWait;

// Whether `territory` fits `pattern`. Positions 1 to 3 of the pattern are
// tested, case-sensitively; a blank or "?" there matches any character, and
// characters after the third are ignored. A position past the end of a text
// counts as the end of that text, so a pattern shorter than three
// characters requires the territory to end where the pattern does: "A"
// keeps only "A", "A?" keeps "A" and any two characters starting with "A",
// "A??" any territory starting with "A". An empty pattern keeps every
// territory.
bool TerritoryPattern(const QString& pattern, const QString& territory);

// The same rule as conditions on the text field `field` of a statement,
// each with its values bound as "?" (appended to `conditions` and
// `params`), so that a selection can leave the rows the pattern refuses
// to the database: a character of the pattern is a compared character of
// the field (substr), and the pattern's end a bound on its length. An empty
// pattern adds none.
void AppendTerritoryConditions(const QString& pattern, const QString& field, QStringList& conditions,
                               QVariantList& params);

// ---- The label engine
//
// Mailing labels of a party file (suppliers, clients): which field prints
// on which line of a label, the labels across, the lines per label and the
// gap between columns, kept between runs in a layout table of one row per
// code; a selection read by one statement; the labels laid out by the
// report layer's layout builder. Each ledger gives its profile; no windows.

// The layout codes that are not fields: the gap between columns (1/100
// inch), the labels across and the lines per label.
inline constexpr int kLabelGapCode = 96;
inline constexpr int kLabelAcrossCode = 98;
inline constexpr int kLabelLinesCode = 99;

// One printable field: its layout code, the form's box that holds its line
// and the party file's field it prints.
struct TLabelField {
  int Code = 0;
  QString Box;
  QString Field;
};

struct TLabelProfile {
  QString ModuleCode;  // the plug-in and its language table
  QString Caption;
  int HelpContext = 0;
  // The layout table (fields Prefix_field, Prefix_line, Prefix_pos) and
  // whether it is at the data root, shared by every company, rather than in
  // the company folder.
  QString LayoutTable;
  QString LayoutPrefix;
  bool LayoutAtDataRoot = false;
  // A layout table held exclusively by another station when the layout is
  // saved: the module closes without saving, saying so (the error form)
  // unless this is set.
  bool QuietWhenLayoutHeld = false;
  // The fields' codes, in the form's order.
  std::vector<TLabelField> Fields;
  // The codes of the sheet's settings, saved after the fields in this
  // order: by default the labels across, the lines per label and the gap.
  QList<int> SheetCodes{kLabelAcrossCode, kLabelLinesCode, kLabelGapCode};
  // The party file: its code (the primary key), representative (empty: the
  // ledger has no representative range or order), territory and balance.
  QString PartyTable;
  QString CodeField;
  QString RepresentativeField;
  QString TerritoryField;
  QString BalanceField;
  // The form's selection boxes.
  QString FromCodeBox, ToCodeBox, FromRepresentativeBox, ToRepresentativeBox;
};

TTableDef LabelLayoutTableDef(const QString& table, const QString& prefix);

// The form's boxes by layout code, as typed.
using TLabelBoxes = QHash<int, QString>;

// A box as a number: the trimmed text as an integer, 0 when blank or not a
// number.
int LabelBoxNumber(const QString& text);

// The codes of a layout in the order they are saved: the fields' codes in
// ascending order, then the profile's SheetCodes.
QList<int> LabelLayoutCodes(const TLabelProfile& profile);

// The boxes of the saved layout: each row's line as decimal text in the box
// of its code; codes the profile does not know are ignored, and of two rows
// of one code the one written later wins.
TLabelBoxes ReadLabelLayout(Database& db, const TLabelProfile& profile);

// Replaces the saved layout by `boxes` (one row per code, LabelLayoutCodes,
// each LabelBoxNumber of its box) in one atomic write: a failure keeps the
// previous layout whole. Two stations saving at once take turns (the
// second waits through `wait`), so the later layout stays whole. Raises
// kDbTableLocked when another station holds the table exclusively, before
// anything is written. `afterRow`, when given, runs after each row written.
void WriteLabelLayout(Database& db, const TLabelProfile& profile, const TLabelBoxes& boxes, TRetryWait& wait,
                      const std::function<void(int code)>& afterRow = {});

// A run's label sheet, in inches.
struct TLabelGeometry {
  double BandHeight = 0;  // lines / 6
  int Across = 1;
  double Gap = 0;  // the gap box / 100; 0 when it is not a number
};

// The geometry of the boxes, or the code of the first box refused (lines
// per label, then labels across): not a whole number above 0.
struct TLabelGeometryCheck {
  std::optional<TLabelGeometry> Geometry;
  int RefusedCode = 0;
};
TLabelGeometryCheck CheckLabelGeometry(const TLabelBoxes& boxes);

// One layout row per field whose box holds a number other than 0: the
// field's code, band "D", top n/6 inch and left 0.1 inch. Every other
// field is left out of the run.
std::vector<TLayoutRow> LabelLayoutRows(const TLabelProfile& profile, const TLabelBoxes& boxes);

struct TLabelSelection {
  QString FromCode, ToCode;  // empty: open
  QString FromRepresentative, ToRepresentative;
  QString Territory;  // TerritoryPattern
  QString Minimum;    // as typed: LabelMinimum
  bool ByRepresentative = false;
};

// The minimum balance typed: the trimmed text as an exact amount (the
// point or the regional decimal separator); none when blank or when it does
// not convert.
std::optional<Currency> LabelMinimum(const QString& text);

// Sets `parties`, a closed cursor on the party file, to the selected
// parties in the run's order and opens it: the ranges (byte order, an empty
// bound open), the territory pattern and the minimum balance are bound
// conditions of the one statement that reads it; the order is the code, or
// the representative with ties by code.
void SelectLabelParties(Table& parties, const TLabelProfile& profile, const TLabelSelection& selection);

// The labels of one run: letter, portrait, one detail band of the label's
// height in the page's columns (filled across, then down), a field per
// layout row named after the field it prints. Built afresh for each run,
// so nothing of a run carries to the next.
class TLabelReport {
 public:
  TLabelReport(Database& parties, const TLabelProfile& profile, const TLabelBoxes& boxes,
               const TLabelGeometry& geometry, const TLabelSelection& selection);
  ~TLabelReport();
  TLabelReport(const TLabelReport&) = delete;
  TLabelReport& operator=(const TLabelReport&) = delete;

  TReport& Report() { return *report_; }
  TReportBand* Detail() const { return detail_; }

 private:
  std::unique_ptr<Table> parties_;
  std::unique_ptr<TReportDataSource> rows_;
  std::unique_ptr<TReport> report_;
  TReportBand* detail_ = nullptr;
};
