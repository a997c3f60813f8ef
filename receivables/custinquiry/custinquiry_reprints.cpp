/*
 * Supplies the client inquiry's reprints: the profile that tells the shared reprint code which
 * tables, forms and lookups serve clients, the margin and markup text, and the invoice report. The
 * profile's lookups call FindInvoice for current (`Fahdr_`) or archived (`Fahdra_`) invoices. Once
 * one is chosen, BuildInvoiceReport constructs TInvoiceReport, which limits the header table to
 * that invoice, links its lines and lays out the bands. Totals, margin and markup are worked out
 * only as the footer prints. Current invoices get rounded percentages with exact arithmetic;
 * archived ones get double arithmetic in the general format, plus slightly different captions.
 */
#include "receivables/custinquiry/custinquiry_reprints.h"

#include <array>

#include "receivables/common/client_inquiry.h"
#include "receivables/common/invoicing_tables.h"
#include "runtime/db/table.h"
#include "runtime/link/linku.h"
#include "runtime/report/report.h"
#include "runtime/report/report_format.h"
#include "runtime/report/report_items.h"
#include "runtime/report/report_table_source.h"
#include "runtime/settings/regional.h"

namespace {

// Whether a header table holds the invoice of the row: (type, invoice) on
// its key.
TReprintHit FindInvoice(TReprintLinks& links, const TReprintRow& row, const QString& prefix) {
  // The table name comes from the prefix: "Fahdr_" lower-cases to "fahdr_" and loses its last
  // character, giving "fahdr", searched on `Fahdr_doc` and `Fahdr_invoice`.
  return links.Exists(prefix.toLower().chopped(1), {prefix + QStringLiteral("doc"), prefix + QStringLiteral("invoice")},
                      {row.type, row.invoice});
}

// 128-bit because the difference is multiplied by 10^10. A difference of 10^9 counts already gives
// 10^19, beyond the 64-bit range.
__extension__ typedef __int128 TWide;

// (S - C) x 100 / divisor, exactly to 1/10^8, then shown with `mask`.
QString Percent(Currency s, Currency c, Currency divisor, const QString& mask) {
  // `q` is the percentage in units of 10^-8. Example: s − c = 50 and divisor = 150 (in any common
  // scale) gives 3333333333, that is 33.33333333, shown "33.33" under `kRatioMask`. The divisor
  // must not be 0; the public callers return early on 0.
  const TWide scaled = static_cast<TWide>(s.Count() - c.Count()) * 100 * 100000000;
  TWide q = scaled / divisor.Count();
  const TWide r = scaled % divisor.Count();
  // Half away from zero at the eighth decimal.
  if (r != 0 && 2 * (r < 0 ? -r : r) >= (divisor.Count() < 0 ? -divisor.Count() : divisor.Count()))
    q += (scaled < 0) != (divisor.Count() < 0) ? -1 : 1;
  const TFormatSettings& fs = FormatSettings();
  return FormatFloatMask(mask, DecimalFromUnits(static_cast<std::int64_t>(q), 8), fs.DecimalSeparator,
                         fs.ThousandSeparator);
}

// Same ratio in double precision, formatted with an empty mask (the formatter's general form);
// used only for archived invoices.
QString General(Currency s, Currency c, Currency divisor) {
  const double v = static_cast<double>(s.Count() - c.Count()) * 100.0 / static_cast<double>(divisor.Count());
  const TFormatSettings& fs = FormatSettings();
  return FormatFloatMask(QString(), DecimalFromDouble(v), fs.DecimalSeparator, fs.ThousandSeparator);
}

const QString kRatioMask = QStringLiteral("##0.00");

}  // namespace

// Empty for a zero total, where the margin has no divisor.
QString LineMargin(Currency total, Currency cost) {
  return total == Currency() ? QString() : Percent(total, cost, total, kRatioMask);
}

// Empty for a zero cost, where the markup has no divisor.
QString LineMarkup(Currency total, Currency cost) {
  return cost == Currency() ? QString() : Percent(total, cost, cost, kRatioMask);
}

QString InvoiceMargin(Currency total, Currency cost, bool archived) {
  // At invoice level a zero divisor shows zero instead of an empty string: "0" when archived,
  // "0.00" when current, matching each branch's format.
  if (total == Currency()) return archived ? QStringLiteral("0") : QStringLiteral("0.00");
  return archived ? General(total, cost, total) : Percent(total, cost, total, kRatioMask);
}

