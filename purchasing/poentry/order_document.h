#pragma once
// The purchase order document: one saved order (`Cfhdr_doc` "2") built as a
// report from the company's order layout (runtime/report/layout_document.h)
// every time it prints, on the paper layout (`Cf1frm`, `Cf1frm1`,
// `Cf1frm2`) or the e-mail one (`ECf1frm`...). No window: the module gives
// the code lists and prints or exports the report.
//
// Bands by the row's letter: "H", "h", "E", "e" the page header; "D", "d"
// one print per order line; "F", "f", "B", "b" the page footer. A "~" row is
// the logo of `cffrmI.dat` in the company folder, in the page header.
//
// Sources the source list names: "Cfhdr" the order header, "Cfdet" its
// lines (with "Cfdet_desc_lang", the description in the supplier's
// language, and "Ivprod_um", the product's unit), "Sup" the supplier,
// "Comp" the company, "Cffrm1" the layout's page row (its ten texts),
// "virmem" the page number ("Curr_1"), "Shipto" the ship-to client's fax
// ("Cli_fax").

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

#include "purchasing/common/order_layout.h"
#include "runtime/db/table.h"
#include "runtime/db/table_def.h"
#include "runtime/report/layout_document.h"
#include "runtime/report/report.h"
#include "runtime/report/report_data.h"
#include "runtime/report/report_table_source.h"

class Database;

// The code lists as designed (numbers 1 to 53), which the module's language
// table may replace.
QStringList OrderLayoutFieldNames();
QStringList OrderLayoutSourceNames();

// An order goes by e-mail (and then prints one paper copy) when the mail
// settings are complete and the supplier takes orders by e-mail at an
// address.
bool OrderGoesByMail(bool mailSettingsComplete, bool supplierTakesMail, const QString& supplierAddress);

struct TOrderDocumentRun {
  QString Number;            // the order's number (document "2")
  bool Mail = false;         // the e-mail layout
  int CompanyCode = 0;       // its `comp` row
  QString CompanyFolder;     // where `cffrmI.dat` lies
  QStringList FieldNames = OrderLayoutFieldNames();
  QStringList SourceNames = OrderLayoutSourceNames();
};

// Why a document was not built; `What` names the table or file missing.
struct TOrderDocumentStart {
  enum TProblem { None, NoOrder, NoLayout, NoLogo };
  TProblem Problem = None;
  QString What;
  explicit operator bool() const { return Problem == None; }
};

// The report of one order. `company` holds the order, its lines, `sup`,
// `cli`, `ivprod` and the layout tables; `root` holds `comp`. It only reads:
// no record is locked.
class TOrderDocument {
 public:
  // Report units: the height of one order line.
  static constexpr double kRowHeight = 18;

  TOrderDocument(Database& company, Database& root, TOrderDocumentRun run);
  ~TOrderDocument();
  TOrderDocument(const TOrderDocument&) = delete;
  TOrderDocument& operator=(const TOrderDocument&) = delete;

  // Reads the order and builds the report from the layout; nothing is built
  // when the order, a layout table, its page, the logo's list file or
  // picture is missing.
  TOrderDocumentStart Build();
  TReport& Report() { return report_; }
  // The supplier of the order built (for the mail step).
  Table& Supplier() { return sup_; }

 private:
  class TPageSource;
  bool ReadOrder();
  void ReadProducts();
  void BuildBands(const TLayoutPage& page);
  void BuildItems(const TLayout& layout);
  // The product of the current line: (its second description, its unit),
  // null when there is none.
  const std::pair<QString, QString>* ProductOfLine();
  QVariant LineDescription();
  QString Field(int code) const;  // the field list's entry of a number

  Database& company_;
  Database& root_;
  TOrderDocumentRun run_;
  Table header_, lines_, sup_, comp_, page_;
  TRecordDataSource headerSource_, supSource_, compSource_, pageRowSource_;
  TTableDataSource lineSource_;
  TMemoryDataSource shipTo_;
  std::unique_ptr<TPageSource> pageNumber_;
  QHash<QString, std::pair<QString, QString>> products_;  // "line\titem" -> (desc 2, unit)
  QString supLanguage_;
  int lineCount_ = 0, printed_ = 0;
  TReport report_;
  TReportBand* pageHeader_ = nullptr;
  TReportBand* detail_ = nullptr;
  TReportBand* pageFooter_ = nullptr;
};
