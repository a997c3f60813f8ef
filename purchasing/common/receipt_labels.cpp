/*
 * Prints stock receipt labels for purchase orders or for packing slips. BuildReceiptLabels first
 * refills the work table cftmp for a range of header numbers, with one row per line or one row per
 * unit. TReceiptLabelReport then reads cftmp back through TLabelRows, which joins each row to its
 * product in ivprod to get the unit, first price and barcode text. The report places the fields
 * and an optional barcode using a layout that ReceiptLabelLayout derives from the label boxes.
 * ReceiptLabelProfile ties each box code to a layout column and to a field that TLabelRows
 * answers. TReceiptLabelHold keeps cftmp open exclusively for as long as it exists.
 */
#include "purchasing/common/receipt_labels.h"

#include <QList>
#include <algorithm>
#include <optional>
#include <QVariant>

#include "runtime/db/company_schema.h"
#include "runtime/db/database.h"
#include "runtime/db/dialect.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/report/report.h"
#include "runtime/report/report_barcode.h"
#include "runtime/report/report_items.h"
#include "runtime/settings/currency.h"

namespace {

// Registers cflabs and cftmp as company tables under the number 31.
const TCompanyTables kReceiptLabelTables(31, [] { return QList<TTableDef>{CflabsTableDef(), CftmpTableDef()}; });

// Label heights are entered as text lines and converted to inches at six lines per inch.
constexpr double kLinesPerInch = 6;
// Room added under the bars when digits are printed; the same value is used as the barcode's text
// height.
constexpr double kDigitsHeight = 15;
constexpr int kWindow = 500;  // labels read together with their products
// Band letter that the layout rows use for the detail band; MapBand receives only its first
// character.
const QString kBand = QStringLiteral("D");
// Name under which TLabelRows is given to the layout builder; every field is assigned this one
// source.
const QString kSource = QStringLiteral("labels");
const QString kMoneyMask = QStringLiteral("$###,###,##0.00");

// Every table and column name in the generated SQL is quoted through the dialect.
QString Q(const QString& name) { return TSqlDialect::QuoteName(name); }

// An integer, or none.
std::optional<int> Whole(const QString& text) {
  // Empty or non-numeric text, after trimming, gives none, so an unfilled barcode box turns the
  // barcode off instead of reading as 0.
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  if (!ok) return std::nullopt;
  return n;
}

// The rows of `cftmp` in the order of `Cftmp_number` (ties in the order
// built), each with its product's unit, first price and bar code when the
// product is in `ivprod`: one statement per window of labels.
class TLabelRows : public TReportDataSource {
 public:
  // atEnd_ starts true, so Eof holds until First reads the first window.
  explicit TLabelRows(Database& db) : db_(db) {}

  void First() override {
    // Clearing the last (number, line) pair makes the first Read run without its WHERE clause.
    atEnd_ = false;
    lastNumber_.clear();
    lastLine_ = 0;
    Read(true);
  }
  void Next() override {
    if (Eof()) return;
    // Moves within the window first. Past its end, a window shorter than kWindow means no rows are
    // left; otherwise the next window is read. With 1200 rows the windows hold 500, 500 and 200,
    // and the short one ends the scan. With exactly 1000 rows, a third Read returns nothing, and
    // Eof holds because row_ 0 is not below a size of 0.
    if (++row_ < rows_.size()) return;
    if (rows_.size() < kWindow) {
      atEnd_ = true;
      return;
    }
    Read(false);
  }
  bool Eof() const override { return atEnd_ || row_ >= rows_.size(); }
  QVariant Value(const QString& field) const override {
    if (Eof()) return {};
    const TRow& r = rows_[row_];
    // Names are matched in lower case, so the profile's "Cftmp_number" finds its column. For
    // example, line code "ABC" and item "1234" give the product "ABC 1234". um and price1 are null
    // for a product missing from ivprod, and any unknown name gives null.
    const QString f = field.toLower();
    if (f == QLatin1String("cftmp_number")) return r.Number;
    if (f == QLatin1String("product")) return r.LineCode + QLatin1Char(' ') + r.ItemCode;
    if (f == QLatin1String("cftmp_line_code")) return r.LineCode;
    if (f == QLatin1String("cftmp_item_code")) return r.ItemCode;
    if (f == QLatin1String("cftmp_desc")) return r.Description;
    if (f == QLatin1String("cftmp_bin_loc")) return r.Bin;
    if (f == QLatin1String("um")) return r.Found ? QVariant(r.Unit) : QVariant();
    if (f == QLatin1String("price1")) return r.Found ? QVariant::fromValue(r.Price) : QVariant();
    if (f == QLatin1String("upc")) return r.Barcode;
    return {};
  }

