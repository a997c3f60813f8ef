/*
 * Prints cheque sheets from a session's cheque tables on a page laid out by the company's
 * cheque-format tables. PlanChequeSheet turns the page's three part heights and the `ApchqFrm4`
 * flags into the band that holds the cheque and the height of each stub. QuickRep1BeforePrint
 * opens the tables, reads the layout, applies the plan and has a layout builder create the items,
 * adding sum and money-formatting fields as it goes. Each cheque row forces a new page, and its
 * lines print twice, once per stub band; per-stub counters stretch each stub's last row to fill
 * its part. QuickRep1AfterPrint, also run by the destructor, unlinks and closes the tables.
 */
#include "payables/common/cheque_sheet.h"

#include <algorithm>

#include "runtime/books/ctrl.h"
#include "runtime/db/company_schema.h"
#include "runtime/db/query.h"
#include "runtime/db/work_table.h"
#include "runtime/report/report_items.h"
#include "runtime/report/report_page.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/regional.h"
#include "runtime/settings/settings_store.h"

namespace {

constexpr int kRowHeight = 23;      // pixels: one stub row
constexpr int kStubFillMargin = 10;  // the last row stops this far above the part's end
constexpr double kTotalWidth = 73;
constexpr double kTotalTop = 2;

const QString kChequeBand = QStringLiteral("ChequeBand");
const QString kStub1Band = QStringLiteral("Stub1Band");
const QString kChildBand1 = QStringLiteral("ChildBand1");
const QString kStub2Band = QStringLiteral("Stub2Band");
const QString kChildBand2 = QStringLiteral("ChildBand2");

// In the stubs, the cheque's data print from the heading line that carries
// them, so once per sheet.
QString HeadingField(int code) {
  // Codes 1, 2, 15, 16 and 17 are the supplier code and name and the cheque's number, date and
  // amount (in ChequeLayoutFieldNames, code n is entry n-1). Any other code gives an empty name,
  // which leaves the item on its own field.
  switch (code) {
    case 1: return QStringLiteral("SuppCode");
    case 2: return QStringLiteral("SuppName");
    case 15: return QStringLiteral("ChequeNum");
    case 16: return QStringLiteral("ChequeDate");
    case 17: return QStringLiteral("ChequeAmt");
    default: return {};
  }
}

// In the code order of ChequeLayoutFieldNames, this covers the due date, the three line amounts,
// the cheque number and the cheque amount.
bool RightAligned(int code) { return (code >= 11 && code <= 15) || code == 17; }

// Codes 19 to 21: totals of the stub's lines.
QString TotalField(int code) {
  // These codes lie past the 18 named fields, so the line field each one totals is named here.
  switch (code) {
    case 19: return QStringLiteral("Apchqd_montant");
    case 20: return QStringLiteral("Apchqd_esc");
    case 21: return QStringLiteral("Apchqd_payment");
    default: return {};
  }
}

// The fractional part is truncated toward zero.
int Pixels(double inches) { return static_cast<int>(inches * kReportUnitsPerInch); }

}  // namespace

TLayoutTables ChequeLayoutTables() { return LayoutTablesNamed(QStringLiteral("apchqfrm"), QStringLiteral("Apchqfrm")); }

// The five fields in this order: WriteChequeLayout fills them by position, and
// QuickRep1BeforePrint reads the first three as the part flags.
TTableDef ApchqFrm4TableDef() {
  TTableDef def{QStringLiteral("ApchqFrm4"), {}, {}, {}};
  for (const char* f : {"ApchqFrm4Band1", "ApchqFrm4Band2", "ApchqFrm4Band3", "ApchqFrm4Lines", "ApchqFrm4WhichLine"})
    def.Fields << TFieldDef{QString::fromLatin1(f), TFieldType::Long};
  return def;
}

