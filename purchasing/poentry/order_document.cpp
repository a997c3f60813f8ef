/*
 * Builds a printable purchase order from a layout stored in the company's tables. TOrderDocument
 * reads the order header, its supplier, the company, the order's lines and the products they name.
 * It then turns each layout row into a report item that reads from the data source named for its
 * field code. Build is the entry point: it checks that the layout tables exist, reads the order,
 * applies the page layout, checks the logo list, builds the bands and items, and selects the
 * supplier's currency. Each failure returns a start code with the missing table, order number or
 * file.
 */
#include "purchasing/poentry/order_document.h"

#include "purchasing/common/purchasing_tables.h"
#include "runtime/db/database.h"
#include "runtime/db/query.h"
#include "runtime/report/report_items.h"
#include "runtime/report/report_page.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/regional.h"

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

// The number of field codes, counted from 1. It equals the 32 fixed names, the 10 texts and the 11
// further names in OrderLayoutFieldNames.
constexpr int kCodes = 53;
constexpr int kTexts = 10;  // the layout's texts
const QString kMoneyMask = QStringLiteral("$###,###,##0.00");

// The codes are the totals (13, 43), quantity (25), price (26), discount (48) and anticipated
// delivery date (52). Only 13 and 43 also get the money mask.
bool RightAligned(int code) {
  return code == 13 || code == 25 || code == 26 || code == 43 || code == 48 || code == 52;
}
bool Money(int code) { return code == 13 || code == 43; }

// Numbers hidden on a text line (a line without price and quantity), and
// the total that the paper layout prints at the end of the order only.
constexpr int kTextLineHidden[] = {25, 26, 43, 44, 52, 48};
constexpr int kOrderTotal = 13;

// Line codes of lines that are no stocked product.
bool NonStockLine(const QString& lineCode) {
  // The code is trimmed and compared case-insensitively, so " n" counts as a non-stock line.
  const QString c = lineCode.trimmed();
  return c.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0 ||
         c.compare(QLatin1String("R"), Qt::CaseInsensitive) == 0;
}

// The tab keeps line "AB" with item "C" apart from line "A" with item "BC".
QString ProductKey(const QString& line, const QString& item) { return line + QLatin1Char('\t') + item; }

}  // namespace

// The page number, counted by the report itself.
class TOrderDocument::TPageSource : public TReportDataSource {
 public:
  // The source is never at its end, so it can feed a band on every page. It answers only Curr_1
  // (code 45), and only while the report runs; any other name gives an empty value.
  explicit TPageSource(const TReport& report) : report_(report) {}
  void First() override {}
  void Next() override {}
  bool Eof() const override { return false; }
  QVariant Value(const QString& field) const override {
    return field.compare(QLatin1String("Curr_1"), Qt::CaseInsensitive) == 0 && report_.Running()
               ? QVariant(report_.PageNumber())
               : QVariant();
  }

 private:
  const TReport& report_;
};

// A name's code is its position plus one. Inserting or reordering names shifts every later code,
// and RightAligned, Money, kTextLineHidden, kOrderTotal and OrderLayoutSourceNames all use fixed
// codes.
QStringList OrderLayoutFieldNames() {
  QStringList names;
  for (const char* f :
       {"Cfhdr_order_number", "Cfhdr_date", "Cfhdr_date_req", "Cfhdr_date_prom", "Cfhdr_shp_nom", "Cfhdr_shp_adr1",
        "Cfhdr_shp_adr2", "Cfhdr_shp_city", "Cfhdr_shp_prov", "Cfhdr_shp_cp", "Cfhdr_shp_tel", "Cfhdr_ship_via",
        "Cfhdr_total", "Cfhdr_supplier", "Sup_name", "Sup_adr1", "Sup_adr2", "Sup_city", "Sup_prov", "Sup_postal_code",
        "Sup_tel", "Cfdet_line_code", "Cfdet_item_code", "Cfdet_desc_lang", "Cfdet_qty_order", "Cfdet_price",
        "Comp_Name", "Comp_Adr1", "Comp_Adr2", "Comp_City", "Comp_Prov", "Comp_Postal_Code"})
    names << S(f);
  for (int i = 1; i <= kTexts; ++i) names << QStringLiteral("Cffrm1_text%1").arg(i);
  for (const char* f : {"Cfdet_total", "Ivprod_um", "Curr_1", "Sup_country", "Cfhdr_shp_country", "Cfdet_discount",
                        "Cli_fax", "Sup_fax", "Cfdet_bin_loc", "Cfdet_ant_del_date", "Cfhdr_memo"})
    names << S(f);
  return names;
}