 private:
  // Found records whether the product exists, because Unit, Price and Barcode keep their defaults
  // otherwise.
  struct TRow {
    QString Number, LineCode, ItemCode, Description, Bin, Unit, Barcode;
    Currency Price;
    bool Found = false;
  };

  void Read(bool first) {
    // Keyset paging: rows are ordered by (Cftmp_number, Cftmp_line), and each later window starts
    // strictly after the last pair read, so no row is repeated or skipped even when many labels
    // share a number. The join covers both product codes, which are ivprod's primary key, so it
    // matches at most one product and never multiplies labels. found is the product's line code,
    // which is null when no product matches.
    Query q(db_, QStringLiteral("SELECT t.%1, t.%2, t.%3, t.%4, t.%5, t.%6, p.%7 AS found, p.%8 AS um, p.%9 AS price1, "
                                "p.%10 AS upc FROM %11 t LEFT JOIN %12 p ON p.%7 = t.%3 AND p.%13 = t.%4 %14"
                                "ORDER BY t.%1, t.%2 LIMIT %15")
                    .arg(Q(QStringLiteral("Cftmp_number")), Q(QStringLiteral("Cftmp_line")),
                         Q(QStringLiteral("Cftmp_line_code")), Q(QStringLiteral("Cftmp_item_code")),
                         Q(QStringLiteral("Cftmp_desc")), Q(QStringLiteral("Cftmp_bin_loc")),
                         Q(QStringLiteral("Ivprod_line_code")), Q(QStringLiteral("Ivprod_um")),
                         Q(QStringLiteral("Ivprod_price1")), Q(QStringLiteral("Ivprod_upc")), Q(QStringLiteral("cftmp")),
                         Q(QStringLiteral("ivprod")), Q(QStringLiteral("Ivprod_item_code")),
                         first ? QString() : QStringLiteral("WHERE (t.%1, t.%2) > (:number, :line) ")
                                                 .arg(Q(QStringLiteral("Cftmp_number")), Q(QStringLiteral("Cftmp_line"))))
                    .arg(kWindow));
    // Only later windows contain the :number and :line placeholders, so the pair is bound only for
    // them.
    if (!first) {
      q.SetParam(QStringLiteral("number"), lastNumber_);
      q.SetParam(QStringLiteral("line"), lastLine_);
    }
    q.Open();
    // Each Read replaces the window instead of adding to it, so at most kWindow rows are held.
    rows_.clear();
    row_ = 0;
    for (; !q.Eof(); q.Next()) {
      TRow r;
      r.Number = q.AsString(QStringLiteral("cftmp_number"));
      r.LineCode = q.AsString(QStringLiteral("cftmp_line_code"));
      r.ItemCode = q.AsString(QStringLiteral("cftmp_item_code"));
      r.Description = q.AsString(QStringLiteral("cftmp_desc"));
      r.Bin = q.AsString(QStringLiteral("cftmp_bin_loc"));
      r.Found = !q.IsNull(QStringLiteral("found"));
      if (r.Found) {
        r.Unit = q.AsString(QStringLiteral("um"));
        r.Price = Currency::FromDouble(q.AsFloat(QStringLiteral("price1")));
        r.Barcode = Barcode(q.AsString(QStringLiteral("upc")));
      }
      // Updated for every row, so after the loop the pair is the last one in the window, where the
      // next Read resumes.
      lastNumber_ = r.Number;
      lastLine_ = q.AsInteger(QStringLiteral("cftmp_line"));
      rows_.push_back(std::move(r));
    }
  }

  // Consecutive labels mostly share a product: its code is checked once.
  QString Barcode(const QString& upc) {
    // Caches only the most recent code, so products that alternate are converted each time.
    if (upc != lastUpc_) {
      lastUpc_ = upc;
      lastBarcode_ = ReceiptLabelBarcodeText(upc);
    }
    return lastBarcode_;
  }

  Database& db_;
  std::vector<TRow> rows_;
  size_t row_ = 0;
  bool atEnd_ = true;
  QString lastNumber_;
  qint64 lastLine_ = 0;
  QString lastUpc_, lastBarcode_;
};

}  // namespace