QString InvoiceMarkup(Currency total, Currency cost, bool archived) {
  if (cost == Currency()) return archived ? QStringLiteral("0") : QStringLiteral("0.00");
  return archived ? General(total, cost, cost) : Percent(total, cost, cost, kRatioMask);
}

const TReprintProfile& ClientReprintProfile() {
  static const TReprintProfile profile = [] {
    TReprintProfile p;
    p.moduleCode = QStringLiteral("custinquiry");
    // Statement rows are read through the receivables inquiry profile, the same one the client
    // inquiry data uses.
    p.statement = &ReceivablesInquiryProfile();
    p.statementUser = QStringLiteral("Car_user");
    p.statementStamp = QStringLiteral("Car_stamp");
    p.partyAddress = {QStringLiteral("Cli_adr1"), QStringLiteral("Cli_adr2"), QStringLiteral("Cli_city"),
                      QStringLiteral("Cli_prov")};
    p.entry = {.table = QStringLiteral("arori"),
               .party = QStringLiteral("Client"),
               .direct = {QStringLiteral("Direct_cash_sale"), QStringLiteral("dir_cash_sale"),
                          QStringLiteral("Direct cash sale")},
               .order = QString(),
               .form = QStringLiteral("custinquiry_qrfrm"),
               .title = QStringLiteral("Sales and adjustments"),
               .partyCaption = QStringLiteral("Client code"),
               .referenceCaption = QStringLiteral("Debit/Credit reference"),
               .orderCaption = QString()};
    p.cash = {.header = QStringLiteral("crorihdr"),
              .lines = QStringLiteral("croridet"),
              .party = QStringLiteral("Client"),
              .flags = {{QStringLiteral("Not_from_cli"), QStringLiteral("not_from_client"),
                         QStringLiteral("Receipt not from a client")},
                        {QStringLiteral("Nsf_cheque"), QStringLiteral("NSF"), QStringLiteral("NSF cheque")}},
              .form = QStringLiteral("custinquiry_qrfrm2"),
              .title = QStringLiteral("Cash receipts"),
              .partyCaption = QStringLiteral("Client code")};
    p.lines = {.noDocument = 7, .yes = 8, .no = 9};
    // The rule listed for "2" offers only the cash receipt. The rule with an empty list offers, in
    // order, the archived invoice, the invoice, the sales entry and the cash receipt.
    p.rules = {{{QStringLiteral("2")}, {kReprintCash}},
               {{}, {kReprintArchivedInvoice, kReprintInvoice, kReprintEntry, kReprintCash}}};
    // Only the two invoice documents need lookups, one per header prefix.
    p.lookups = {{kReprintArchivedInvoice,
                  [](TReprintLinks& links, const TReprintRow& row) { return FindInvoice(links, row, QStringLiteral("Fahdra_")); }},
                 {kReprintInvoice,
                  [](TReprintLinks& links, const TReprintRow& row) { return FindInvoice(links, row, QStringLiteral("Fahdr_")); }}};
    return p;
  }();
  return profile;
}

// The archived form goes with the `fahdra`/`fadeta` tables that TInvoiceReport opens when
// archived.
QString InvoiceReportForm(bool archived) {
  return archived ? QStringLiteral("billregister_qrfrm2") : QStringLiteral("billregister_qrfrm");
}