// Any code not named here reads Cfhdr: 1 to 14, 47 and 53. Code 44 (Ivprod_um) goes to Cfdet
// because the line source computes it.
QStringList OrderLayoutSourceNames() {
  QStringList sources;
  for (int code = 1; code <= kCodes; ++code) {
    const char* source = "Cfhdr";
    if ((code >= 15 && code <= 21) || code == 46 || code == 50) source = "Sup";
    else if ((code >= 22 && code <= 26) || code == 43 || code == 44 || code == 48 || code == 51 || code == 52)
      source = "Cfdet";
    else if (code >= 27 && code <= 32) source = "Comp";
    else if (code >= 33 && code <= 42) source = "Cffrm1";
    else if (code == 45) source = "virmem";
    else if (code == 49) source = "Shipto";
    sources << S(source);
  }
  return sources;
}

// An address of only spaces counts as no address.
bool OrderGoesByMail(bool mailSettingsComplete, bool supplierTakesMail, const QString& supplierAddress) {
  return mailSettingsComplete && supplierTakesMail && !supplierAddress.trimmed().isEmpty();
}

TOrderDocument::TOrderDocument(Database& company, Database& root, TOrderDocumentRun run)
    : company_(company),
      root_(root),
      run_(std::move(run)),
      header_(company, S("cfhdr")),
      lines_(company, S("cfdet")),
      sup_(company, S("sup")),
      comp_(root, S("comp")),
      page_(company, (run_.Mail ? OrderMailLayoutTables() : OrderLayoutTables()).Page),
      headerSource_(header_),
      supSource_(sup_),
      compSource_(comp_),
      pageRowSource_(page_),
      lineSource_(lines_),
      pageNumber_(std::make_unique<TPageSource>(report_)) {
  report_.SetTitle(QStringLiteral("Purchase order %1").arg(run_.Number));
  for (Table* t : {&header_, &lines_, &sup_, &comp_, &page_}) t->SetReadOnly(true);
  // Both computed fields read whatever line lines_ is on when the item prints.
  lineSource_.AddCalculatedField(S("Cfdet_desc_lang"), [this] { return LineDescription(); });
  lineSource_.AddCalculatedField(S("Ivprod_um"), [this]() -> QVariant {
    const auto* product = ProductOfLine();
    return product ? product->second : QString();
  });
}

TOrderDocument::~TOrderDocument() = default;

// Codes are 1-based into run_.FieldNames. Out-of-range codes give an empty string.
QString TOrderDocument::Field(int code) const { return code >= 1 && code <= run_.FieldNames.size() ? run_.FieldNames[code - 1].trimmed() : QString(); }

// If no header matches, it returns false before any other table is opened. A missing supplier
// leaves supLanguage_ empty, so lines keep their own descriptions.
bool TOrderDocument::ReadOrder() {
  const QString doc = S(kPurchaseOrderDoc);
  header_.Open();
  header_.SetFilter(S("Cfhdr_doc = ? AND Cfhdr_order_number = ?"), {doc, run_.Number});
  header_.First();
  if (header_.Eof()) return false;
  const QString supplier = header_.FieldByName(S("Cfhdr_supplier")).AsString();
  sup_.Open();
  sup_.SetFilter(S("Sup_code = ?"), {supplier});
  sup_.First();
  supLanguage_ = sup_.Eof() ? QString() : sup_.FieldByName(S("Sup_language")).AsString().trimmed();
  comp_.Open();
  comp_.SetFilter(S("Comp_Code = ?"), {run_.CompanyCode});
  comp_.First();

  lines_.Open();
  lines_.SetIndexName(S("ByOrder"));
  // The range bounds both ends with the same document type and number, so the ByOrder index gives
  // exactly this order's lines. lineCount_ feeds the rule for showing the total.
  lines_.SetRange({doc, run_.Number}, {doc, run_.Number});
  lineCount_ = lines_.RecordCount();

  // The ship-to client's fax, on a cursor of the document's own; none for
  // the company's code or a client that is gone.
  QString fax;
  Table cli(company_, S("cli"));
  cli.SetReadOnly(true);
  cli.Open();
  const QString shipTo = header_.FieldByName(S("Cfhdr_shp_to")).AsString();
  if (!shipTo.isEmpty() && cli.FindKey({shipTo})) fax = cli.FieldByName(S("Cli_fax")).AsString();
  // A one-row, one-field table, so the Shipto source always has a row, even when the fax is empty.
  shipTo_.SetFields({S("Cli_fax")});
  shipTo_.AppendRow({fax});
  shipTo_.First();
  ReadProducts();
  return true;
}