// The table and prefix must match LayoutTable and LayoutPrefix in ReceiptLabelProfile.
TTableDef CflabsTableDef() { return LabelLayoutTableDef(QStringLiteral("Cflabs"), QStringLiteral("Cflabs")); }

TTableDef CftmpTableDef() {
  using T = TFieldType;
  auto f = [](const char* name, TFieldType type, int size = 0) {
    return TFieldDef{QString::fromLatin1(name), type, size};
  };
  // Mirrors cfdet's columns from the order number to the bin location, without Cfdet_doc and
  // Cfdet_ant_del_date. The autoincrement Cftmp_line is the key and breaks ties between labels
  // that share a number.
  return TTableDef{QStringLiteral("cftmp"),
                   {f("Cftmp_number", T::Text, 10), f("Cftmp_line", T::Autoinc), f("Cftmp_line_code", T::Text, 3),
                    f("Cftmp_item_code", T::Text, 20), f("Cftmp_desc", T::Text, 60), f("Cftmp_qty_order", T::Number),
                    f("Cftmp_qty_received", T::Number), f("Cftmp_price", T::Number), f("Cftmp_discount", T::Number),
                    f("Cftmp_total", T::Money), f("Cftmp_bin_loc", T::Text, 6)},
                   {QStringLiteral("Cftmp_line")},
                   {{QStringLiteral("ByNumber"), {QStringLiteral("Cftmp_number")}, 0}}};
}

const TLabelProfile& ReceiptLabelProfile() {
  // Built once, on the first call. The third value of each Fields entry must be a name that
  // TLabelRows::Value answers. SheetCodes lists the boxes that apply to the whole sheet rather
  // than to one field.
  static const TLabelProfile profile{
      .ModuleCode = QStringLiteral("rcvlabels"),
      .Caption = QStringLiteral("Stock receipt labels"),
      .HelpContext = 606,
      .LayoutTable = QStringLiteral("Cflabs"),
      .LayoutPrefix = QStringLiteral("Cflabs"),
      .Fields = {{kRcvNumberCode, "Number_line", "Cftmp_number"},
                 {kRcvProductCode, "Product_line", "product"},
                 {kRcvDescriptionCode, "Desc_line", "Cftmp_desc"},
                 {kRcvUnitCode, "Um_line", "um"},
                 {kRcvBinCode, "Bin_line", "Cftmp_bin_loc"},
                 {kRcvPriceCode, "Price_line", "price1"}},
      .SheetCodes = {kRcvGapCode, kRcvBarWidthCode, kRcvBarTopCode, kRcvBarLeftCode, kRcvBarHeightCode, kRcvAcrossCode,
                     kRcvLinesCode},
  };
  return profile;
}

bool ReceiptLabelRangeHolds(const QString& from, const QString& to) {
  // An empty bound leaves the range open. Bounds compare as UTF-8 bytes, not as numbers, so the
  // range from "100" to "99" holds because '1' sorts before '9'.
  if (from.isEmpty() || to.isEmpty()) return true;
  return from.toUtf8() <= to.toUtf8();
}

TReceiptLabelHold::TReceiptLabelHold(Database& company) : table_(std::make_unique<Table>(company, QStringLiteral("cftmp"))) {
  // The exclusive open lasts as long as the hold; the hold owns the Table and releases it when
  // destroyed.
  table_->SetExclusive(true);
  table_->Open();
}

TReceiptLabelHold::~TReceiptLabelHold() = default;