QStringList ChequeLayoutFieldNames() {
  // Code n (1 to 18) names entry n-1. Codes 9 to 14 and 18 are line fields, which matches the
  // sources that ChequeLayoutSourceNames gives them.
  return {QStringLiteral("Apchqh_fou"),     QStringLiteral("Apchqh_nom"),         QStringLiteral("Apchqh_adr1"),
          QStringLiteral("Apchqh_adr2"),    QStringLiteral("Apchqh_city"),        QStringLiteral("Apchqh_prov"),
          QStringLiteral("Apchqh_Country"), QStringLiteral("Apchqh_code_postal"), QStringLiteral("Apchqd_invoice"),
          QStringLiteral("Apchqd_date"),    QStringLiteral("Apchqd_du_date"),     QStringLiteral("Apchqd_montant"),
          QStringLiteral("Apchqd_esc"),     QStringLiteral("Apchqd_payment"),     QStringLiteral("Apchqh_Cheque"),
          QStringLiteral("Apchqh_date_imp"), QStringLiteral("Apchqh_montant"),    QStringLiteral("Apchqd_Desc")};
}

QStringList ChequeLayoutSourceNames() {
  // One source name per code from 1 to 18, parallel to ChequeLayoutFieldNames: the line table for
  // codes 9 to 14 and 18, the header table for all the others.
  QStringList sources;
  for (int code = 1; code <= 18; ++code)
    sources << ((code >= 9 && code <= 14) || code == 18 ? QStringLiteral("Apchqd_table")
                                                        : QStringLiteral("Apchqh_table"));
  return sources;
}

TChequeSheetPlan PlanChequeSheet(const TLayoutPage& page, int band1, int band2, int band3) {
  // The bands of parts 1 to 3, by the part that holds the cheque.
  static const std::array<std::array<QString, 3>, 3> kPartBands{{{kChequeBand, kStub1Band, kStub2Band},
                                                                 {kStub1Band, kChildBand1, kStub2Band},
                                                                 {kStub1Band, kStub2Band, kChildBand2}}};
  const std::array<int, 3> flags{band1, band2, band3};
  const std::array<double, 3> heights{page.HeaderLen, page.DetailLen, page.FooterLen};
  TChequeSheetPlan plan;
  // The first part whose flag is 0 holds the cheque. If no flag is 0, the plan is returned as
  // default-constructed.
  const auto zero = std::find(flags.begin(), flags.end(), 0);
  if (zero == flags.end()) return plan;
  const size_t part = static_cast<size_t>(zero - flags.begin());
  plan.ChequePart = static_cast<int>(part) + 1;
  plan.PartBands = kPartBands[part];
  plan.ChequeBand = kPartBands[part][part];
  plan.ChequeHeight = Inches(heights[part]);
  // The stubs are the two other parts, top first.
  const size_t first = part == 0 ? 1 : 0, second = part == 2 ? 1 : 2;
  plan.Stub1Height = Pixels(heights[first]);
  plan.Stub2Height = Pixels(heights[second]);
  // Only a child band that holds the cheque stays enabled; with the cheque in part 1, both
  // children are disabled.
  for (const QString& child : {kChildBand1, kChildBand2})
    if (child != plan.ChequeBand) plan.Disabled << child;
  // With the cheque on top and a footer length of 0, the second stub has no room, so its band is
  // switched off.
  if (part == 0 && page.FooterLen == 0) plan.Disabled << kStub2Band;
  return plan;
}

QString ChequeTotalMask(const TSettingsStore& settings) {
  const QString symbol = settings.ReadString(kRegionalSection, QStringLiteral("CurrSmbl"), QStringLiteral("$"));
  const QString side = settings.ReadString(kRegionalSection, QStringLiteral("CurrAlign"), QStringLiteral("R"));
  const QString mask = QStringLiteral("###,###,##0.00");
  // With the defaults "$" and "R", this gives "###,###,##0.00$"; any other alignment puts the
  // symbol in front.
  return side == QLatin1String("R") ? mask + symbol : symbol + mask;
}

// The header and line tables are the session's own copies, named from SessionNo. `virmem` is
// opened in the root database, not the company's.
Tchqprint_qrfrm1::Tchqprint_qrfrm1(Database& company, Database& root, TChequeSheetRun run)
    : company_(company),
      run_(std::move(run)),
      totalMask_(ChequeTotalMask(RegionalSettingsStore())),
      cheques_(company, SessionTableName(QStringLiteral("apchqh"), run_.SessionNo)),
      lines_(company, SessionTableName(QStringLiteral("apchqd"), run_.SessionNo)),
      ctrl_(company, QStringLiteral("ctrl")),
      virmem_(root, QStringLiteral("virmem")),
      chequeSource_(cheques_),
      lineSource_(lines_),
      ctrlSource_(ctrl_),
      virmemSource_(virmem_) {
  report_.SetTitle(QStringLiteral("Cheques"));
  BuildBands();
  // The amount in words of the sheet's cheque (continuation sheets carry
  // "NON NEGOCIABLE" there), readable from the lines.
  lineSource_.AddCalculatedField(QStringLiteral("Apchqd_desc"),
                                 [this] { return chequeSource_.Value(QStringLiteral("Apchqh_desc")); });
}