// The products of the order's lines, read by one query.
void TOrderDocument::ReadProducts() {
  // Clearing drops the products of an earlier read. EXISTS limits the query to products named on
  // this order's lines, which avoids a lookup per line.
  products_.clear();
  Query q(company_, S("SELECT p.ivprod_line_code AS l, p.ivprod_item_code AS i, p.ivprod_desc_2 AS d, p.ivprod_um AS u "
                      "FROM ivprod p WHERE EXISTS (SELECT 1 FROM cfdet c WHERE c.cfdet_doc = :doc AND "
                      "c.cfdet_order_number = :n AND c.cfdet_line_code = p.ivprod_line_code AND "
                      "c.cfdet_item_code = p.ivprod_item_code)"));
  q.SetParam(S("doc"), S(kPurchaseOrderDoc));
  q.SetParam(S("n"), run_.Number);
  q.Open();
  for (q.First(); !q.Eof(); q.Next())
    products_.insert(ProductKey(q.AsString(S("l")), q.AsString(S("i"))), {q.AsString(S("d")), q.AsString(S("u"))});
}

// The pointer points into products_ and stays valid until products_ changes. The first member is
// the second description and the second is the unit.
const std::pair<QString, QString>* TOrderDocument::ProductOfLine() {
  if (lines_.Eof()) return nullptr;
  const auto it = products_.constFind(ProductKey(lines_.FieldByName(S("Cfdet_line_code")).AsString(),
                                                 lines_.FieldByName(S("Cfdet_item_code")).AsString()));
  return it == products_.constEnd() ? nullptr : &it.value();
}

// The supplier's second language (neither empty, "0" nor "1") gives a
// stocked product's second description; any other line keeps its own text.
QVariant TOrderDocument::LineDescription() {
  if (lines_.Eof()) return {};
  Table& l = lines_;
  const QString own = l.FieldByName(S("Cfdet_desc")).AsString();
  const QString lineCode = l.FieldByName(S("Cfdet_line_code")).AsString().trimmed();
  const QString itemCode = l.FieldByName(S("Cfdet_item_code")).AsString().trimmed();
  // For example, a language of "2" selects the product's second description, while "", "0" or "1"
  // keep the line's text.
  const bool second = !supLanguage_.isEmpty() && supLanguage_ != QLatin1String("0") && supLanguage_ != QLatin1String("1");
  // Lines with a blank code, N and R lines, and lines whose product is not found keep their own
  // text.
  if (!second || lineCode.isEmpty() || itemCode.isEmpty() || NonStockLine(lineCode)) return own;
  const auto* product = ProductOfLine();
  return product ? product->first : own;
}

void TOrderDocument::BuildBands(const TLayoutPage& page) {
  report_.SetDataSource(&lineSource_);
  // Header and footer heights come from the layout page, in inches; each detail row has the fixed
  // kRowHeight.
  pageHeader_ = report_.AddBand(TBandType::PageHeader, S("PageHeader"), Inches(page.HeaderLen));
  detail_ = report_.AddBand(TBandType::Detail, S("Detail"), kRowHeight);
  pageFooter_ = report_.AddBand(TBandType::PageFooter, S("PageFooter"), Inches(page.FooterLen));
  // Each layout run (each copy) counts its own lines.
  pageHeader_->OnBeforePrint = [this](TReportBand&, bool&) {
    // This resets at page 1, so each copy counts from zero.
    if (report_.PageNumber() == 1) printed_ = 0;
  };
  detail_->OnAfterPrint = [this](TReportBand&) { ++printed_; };
}