int BuildReceiptLabels(Database& company, const TReceiptLabelRun& run) {
  // Packing slips read cfrhd and cfrdet and count the quantity received; orders read cfhdr and
  // cfdet, joined on both doc and number, and count the quantity ordered.
  const bool slips = run.Kind == TReceiptLabelKind::PackingSlips;
  // The header's number, the join of the lines to it, and the quantity.
  const QString number = Q(slips ? QStringLiteral("Cfrhd_packing_slip") : QStringLiteral("Cfhdr_order_number"));
  const QString header = slips ? QStringLiteral("cfrhd") : QStringLiteral("cfhdr");
  const QString lines = slips ? QStringLiteral("cfrdet") : QStringLiteral("cfdet");
  const QString join = slips ? QStringLiteral("d.%1 = h.%2").arg(Q(QStringLiteral("Cfrdet_paking_slip")), number)
                             : QStringLiteral("d.%1 = h.%2 AND d.%3 = h.%4")
                                   .arg(Q(QStringLiteral("Cfdet_doc")), Q(QStringLiteral("Cfhdr_doc")),
                                        Q(QStringLiteral("Cfdet_order_number")), number);
  const QString quantity = Q(slips ? QStringLiteral("Cfrdet_qty_received") : QStringLiteral("Cfdet_qty_order"));
  const QString prefix = slips ? QStringLiteral("Cfrdet_") : QStringLiteral("Cfdet_");
  const QString lineNumber = Q(slips ? QStringLiteral("Cfrdet_paking_slip") : QStringLiteral("Cfdet_order_number"));
  auto line = [&](const char* field) { return QStringLiteral("d.") + Q(prefix + QLatin1String(field)); };

  // Starts with a condition that is always true so each bound can be appended with AND. The same
  // where clause, with the same named parameters, appears both in the unit counter and in the main
  // select.
  QString where = QStringLiteral("1 = 1");
  if (!run.From.isEmpty()) where += QStringLiteral(" AND h.%1 >= :from").arg(number);
  if (!run.To.isEmpty()) where += QStringLiteral(" AND h.%1 <= :to").arg(number);
  const QString from = QStringLiteral("%1 h JOIN %2 d ON %3").arg(Q(header), Q(lines), join);

  // A label per unit: the line joined to the counts 1, 2, ... up to its
  // quantity (a count at most the quantity: 2.5 gives 2, below 1 none).
  QString units, unitsJoin;
  if (!run.OnePerProduct) {
    // The counter runs up to the largest quantity among the selected lines, so one series serves
    // every line. For example, quantities 3 and 1 give k = 1..3, which join to 3 labels and 1
    // label. With no matching lines MAX is null, the series stops at 1, and the join still yields
    // no rows.
    units = QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < "
                           "(SELECT MAX(d.%1) FROM %2 WHERE %3)) ")
                .arg(quantity, from, where);
    unitsJoin = QStringLiteral(" JOIN n ON n.k <= d.%1").arg(quantity);
  }
  // The placeholders are filled in two arg calls, %1 to %10 and then %11 to %18, because each call
  // replaces the lowest numbers left. Cftmp_number takes the line's own order or slip number, and
  // Cftmp_line is left to the autoincrement. Rows are inserted by header number, then line, then
  // unit count.
  Query fill(company,
             QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) %7SELECT d.%8, %9, %10, %11, %12 FROM %13%14 WHERE %15 "
                            "ORDER BY h.%16, d.%17%18")
                 .arg(Q(QStringLiteral("cftmp")), Q(QStringLiteral("Cftmp_number")), Q(QStringLiteral("Cftmp_line_code")),
                      Q(QStringLiteral("Cftmp_item_code")), Q(QStringLiteral("Cftmp_desc")),
                      Q(QStringLiteral("Cftmp_bin_loc")), units, lineNumber, line("line_code"), line("item_code"))
                 .arg(line("desc"), line("bin_loc"), from, unitsJoin, where, number,
                      Q(prefix + QStringLiteral("line")), run.OnePerProduct ? QString() : QStringLiteral(", n.k")));
  // Each parameter is bound only when its bound put a placeholder into the statement.
  if (!run.From.isEmpty()) fill.SetParam(QStringLiteral("from"), run.From);
  if (!run.To.isEmpty()) fill.SetParam(QStringLiteral("to"), run.To);

  // The old labels are deleted and the new ones inserted before the one Commit. The returned count
  // comes from the insert.
  TAtomicWrite write(company, TDurability::WorkTablesOnly);
  Query(company, QStringLiteral("DELETE FROM %1").arg(Q(QStringLiteral("cftmp")))).ExecSql();
  fill.ExecSql();
  const int built = fill.RowsAffected();
  write.Commit();
  return built;
}