namespace {

// Line height in report units; each band's height and each row's top is a multiple of it plus a
// small gap.
constexpr double kLine = 15;
constexpr double kFont = 8;
const QString kQuantityMask = QStringLiteral("#,###,##0.00");
const QString kMoneyMask = QStringLiteral("#,###,##0.00");
const QString kDiscountMask = QStringLiteral("##0.00");

// Columns, report units from the left margin (Letter landscape).
constexpr double kInvoiceCol = 0, kDateCol = 70, kClientCol = 150, kDescCol = 230, kQtyCol = 400, kPriceCol = 470,
                 kDiscountCol = 540, kTax1Col = 590, kTax2Col = 650, kTotalCol = 710, kCostCol = 780,
                 kMarginCol = 850, kMarkupCol = 905;
// Width of the right-aligned amount columns and of the two ratio columns.
constexpr double kAmountWidth = 60, kRatioWidth = 50;

// The invoice report. Its band callbacks capture `this` and references to fields of the link
// tables, so both this object and the tables in `links` must stay alive and open while the report
// prints.
class TInvoiceReport : public TReprintReport {
 public:
  TInvoiceReport(TReport& report, TReprintLinks& links, const TReprintRow& row, bool archived,
                 const TInvoiceClient& client)
      : report_(report),
        archived_(archived),
        h_(archived ? QStringLiteral("Fahdra_") : QStringLiteral("Fahdr_")),
        d_(archived ? QStringLiteral("Fadeta_") : QStringLiteral("Fadet_")),
        header_(links.Get(archived ? QStringLiteral("fahdra") : QStringLiteral("fahdr"))),
        lines_(links.Get(archived ? QStringLiteral("fadeta") : QStringLiteral("fadet"))) {
    // The same line table that `lines_` wraps, used here to get TField references for the
    // callbacks.
    Table& lines = links.Get(archived ? QStringLiteral("fadeta") : QStringLiteral("fadet"));
    // The invoice of the row, on its key.
    const QVariantList key{row.type, row.invoice};
    // A range from the key to the same key leaves only the row's invoice in the header table.
    links.Get(archived ? QStringLiteral("fahdra") : QStringLiteral("fahdr")).SetRange(key, key);
    // Lines follow the current header through its doc and invoice fields, using the invoice-lines
    // index.
    lines_.SetMasterLink(&header_, {h_ + QStringLiteral("doc"), h_ + QStringLiteral("invoice")},
                         QLatin1String(kInvoiceLinesIndex));
    report.SetOrientation(QPageLayout::Landscape);
    report.SetFontSize(kFont);
    // The header is the master source, so the detail band prints once per header row, which after
    // the range is this one invoice.
    report.SetDataSource(&header_);
    report.SetTitle(QStringLiteral("Invoice"));

    // Who entered it: the invoice's own fields, or for an archived
    // invoice those of the statement row.
    const QString stampField = archived ? QStringLiteral("StatementStamp") : h_ + QStringLiteral("stamp");
    const QString userField = archived ? QStringLiteral("StatementUser") : h_ + QStringLiteral("user");
    // Each calculated field captures its value at construction, so the report shows the row and
    // client as they were when built.
    header_.AddCalculatedField(QStringLiteral("StatementStamp"), [stamp = row.stamp]() -> QVariant { return stamp; });
    header_.AddCalculatedField(QStringLiteral("StatementUser"), [user = row.user]() -> QVariant { return user; });
    header_.AddCalculatedField(QStringLiteral("Cli_code"), [code = client.code]() -> QVariant { return code; });
    header_.AddCalculatedField(QStringLiteral("Cli_name"), [name = client.name]() -> QVariant { return name; });

    // Height 2 × 15 + 14 = 44: the stamp line, the column heads at 21 and the rule at 38.
    TReportBand* page = report.AddBand(TBandType::PageHeader, QStringLiteral("PageHeaderBand"), 2 * kLine + 14);
    ReprintLabel(page, QStringLiteral("StampLabel"),
                 archived ? QStringLiteral("Time of entry:") : QStringLiteral("Time entered:"), 0, 0);
    ReprintField(page, QStringLiteral("StampField"), &header_, stampField, 90, 0);
    ReprintLabel(page, QStringLiteral("UserLabel"), QStringLiteral("Entered by:"), 300, 0);
    ReprintField(page, QStringLiteral("UserField"), &header_, userField, 380, 0);
    const double headTop = kLine + 6;
    // A positive width fixes the label's width and right-aligns it over a numeric column; 0 leaves
    // it auto-sized and left-aligned.
    const auto head = [&](const char* name, const char* caption, double left, double width = 0) {
      TReportLabel* l = ReprintLabel(page, QLatin1String(name), QLatin1String(caption), left, headTop, true);
      if (width > 0) {
        l->SetAutoSize(false);
        l->SetWidth(width);
        l->SetAlignment(Qt::AlignRight);
      }
      return l;
    };
    head("InvoiceHead", "Invoice", kInvoiceCol);
    head("DateHead", "Date", kDateCol);
    head("ClientHead", "Client", kClientCol);
    head("DescriptionHead", "Description", kDescCol);
    head("QuantityHead", "Quantity", kQtyCol, kAmountWidth);
    head("PriceHead", "Unit Price", kPriceCol, kAmountWidth);
    head("DiscountHead", "Discount", kDiscountCol, 45);
    // Kept so BeforePreview can rename the tax heads.
    tax1Head_ = head("Tax1Head", "GST", kTax1Col, kAmountWidth);
    tax2Head_ = head("Tax2Head", "PST", kTax2Col, kAmountWidth);
    head("TotalHead", "Line Total", kTotalCol, kAmountWidth);
    head("CostHead", "Cost", kCostCol, kAmountWidth);
    head("MarginHead", "Margin %", kMarginCol, kRatioWidth);
    head("MarkupHead", archived ? "Markup%" : "Markup %", kMarkupCol, kRatioWidth);
    auto* rule = new TReportShape(page, QStringLiteral("HeaderRule"));
    // The rule sits at 2 × 15 + 8 = 38, under the column heads, across 960 units.
    rule->SetGeometry(0, 2 * kLine + 8, 960, 2);

    // The invoice.
    TReportBand* detail = report.AddBand(TBandType::Detail, QStringLiteral("DetailBand"), 2 * kLine + 4);
    // The client code and name come from the calculated fields, not from the invoice header.
    ReprintField(detail, QStringLiteral("InvoiceField"), &header_, h_ + QStringLiteral("invoice"), kInvoiceCol, 0);
    ReprintField(detail, QStringLiteral("DateField"), &header_, h_ + QStringLiteral("date"), kDateCol, 0);
    ReprintField(detail, QStringLiteral("ClientCodeField"), &header_, QStringLiteral("Cli_code"), kClientCol, 0);
    ReprintField(detail, QStringLiteral("ClientNameField"), &header_, QStringLiteral("Cli_name"), kDescCol, 0);
    ReprintLabel(detail, QStringLiteral("SalesRepLabel"),
                 archived ? QStringLiteral("Salesrep:") : QStringLiteral("Sales rep:"), kClientCol, kLine);
    ReprintField(detail, QStringLiteral("SalesRepField"), &header_, h_ + QStringLiteral("slsm"), kDescCol, kLine);
    ReprintLabel(detail, QStringLiteral("StoreLabel"), QStringLiteral("Store:"), kQtyCol, kLine);
    ReprintField(detail, QStringLiteral("StoreField"), &header_, h_ + QStringLiteral("store"), kPriceCol, kLine);

    // Its lines.
    TField& total = lines.FieldByName(d_ + QStringLiteral("total"));
    TField& cost = lines.FieldByName(d_ + QStringLiteral("cost"));
    // Past the last line the value is null, so no margin is computed from a stale row.
    lines_.AddCalculatedField(QStringLiteral("margin"), [this, &total, &cost]() -> QVariant {
      return lines_.Eof() ? QVariant() : QVariant(LineMargin(total.AsCurrency(), cost.AsCurrency()));
    });
    lines_.AddCalculatedField(QStringLiteral("markup"), [this, &total, &cost]() -> QVariant {
      return lines_.Eof() ? QVariant() : QVariant(LineMarkup(total.AsCurrency(), cost.AsCurrency()));
    });
    // Prints once per line of the current invoice, through the master link.
    TReportBand* band = report.AddSubDetail(detail, &lines_, QStringLiteral("LineBand"), kLine);
    // Right-aligned amount field on the line band with the given mask.
    const auto field = [&](const char* name, const QString& f, double left, double width, const QString& mask) {
      TReportField* item = ReprintField(band, QLatin1String(name), &lines_, f, left, 0, width, Qt::AlignRight, mask);
      return item;
    };
    // Not in the `priced` list below, so the description always prints.
    ReprintField(band, QStringLiteral("LineDescription"), &lines_, d_ + QStringLiteral("desc"), kDescCol, 0);
    QList<TReportItem*> priced;
    priced << ReprintField(band, QStringLiteral("LineCode"), &lines_, d_ + QStringLiteral("line_code"), kDateCol, 0)
           << ReprintField(band, QStringLiteral("LineItem"), &lines_, d_ + QStringLiteral("item_code"), kDateCol + 35, 0)
           << field("LineQuantity", d_ + QStringLiteral("qty_ship"), kQtyCol, kAmountWidth, kQuantityMask)
           << field("LinePrice", d_ + QStringLiteral("price"), kPriceCol, kAmountWidth, kMoneyMask)
           << field("LineDiscount", d_ + QStringLiteral("discount"), kDiscountCol, 45, kDiscountMask)
           << field("LineTax1", d_ + QStringLiteral("tax1"), kTax1Col, kAmountWidth, kMoneyMask)
           << field("LineTax2", d_ + QStringLiteral("tax2"), kTax2Col, kAmountWidth, kMoneyMask)
           << field("LineTotal", d_ + QStringLiteral("total"), kTotalCol, kAmountWidth, kMoneyMask)
           << field("LineCost", d_ + QStringLiteral("cost"), kCostCol, kAmountWidth, kMoneyMask)
           << field("LineMargin", QStringLiteral("margin"), kMarginCol, kRatioWidth, QString())
           << field("LineMarkup", QStringLiteral("markup"), kMarkupCol, kRatioWidth, QString());
    // A comment line (no line code, nothing ordered) prints its description
    // alone.
    TField& code = lines.FieldByName(d_ + QStringLiteral("line_code"));
    TField& ordered = lines.FieldByName(d_ + QStringLiteral("qty_order"));
    band->OnBeforePrint = [priced, &code, &ordered](TReportBand&, bool&) {
      // A comment line has an empty line code and an ordered quantity of exactly 0; its priced
      // items are disabled.
      const bool comment = code.AsString().isEmpty() && ordered.AsFloat() == 0;
      for (TReportItem* item : priced) item->SetEnabled(!comment);
    };
    // Its serial number, when it has one.
    TReportBand* serial = report.AddChild(band, QStringLiteral("SerialBand"), kLine);
    ReprintLabel(serial, QStringLiteral("SerialLabel"),
                 archived ? QStringLiteral("Serial number:") : QString::fromUtf8("Numéro de série:"), kDescCol, 0);
    // The serial sits 100 units right of its label.
    ReprintField(serial, QStringLiteral("SerialField"), &lines_, d_ + QStringLiteral("Serial"), kDescCol + 100, 0);
    TField& serialField = lines.FieldByName(d_ + QStringLiteral("Serial"));
    // The serial band prints only for a line with a serial number.
    serial->OnBeforePrint = [&serialField](TReportBand&, bool& print) { print = !serialField.AsString().isEmpty(); };

    // The totals of the invoice.
    TReportBand* heads = report.AddGroupHeader(band, QStringLiteral("LineGroupBand"), 0);
    // The zero-height group header exists only to carry this footer. Its height is recomputed
    // below once the payment names are known.
    TReportBand* footer = report.AddGroupFooter(heads, QStringLiteral("TotalBand"), 5 * kLine + 8);
    // Each sum resets after printing, so every invoice's totals start at 0.
    const auto sum = [&](const char* name, const QString& f, double left) {
      auto* s = new TReportSum(footer, QLatin1String(name));
      s->SetSum(band, f);
      s->SetGeometry(left, 4, kAmountWidth, 0);
      s->SetAutoSize(false);
      s->SetAlignment(Qt::AlignRight);
      s->SetDesignMask(kMoneyMask);
      s->SetResetAfterPrint(true);
      return s;
    };
    TReportSum* tax2Sum = sum("SumTax2", d_ + QStringLiteral("tax2"), kTax2Col);
    TReportSum* tax1Sum = sum("SumTax1", d_ + QStringLiteral("tax1"), kTax1Col);
    TReportSum* totalSum = sum("SumTotal", d_ + QStringLiteral("total"), kTotalCol);
    TReportSum* costSum = sum("SumCost", d_ + QStringLiteral("cost"), kCostCol);
    auto* footRule = new TReportShape(footer, QStringLiteral("TotalRule"));
    // The rule spans from the tax 1 column to the end of the cost column: 780 + 60 − 590 = 250
    // units.
    footRule->SetGeometry(kTax1Col, 0, kCostCol + kAmountWidth - kTax1Col, 1);
    TReportLabel* margin = ReprintLabel(footer, QStringLiteral("InvoiceMargin"), QString(), kMarginCol, 4);
    TReportLabel* markup = ReprintLabel(footer, QStringLiteral("InvoiceMarkup"), QString(), kMarkupCol, 4);
    for (TReportLabel* l : {margin, markup}) {
      l->SetAutoSize(false);
      l->SetWidth(kRatioWidth);
      l->SetAlignment(Qt::AlignRight);
    }
    ReprintLabel(footer, QStringLiteral("TotalSalesLabel"),
                 archived ? QStringLiteral("Total sales") : QStringLiteral("Total sales:"), kDescCol, kLine + 6, true);
    TReportLabel* sales = ReprintLabel(footer, QStringLiteral("TotalSales"), QString(), kQtyCol, kLine + 6, true);
    ReprintLabel(footer, QStringLiteral("TotalCostLabel"),
                 archived ? QStringLiteral("Total cost") : QStringLiteral("Total cost:"), kDescCol, 2 * kLine + 6, true);
    TReportLabel* costs = ReprintLabel(footer, QStringLiteral("TotalCost"), QString(), kQtyCol, 2 * kLine + 6, true);
    for (TReportLabel* l : {sales, costs}) {
      l->SetAutoSize(false);
      l->SetWidth(kAmountWidth + 20);
      l->SetAlignment(Qt::AlignRight);
    }
    // The payment methods that have a name, with the invoice's amounts.
    Table& ctrl = links.Get(QStringLiteral("ctrl"));
    // Names come from the first control row; with no row every name is empty and every payment
    // pair is hidden.
    ctrl.First();
    int shown = 0;
    for (int k = 1; k <= 10; ++k) {
      const QString name = ctrl.Eof() ? QString() : ctrl.FieldByName(QStringLiteral("Ctrl_pmt_name%1").arg(k)).AsString();
      const double top = 3 * kLine + 6 + (shown / 5) * kLine;
      // Named methods fill a grid of 5 per row, 140 units apart, from top 51. Example: with 7
      // names, slots 0–4 are on 51 and slots 5–6 on 66. An unnamed method takes no slot but keeps
      // its number k.
      const double left = kDescCol + (shown % 5) * 140;
      TReportLabel* l = ReprintLabel(footer, QStringLiteral("PaymentName%1").arg(k), name, left, top);
      TReportField* f = ReprintField(footer, QStringLiteral("PaymentAmount%1").arg(k), &header_,
                                     h_ + QStringLiteral("pmt%1").arg(k), left + 60, top, 70, Qt::AlignRight, kMoneyMask);
      l->SetEnabled(!name.isEmpty());
      f->SetEnabled(!name.isEmpty());
      if (!name.isEmpty()) ++shown;
    }
    // 55 plus one line per started row of 5: 7 names give (7 + 4) / 5 = 2 rows, height 85; none
    // gives 55.
    footer->SetHeight(3 * kLine + 10 + ((shown + 4) / 5) * kLine);
    // The footer prints only when both tax sums report Valid(). "Total sales" includes both taxes,
    // while margin and markup use the line totals without tax against the cost. The sums' units
    // are read as 4-decimal amounts.
    footer->OnBeforePrint = [=, this](TReportBand&, bool& print) {
      print = tax1Sum->Valid() && tax2Sum->Valid();
      if (!print) return;
      const Currency s = Currency::FromCount(totalSum->Units());
      const Currency c = Currency::FromCount(costSum->Units());
      const Currency all = Currency::FromCount(totalSum->Units() + tax1Sum->Units() + tax2Sum->Units());
      const TFormatSettings& fs = FormatSettings();
      sales->SetCaption(FormatFloatMask(kMoneyMask, DecimalFromUnits(all.Count(), 4), fs.DecimalSeparator,
                                        fs.ThousandSeparator));
      costs->SetCaption(FormatFloatMask(kMoneyMask, DecimalFromUnits(c.Count(), 4), fs.DecimalSeparator,
                                        fs.ThousandSeparator));
      margin->SetCaption(InvoiceMargin(s, c, archived_));
      markup->SetCaption(InvoiceMarkup(s, c, archived_));
    };
  }