Tchqprint_qrfrm1::~Tchqprint_qrfrm1() {
  // A destructor must not let an exception escape, so any failure while unlinking or closing is
  // dropped.
  try {
    QuickRep1AfterPrint();
  } catch (...) {
    // Closing after a failed connection: nothing more to release.
  }
}

void Tchqprint_qrfrm1::BuildBands() {
  report_.SetDataSource(&chequeSource_);
  chequeBand_ = report_.AddBand(TBandType::Detail, kChequeBand, 0);
  chequeBand_->SetForceNewPage(true);  // one sheet, one page
  // Both stubs run over the same lines source, so each cheque's lines print once per stub. Every
  // per-stub array (line_, counter_, stubHeight_) uses index 0 for the first stub and 1 for the
  // second.
  stub1Band_ = report_.AddSubDetail(chequeBand_, &lineSource_, kStub1Band, kRowHeight);
  childBand1_ = report_.AddChild(stub1Band_, kChildBand1, 0);
  stub2Band_ = report_.AddSubDetail(chequeBand_, &lineSource_, kStub2Band, kRowHeight);
  // A cheque without lines still prints the second stub's part and the child band after it.
  stub2Band_->SetPrintIfEmpty(true);
  childBand2_ = report_.AddChild(stub2Band_, kChildBand2, 0);
  for (TReportBand* band : report_.Bands()) band->SetKeepOnPage(true);

  chequeBand_->OnBeforePrint = [this](TReportBand& band, bool& print) { ChequeBandBeforePrint(band, print); };
  stub1Band_->OnBeforePrint = [this](TReportBand& band, bool&) { StubBeforePrint(0, band); };
  stub1Band_->OnAfterPrint = [this](TReportBand& band) { StubAfterPrint(0, band); };
  stub2Band_->OnBeforePrint = [this](TReportBand& band, bool&) { StubBeforePrint(1, band); };
  stub2Band_->OnAfterPrint = [this](TReportBand& band) { StubAfterPrint(1, band); };
  // A child band prints once, after the last line of its stub.
  childBand1_->OnBeforePrint = [this](TReportBand&, bool& print) { print = line_[0] >= sheetLines_; };
  childBand2_->OnBeforePrint = [this](TReportBand&, bool& print) { print = line_[1] >= sheetLines_; };
}

TChequeSheetStart Tchqprint_qrfrm1::QuickRep1BeforePrint() {
  nothingPrinted_ = false;
  // A fresh scratch row of the session, never saved.
  virmem_.Open();
  // FindKey looks up the session number with no named index set. An earlier row of the same
  // session is deleted, then a new row is appended and never posted.
  if (!virmem_.IndexName().isEmpty()) virmem_.SetIndexName(QString());
  if (virmem_.FindKey({run_.SessionNo})) virmem_.Delete();
  virmem_.Append();
  virmem_.FieldByName(QStringLiteral("Session_id")).SetAsInteger(run_.SessionNo);

  ctrl_.Open();
  ctrl_.First();
  // The run's bank slot picks the currency only when it lies in 1..kBankAccountSlots;
  // SelectSheetCurrency may change the selection again after the layout is built.
  if (run_.Bank.Slot >= 1 && run_.Bank.Slot <= kBankAccountSlots) SelectCurrency(run_.Bank.Currency());

  cheques_.Open();
  // With no cheques, the tables are closed at once and the caller gets false with the run's
  // message; nothing is laid out.
  if (cheques_.IsEmpty()) {
    nothingPrinted_ = true;
    QuickRep1AfterPrint();
    return {false, run_.NoChequesMessage};
  }
  lines_.Open();
  lineSource_.SetMasterLink(&chequeSource_, QStringLiteral("Apchqh_seq"), QStringLiteral("BySeq"));

  const TLayout layout = ReadLayout(company_, ChequeLayoutTables());
  // Without a page size the sheet cannot be placed, so printing stops with an exception that names
  // the page table.
  if (!layout.Page || !SetLayoutPage(report_, *layout.Page))
    throw Exception(QStringLiteral("The cheque layout (table %1) gives no page size.").arg(ChequeLayoutTables().Page));
  std::array<int, 3> flags{};
  {
    Table parts(company_, QStringLiteral("ApchqFrm4"));
    parts.Open();
    parts.First();
    // Only the first row of `ApchqFrm4` is read: fields Band1 to Band3 are the part flags.
    for (int i = 0; i < 3; ++i) flags[i] = parts.FieldByName(QStringLiteral("ApchqFrm4Band%1").arg(i + 1)).AsInteger();
  }
  const TChequeSheetPlan plan = PlanChequeSheet(*layout.Page, flags[0], flags[1], flags[2]);
  ApplyPlan(plan);
  Create_layout_items(layout, plan);
  // The fill counters start at 0. StubBeforePrint and StubAfterPrint bring them back to 0 after
  // each sheet's last row.
  counter_ = {0, 0};
  SelectSheetCurrency();
  return {true, {}};
}

