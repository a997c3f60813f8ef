#pragma once
// Layout-driven documents (cheques, statements, purchase orders): a report
// built at print time from a company's layout tables. The page comes from
// the layout's page row; each item row becomes one printed item, either a
// data field chosen by the field code in its first two characters or a
// fixed text. Each document gives its own tables, code lists, data sources,
// the bands its band letters stand for, and a hook for what it adds to an
// item.
//
// Three tables make a layout, named by the document:
// - items (`<prefix>_index` autoincrement key, `<prefix>_field` text 30,
//   `<prefix>_band` text 10: its first character is the band letter,
//   `<prefix>_line` top and `<prefix>_pos` left, in inches);
// - page (`<prefix>1_page_len`, `<prefix>1_page_width`, `<prefix>1_header_len`,
//   `<prefix>1_detail_len`, `<prefix>1_footer_len`, inches; the first row);
// - fonts (`Index` = the item's index, `Fontname` (not applied: every item
//   keeps the report's family), `Size` in points, `Style` 1 bold, 2
//   underlined, `Width` in 1/96 inch, 0 for the width of the content).

#include <QChar>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "runtime/db/table_def.h"

class Database;
class TReport;
class TReportBand;
class TReportDataSource;
class TReportImage;
class TReportText;

struct TLayoutTables {
  QString Items;   // "apchqfrm"
  QString Page;    // "apchqfrm1"
  QString Fonts;   // "apchqfrm2"
  QString Prefix;  // "Apchqfrm": the items' fields; the page's are Prefix + "1"
};

// The tables `items`, `items` + "1" and `items` + "2" with fields named
// from `prefix`.
TLayoutTables LayoutTablesNamed(const QString& items, const QString& prefix);

TTableDef LayoutItemsTableDef(const TLayoutTables& tables);
TTableDef LayoutPageTableDef(const TLayoutTables& tables);
TTableDef LayoutFontsTableDef(const TLayoutTables& tables);

// Inches.
struct TLayoutPage {
  double Length = 0, Width = 0;
  double HeaderLen = 0, DetailLen = 0, FooterLen = 0;
};

struct TLayoutFont {
  int Size = 0;   // points
  int Style = 0;  // 1 bold, 2 underlined, other values regular
  int Width = 0;  // 1/96 inch; 0: the width of the content
};

struct TLayoutRow {
  int Index = 0;
  QString Field;  // a field code in the first two characters, or a text
  QString Band;   // the first character is the band letter
  double Line = 0, Pos = 0;  // top and left, inches
  std::optional<TLayoutFont> Font;  // none: the report's size, regular, automatic width
};

struct TLayout {
  std::optional<TLayoutPage> Page;  // none when the page table has no row
  std::vector<TLayoutRow> Rows;     // in table order
};

// Reads a layout: the first page row, and every item row in table order
// joined to its font row.
TLayout ReadLayout(Database& db, const TLayoutTables& tables);

// Writes a layout into a company folder, its tables created when missing:
// the page row, then each row (its index given by the table) with its font
// row when it has one. The companies' layouts are written outside this
// system; this serves sample data and tests.
void WriteLayout(Database& db, const TLayoutTables& tables, const TLayoutPage& page,
                 const std::vector<TLayoutRow>& rows);

// The code in the first two characters of a field text (blanks trimmed);
// 0 when they are not a number.
int LayoutFieldCode(const QString& fieldText);
// The entry of the field-name list, or of the source list, at that code
// (counted from 1, blanks trimmed); empty when the code is not a number or
// the list has no such entry.
QString Get_layout_field_name(const QStringList& fieldNames, const QString& fieldText);
QString Get_layout_table_name(const QStringList& sourceNames, const QString& fieldText);

// The report's paper from the layout: width by length, landscape when wider
// than 8.5 inches, all margins 0. False, and nothing changed, when a size is
// not positive.
bool SetLayoutPage(TReport& report, const TLayoutPage& page);

// What the builder made of one row, for the document's hook.
struct TLayoutItem {
  TReportText* Item = nullptr;  // a TReportField (data) or a TReportLabel (text)
  const TLayoutRow* Row = nullptr;
  int Code = 0;       // LayoutFieldCode of the row
  QString FieldName;  // empty for a text item
};

// Builds the items of a layout into a report's bands.
class TLayoutBuilder {
 public:
  // The two code lists (field names, source names).
  QStringList FieldNames;
  QStringList SourceNames;

  // A data source by the name the source list gives (ignoring case).
  void AddSource(const QString& name, TReportDataSource* source);
  // The band that rows of band letter `letter` go to (letters are exact).
  void MapBand(QChar letter, TReportBand* band);
  // A band that prints once per data row: its items print at top 0.
  void SetRowBand(TReportBand* band);
  // Called for every item made, for what the document adds.
  std::function<void(const TLayoutItem&)> OnItem;
  // The company logo: with a list file set, a row whose field is exactly
  // "~" is a picture placed at the row's top and left, in `band` (null: the
  // band of the row's letter), instead of a text. The picture file is the
  // first comma-separated item of the list file's first line (relative to
  // the list file's folder unless absolute; a drive letter and backslashes
  // are read as elsewhere in the data folders); it is read only as an image
  // and sizes the item. No list file, no such line, or a file that is not
  // an image: the row makes nothing.
  void SetLogo(const QString& listFile, TReportBand* band = nullptr);

  // The picture file named by a logo list file; empty when it names none.
  static QString LogoPictureFile(const QString& listFile);
  // What a logo lacks: the list file when it cannot be read or names no
  // picture, else the picture file when it is not a readable image; empty
  // when the picture loads.
  static QString MissingLogoFile(const QString& listFile);

  // Data items of the named fields (case ignored) that Build makes in
  // `band` print only while `shown` returns true. It is asked each time the
  // band prints (once per row in a row band, once per page in a page band),
  // after the band's own OnBeforePrint as set when Build runs.
  void ShowFieldsWhen(TReportBand* band, const QStringList& fieldNames, std::function<bool()> shown);

  // The item of `row` in `band`: a data field when the code names a field
  // (on the source that the source list names; without data when that name
  // is not one of the sources), else a label with the stored text. Left and
  // top from the row (top 0 in a row band), size, style and width from its
  // font row.
  TReportText* Create_layout_field(TReportBand* band, const TLayoutRow& row);
  // Every row into the band of its letter; rows of another letter make
  // nothing. The number of items made. The conditions of ShowFieldsWhen are
  // then hooked on their bands.
  int Build(const std::vector<TLayoutRow>& rows);
  // The logo of a "~" row in `band`; null when there is no picture to show.
  TReportImage* CreateLogo(TReportBand* band, const TLayoutRow& row);

 private:
  QString logoList_;
  TReportBand* logoBand_ = nullptr;
  bool logo_ = false;
  QHash<QString, TReportDataSource*> sources_;  // by lower-case name
  QHash<QChar, TReportBand*> bands_;
  QSet<const TReportBand*> rowBands_;
  struct TFieldCondition {
    TReportBand* Band = nullptr;
    QSet<QString> Fields;  // lower case
    std::function<bool()> Shown;
    std::vector<TReportText*> Items;
  };
  std::vector<TFieldCondition> conditions_;
  void HookConditions();
};