  // The tax heads are renamed only under the international flag: "Tax" for language 1, "Taxe" for
  // any other.
  void BeforePreview() override {
    // The international wording of the tax titles.
    QString intl;
    ReadIntlFlag(intl);
    if (intl.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0) {
      const bool english = LinkSection.Language == 1;
      tax1Head_->SetCaption(english ? QStringLiteral("Tax 1") : QStringLiteral("Taxe 1"));
      tax2Head_->SetCaption(english ? QStringLiteral("Tax 2") : QStringLiteral("Taxe 2"));
    }
    SetReportCurrency(&report_, 0);
  }

 private:
  // Kept for BeforePreview, which runs after the constructor.
  TReport& report_;
  bool archived_;
  QString h_, d_;
  // Declared before `lines_` and built first, matching the initializer list. The line source's
  // master link points at it.
  TTableDataSource header_;
  TTableDataSource lines_;
  TReportLabel* tax1Head_ = nullptr;
  TReportLabel* tax2Head_ = nullptr;
};

}  // namespace

// The caller owns the returned report and must keep it alive while the report runs, since the
// bands' callbacks point into it.
std::unique_ptr<TReprintReport> BuildInvoiceReport(TReport& report, TReprintLinks& links, const TReprintRow& row,
                                                   bool archived, const TInvoiceClient& client) {
  return std::make_unique<TInvoiceReport>(report, links, row, archived, client);
}