void Tchqprint_qrfrm1::ApplyPlan(const TChequeSheetPlan& plan) {
  for (TReportBand* band : report_.Bands()) {
    band->SetEnabled(!plan.Disabled.contains(band->objectName()));
    const bool stub = band == stub1Band_ || band == stub2Band_;
    // Stub bands start at one row height, the cheque's band takes the planned height, and every
    // other band is 0 high.
    band->SetHeight(stub ? kRowHeight : band->objectName() == plan.ChequeBand ? plan.ChequeHeight : 0);
  }
  // These part heights, in pixels, are what StubBeforePrint fills up to.
  stubHeight_ = {plan.Stub1Height, plan.Stub2Height};
  // With the cheque in part 2, the cheque's band follows the first stub's
  // rows: a sheet without lines still gets its (empty) stub, then its cheque.
  stub1Band_->SetPrintIfEmpty(plan.ChequePart == 2);
}

void Tchqprint_qrfrm1::Create_layout_items(const TLayout& layout, const TChequeSheetPlan& plan) {
  if (plan.ChequePart == 0) return;  // no part holds the cheque: nothing is laid out
  TLayoutBuilder builder;
  builder.FieldNames = run_.FieldNames;
  builder.SourceNames = run_.SourceNames;
  builder.AddSource(QStringLiteral("Apchqh_table"), &chequeSource_);
  builder.AddSource(QStringLiteral("Apchqd_table"), &lineSource_);
  builder.AddSource(QStringLiteral("Ctrl"), &ctrlSource_);
  builder.AddSource(QStringLiteral("virmem"), &virmemSource_);
  for (int part = 0; part < 3; ++part)
    builder.MapBand(QChar(u'1' + part), report_.findChild<TReportBand*>(plan.PartBands[part]));
  builder.SetRowBand(stub1Band_);
  builder.SetRowBand(stub2Band_);
  builder.OnItem = [this](const TLayoutItem& made) {
    // Items without a field name are left as built. The cast below treats every named item as a
    // TReportField.
    if (made.FieldName.isEmpty()) return;
    auto* field = static_cast<TReportField*>(made.Item);
    const bool inStub = field->Band() == stub1Band_ || field->Band() == stub2Band_;
    const QString heading = HeadingField(made.Code);
    // A stub runs over lines, so a header field placed there is switched to its heading-line copy
    // in the lines source.
    if (inStub && !heading.isEmpty()) field->SetField(&lineSource_, heading);
    if (RightAligned(made.Code)) field->SetAlignment(Qt::AlignRight);
    if (field->Mask().isEmpty()) ShowAsMoney(field);
    const QString total = TotalField(made.Code);
    if (total.isEmpty()) return;
    // Each total becomes one sum on the first stub band, named by its layout row, that sums the
    // line field over that band's rows. It resets after printing, so each sheet starts again from
    // 0, and it copies the field's font style and uses the regional money mask.
    auto* sum = new TReportSum(stub1Band_, QStringLiteral("Total%1").arg(made.Row->Index));
    sum->SetSum(stub1Band_, total);
    // Left comes from the row's position in inches; top 2 and width 73 are fixed.
    sum->SetGeometry(Inches(made.Row->Pos), kTotalTop, kTotalWidth, 0);
    sum->SetAlignment(Qt::AlignRight);
    sum->SetAutoSize(false);
    sum->SetResetAfterPrint(true);
    sum->SetFontSize(field->FontSize());
    sum->SetBold(field->Bold());
    sum->SetUnderline(field->Underline());
    sum->SetDesignMask(totalMask_);
  };
  builder.Build(layout.Rows);
}