void TOrderDocument::BuildItems(const TLayout& layout) {
  TLayoutBuilder builder;
  builder.FieldNames = run_.FieldNames;
  builder.SourceNames = run_.SourceNames;
  builder.AddSource(S("Cfhdr"), &headerSource_);
  builder.AddSource(S("Cfdet"), &lineSource_);
  builder.AddSource(S("Sup"), &supSource_);
  builder.AddSource(S("Comp"), &compSource_);
  builder.AddSource(S("Cffrm1"), &pageRowSource_);
  builder.AddSource(S("virmem"), pageNumber_.get());
  builder.AddSource(S("Shipto"), &shipTo_);
  // Both letter cases map to a band: E goes to the header and B to the footer.
  for (QChar letter : {u'H', u'h', u'E', u'e'}) builder.MapBand(letter, pageHeader_);
  for (QChar letter : {u'D', u'd'}) builder.MapBand(letter, detail_);
  for (QChar letter : {u'F', u'f', u'B', u'b'}) builder.MapBand(letter, pageFooter_);
  builder.SetRowBand(detail_);
  builder.SetLogo(OrderLogoListFile(run_.CompanyFolder), pageHeader_);
  // Items without a field name are left as the layout made them.
  builder.OnItem = [](const TLayoutItem& made) {
    if (made.FieldName.isEmpty()) return;
    if (RightAligned(made.Code)) made.Item->SetAlignment(Qt::AlignRight);
    if (Money(made.Code)) made.Item->SetDesignMask(kMoneyMask);
  };
  QStringList hidden;
  for (int code : kTextLineHidden) hidden << Field(code);
  // A line whose price and ordered quantity are both zero is a text line, so its numbers are
  // hidden.
  builder.ShowFieldsWhen(detail_, hidden, [this] {
    return lines_.FieldByName(S("Cfdet_price")).AsFloat() != 0 || lines_.FieldByName(S("Cfdet_qty_order")).AsFloat() != 0;
  });
  // On paper the total ends the order: it shows on the page of its last line.
  if (!run_.Mail) builder.ShowFieldsWhen(pageFooter_, {Field(kOrderTotal)}, [this] { return printed_ >= lineCount_; });
  builder.Build(layout.Rows);
}

TOrderDocumentStart TOrderDocument::Build() {
  const TLayoutTables tables = run_.Mail ? OrderMailLayoutTables() : OrderLayoutTables();
  for (const QString& name : {tables.Items, tables.Page, tables.Fonts})
    if (!company_.TableExists(name)) return {TOrderDocumentStart::NoLayout, name};
  if (!ReadOrder()) return {TOrderDocumentStart::NoOrder, run_.Number};
  const TLayout layout = ReadLayout(company_, tables);
  // A missing or unusable page record returns the page table's name.
  if (!layout.Page || !SetLayoutPage(report_, *layout.Page)) return {TOrderDocumentStart::NoLayout, tables.Page};
  for (const TLayoutRow& row : layout.Rows) {
    if (row.Field != QLatin1String("~")) continue;
    // The logo files are checked only when some row's field is "~", and only once.
    const QString missing = TLayoutBuilder::MissingLogoFile(OrderLogoListFile(run_.CompanyFolder));
    if (!missing.isEmpty()) return {TOrderDocumentStart::NoLogo, missing};
    break;
  }
  // The page table's first row supplies the Cffrm1 texts.
  page_.Open();
  page_.First();
  BuildBands(*layout.Page);
  // Reset before the items are built, so a fresh report counts from zero.
  printed_ = 0;
  BuildItems(layout);
  // Money in the supplier's currency.
  const int currency = sup_.Eof() ? 0 : sup_.FieldByName(S("Sup_currency")).AsInteger();
  if (currency >= 0 && currency < static_cast<int>(CurrencySymbols.size())) SelectCurrency(currency);
  // This runs after BuildItems, once the items with money masks exist.
  SetQRCurrencyMasks(&report_);
  // A default start means the report is ready.
  return {};
}