TReceiptLabelLayout ReceiptLabelLayout(const TLabelBoxes& boxes, bool printDigits) {
  TReceiptLabelLayout l;
  // For example, nine lines give a band of 1.5 inches; counts below 1 become 1. The gap is in
  // hundredths of an inch, so 25 gives 0.25 and negative values give 0.
  l.BandHeight = std::max(1, LabelBoxNumber(boxes.value(kRcvLinesCode))) / kLinesPerInch;
  l.Across = std::max(1, LabelBoxNumber(boxes.value(kRcvAcrossCode)));
  l.Gap = std::max(0, LabelBoxNumber(boxes.value(kRcvGapCode))) / 100.0;
  l.Fields = LabelLayoutRows(ReceiptLabelProfile(), boxes);
  // The barcode boxes are read as whole numbers. If any is missing or not numeric, or the height
  // is not positive, the layout returns with only the digits flag set and the barcode left as
  // constructed.
  const std::optional<int> top = Whole(boxes.value(kRcvBarTopCode));
  const std::optional<int> left = Whole(boxes.value(kRcvBarLeftCode));
  const std::optional<int> width = Whole(boxes.value(kRcvBarWidthCode));
  const std::optional<int> height = Whole(boxes.value(kRcvBarHeightCode));
  l.Digits = printDigits;
  if (!top || !left || !width || !height || *height <= 0) return l;
  l.Barcode = true;
  l.BarTop = *top;
  l.BarLeft = *left;
  // A module width below 1 becomes 1; the top and left positions are taken as they are.
  l.BarWidth = std::max(1, *width);
  l.BarHeight = *height;
  // The image reserves room for the digits: a height of 40 with digits gives 55.
  l.ImageHeight = *height + (printDigits ? kDigitsHeight : 0);
  return l;
}

QString ReceiptLabelBarcodeText(const QString& upc) {
  // Only codes of 12 or 13 characters after trimming go to EncodeEan13. Other lengths, and codes
  // it does not accept, give an empty string.
  const QString code = upc.trimmed();
  if (code.size() != 12 && code.size() != 13) return {};
  const TEan13Symbol symbol = EncodeEan13(code);
  return symbol.ok ? symbol.digits : QString();
}

TReceiptLabelReport::TReceiptLabelReport(Database& company, const QString& name, const QString& title,
                                         const TReceiptLabelLayout& layout)
    : rows_(std::make_unique<TLabelRows>(company)), report_(std::make_unique<TReport>()) {
  TReport& r = *report_;
  r.setObjectName(name);
  r.SetTitle(title);
  // Letter paper in portrait, with half-inch margins; the detail band takes the layout's height,
  // column count and gap.
  r.SetPaper(QPageSize::Letter);
  r.SetOrientation(QPageLayout::Portrait);
  r.SetMargins(Inches(0.5), Inches(0.5), Inches(0.5), Inches(0.5));
  r.SetDataSource(rows_.get());
  detail_ = r.AddBand(TBandType::Detail, QStringLiteral("DetailBand1"), Inches(layout.BandHeight));
  r.SetColumns(layout.Across, Inches(layout.Gap));

  // The builder's code list: entry n - 1 is the field of code n.
  QStringList fields;
  // Codes start at 1 and may skip numbers, and the gaps stay empty strings. For example, codes 2
  // and 5 give a list of five entries with entries 1 and 4 filled.
  for (const TLabelField& f : ReceiptLabelProfile().Fields) {
    while (fields.size() < f.Code) fields << QString();
    fields[f.Code - 1] = f.Field;
  }
  TLayoutBuilder builder;
  builder.FieldNames = fields;
  builder.SourceNames = QStringList(fields.size(), kSource);
  builder.AddSource(kSource, rows_.get());
  builder.MapBand(kBand.front(), detail_);
  // Each placed item is named after its field, and only price1 gets the money mask.
  builder.OnItem = [](const TLayoutItem& item) {
    item.Item->setObjectName(item.FieldName);
    if (item.FieldName == QLatin1String("price1")) item.Item->SetDesignMask(kMoneyMask);
  };
  builder.Build(layout.Fields);

  // The barcode reads upc, which TLabelRows has already turned into barcode text. The item is
  // created even when the layout has no barcode and is then simply disabled.
  barcode_ = new TReportBarcode(detail_, QStringLiteral("Barcode"));
  barcode_->SetField(rows_.get(), QStringLiteral("upc"));
  barcode_->SetEnabled(layout.Barcode);
  barcode_->SetGeometry(layout.BarLeft, layout.BarTop, 0, layout.ImageHeight);
  barcode_->SetModuleWidth(layout.BarWidth);
  barcode_->SetBarHeight(layout.BarHeight);
  barcode_->SetShowDigits(layout.Digits);
  barcode_->SetTextHeight(kDigitsHeight);
}

TReceiptLabelReport::~TReceiptLabelReport() = default;