// An amount placed without a mask prints as money in the sheet's currency
// (the one selected when the sheet prints): the item reads a text field of
// its source that formats the amount. The heading line's copy of the
// cheque's amount (`ChequeAmt`) is kept as a floating-point number.
void Tchqprint_qrfrm1::ShowAsMoney(TReportField* field) {
  // Only fields on the header or line source qualify; any other field keeps its own formatting.
  TTableDataSource* source = field->Source() == &chequeSource_ ? &chequeSource_
                             : field->Source() == &lineSource_ ? &lineSource_
                                                               : nullptr;
  if (!source) return;
  const QString name = field->Field();
  TField* f = (source == &chequeSource_ ? cheques_ : lines_).FindField(name);
  // Money fields qualify, and so does ChequeAmt, which is stored as a floating-point number.
  if (!f || (f->DataType() != TFieldType::Money && name.compare(QLatin1String("ChequeAmt"), Qt::CaseInsensitive) != 0))
    return;
  const QString money = name + QStringLiteral("_money");
  // The value is read on each request. A null or missing value stays empty, a Currency is
  // formatted as is, and any other number is converted from double and rounded to cents first.
  source->AddCalculatedField(money, [source, name]() -> QVariant {
    const QVariant value = source->Value(name);
    if (!value.isValid() || value.isNull()) return {};
    if (value.metaType() == QMetaType::fromType<Currency>()) return FormatCurrency(value.value<Currency>());
    return FormatCurrency(RoundCents(Currency::FromDouble(value.toDouble())));
  });
  field->SetField(source, money);
}

void Tchqprint_qrfrm1::SelectSheetCurrency() {
  // Only the first cheque decides. Its supplier's currency (0 to kBankAccountSlots-1) is selected
  // for money formatting, and its bank account, when found among ctrl's five, sets the report's
  // currency slot.
  cheques_.First();
  Table sup(company_, QStringLiteral("sup"));
  sup.Open();
  if (sup.FindKey({cheques_.FieldByName(QStringLiteral("Apchqh_fou")).AsString()})) {
    const int currency = sup.FieldByName(QStringLiteral("Sup_currency")).AsInteger();
    if (currency >= 0 && currency < kBankAccountSlots) SelectCurrency(currency);
  }
  const int bank = cheques_.FieldByName(QStringLiteral("Apchqh_accnt2")).AsInteger();
  const std::array<int, 5> banks = BankAccountSlots(ctrl_);
  const auto slot = std::find(banks.begin(), banks.end(), bank);
  // Account 0 never matches. An account found at index 2 of the five gives slot 3.
  if (bank != 0 && slot != banks.end()) SetReportCurrency(&report_, static_cast<int>(slot - banks.begin()) + 1);
}

int Tchqprint_qrfrm1::LinesOfSheet() {
  Query count(company_, QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE apchqd_seq = :seq").arg(lines_.TableName()));
  // Bound to the header row being printed, so the count is that cheque's lines only.
  count.SetParam(QStringLiteral("seq"), chequeSource_.Value(QStringLiteral("Apchqh_seq")));
  count.Open();
  return static_cast<int>(count.AsInteger(QStringLiteral("n")));
}

void Tchqprint_qrfrm1::ChequeBandBeforePrint(TReportBand&, bool&) {
  // Counted once per cheque, before either stub prints, and line_ restarts for both stubs.
  sheetLines_ = LinesOfSheet();
  line_ = {0, 0};
}

// Each stub row is 23 pixels high, except the sheet's last, which reaches
// down to 10 pixels above the end of the stub's part (never below 0 when
// the lines pass that end: they then run into the next part, on the same
// page).
void Tchqprint_qrfrm1::StubBeforePrint(int stub, TReportBand& band) {
  const size_t s = static_cast<size_t>(stub);
  // Trace with a 200-pixel part and 3 lines: rows 1 and 2 stay 23 high and bring counter_ to 46.
  // Row 3 gets 200-46-10 = 144, ending at 190, and counter_ is set to -23 so that StubAfterPrint's
  // +23 returns it to 0.
  if (++line_[s] < sheetLines_) return;
  band.SetHeight(std::max(0, stubHeight_[s] - counter_[s] - kStubFillMargin));
  counter_[s] = -kRowHeight;
}

void Tchqprint_qrfrm1::StubAfterPrint(int stub, TReportBand& band) {
  counter_[static_cast<size_t>(stub)] += kRowHeight;
  // This restores the row height after a stretched last row, so the next sheet's rows start at 23
  // again.
  band.SetHeight(kRowHeight);
}

void WriteChequeLayout(Database& company, const TLayoutPage& page, const std::array<int, 5>& parts,
                       const QList<TChequeLayoutItem>& items) {
  const TLayoutTables t = ChequeLayoutTables();
  // The whole format is rewritten: all four tables are emptied first.
  for (const QString& name : {t.Items, t.Page, t.Fonts, QStringLiteral("ApchqFrm4")}) company.EmptyTable(name);
  Table pageTable(company, t.Page), partsTable(company, QStringLiteral("ApchqFrm4")), rows(company, t.Items);
  for (Table* table : {&pageTable, &partsTable, &rows}) table->Open();
  pageTable.Append();
  const double sizes[] = {page.Length, page.Width, page.HeaderLen, page.DetailLen, page.FooterLen};
  // Page sizes go into the first five fields by position, in the order Length, Width, HeaderLen,
  // DetailLen, FooterLen.
  for (int i = 0; i < 5; ++i) pageTable.Fields(i).SetAsFloat(sizes[i]);
  pageTable.Post();
  partsTable.Append();
  // The five flag values also go in by position, in ApchqFrm4TableDef's field order.
  for (int i = 0; i < 5; ++i) partsTable.Fields(i).SetAsInteger(parts[static_cast<size_t>(i)]);
  partsTable.Post();
  for (const TChequeLayoutItem& item : items) {
    rows.Append();
    // The item's field and band are taken as UTF-8 bytes; the field names carry the layout table's
    // prefix.
    rows.FieldByName(t.Prefix + QStringLiteral("_field")).SetAsString(QString::fromUtf8(item.Field));
    rows.FieldByName(t.Prefix + QStringLiteral("_band")).SetAsString(QString::fromUtf8(item.Band));
    rows.FieldByName(t.Prefix + QStringLiteral("_line")).SetAsFloat(item.Line);
    rows.FieldByName(t.Prefix + QStringLiteral("_pos")).SetAsFloat(item.Pos);
    rows.Post();
  }
}

int ChequeStubRowsHeld(int stubPixels) {
  // Counts the rows that start above the fill margin: ceil((pixels - 10) / 23). A 200-pixel stub
  // holds 9 (190 of room, and the ninth row starts at 184); 10 pixels or fewer hold none.
  const int room = stubPixels - kStubFillMargin;
  return room > 0 ? (room + kRowHeight - 1) / kRowHeight : 0;
}

void Tchqprint_qrfrm1::QuickRep1AfterPrint() {
  // The master link is dropped before the tables close, so the line source no longer follows the
  // header table.
  lineSource_.SetMasterLink(nullptr, QString(), QString());
  // Closing the scratch table cancels its unsaved row.
  for (Table* t : {&cheques_, &lines_, &ctrl_, &virmem_}) t->Close();
}

namespace {

// The layout tables are the company's, written by its format maintenance.
const TCompanyTables kChequeLayoutTables(12, [] {
  // Gives the company its four format-table definitions: layout items, page, fonts and the
  // part-flag table `ApchqFrm4`.
  const TLayoutTables t = ChequeLayoutTables();
  return QList<TTableDef>{LayoutItemsTableDef(t), LayoutPageTableDef(t), LayoutFontsTableDef(t), ApchqFrm4TableDef()};
});

}  // namespace
