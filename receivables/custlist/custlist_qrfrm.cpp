/*
 * Builds the two client lists on one base. TClientListReport lays out bold page headings and
 * detail fields through small helpers, and Run points its filtered row source at a fresh cursor on
 * each run. The detailed list prints a five-line address block per client and follows the chosen
 * order. The summary prints one line per client and always lists in code order. Run reads only the
 * fields the report shows plus the territory, applies the selection, and detaches the source once
 * the action returns or throws.
 */
#include "receivables/custlist/custlist_qrfrm.h"

#include "runtime/db/table.h"
#include "runtime/report/report_format.h"
#include "runtime/report/report_table_source.h"
#include "runtime/settings/regional.h"

namespace {

// The headings' second line. The detailed list's two-line tax headings put their first word one
// kLine above it.
constexpr double kHeadingTop = 64;  // the headings' second line
constexpr double kHeaderHeight = 84;

}  // namespace

// followsOrder decides whether Run honours the chosen order; when false the list is always in
// client code order. The base form is bound to rows_ from construction, and each run only swaps
// rows_'s source.
TClientListReport::TClientListReport(const QString& name, bool followsOrder, QWidget* parent)
    : TListReportForm(name, QStringLiteral("List of Clients"), kHeaderHeight, &rows_, parent),
      followsOrder_(followsOrder) {}

TClientListReport::~TClientListReport() = default;

TReportLabel* TClientListReport::Heading(const char* name, const QString& caption, double left, double top,
                                         double width, Qt::Alignment alignment) {
  TReportLabel* label = Label(PageHeader, name, caption, left, top, width, alignment);
  label->SetBold(true);
  return label;
}

TReportField* TClientListReport::Field(const char* field, double left, double top, double width,
                                       Qt::Alignment alignment, const QString& mask) {
  TReportField* item = TListReportForm::Field(Detail, &rows_, field, left, top, width, alignment);
  if (!mask.isEmpty()) item->SetDesignMask(mask);
  return item;
}

TReportLabel* TClientListReport::DetailLabel(const char* name, const QString& caption, double left, double top) {
  return Label(Detail, name, caption, left, top);
}

void TClientListReport::Run(Database& db, const TClientListSelection& selection, TClientListOrder order,
                            const std::function<void(TReport&)>& action) {
  // The cursor reads what the report prints and the filter tests.
  QStringList fields{QStringLiteral("Cli_terr")};
  // The list of fields read comes from the fields placed on the report, so adding a field to a
  // layout is enough to have it read.
  for (const TReportField* f : QuickRep1->findChildren<TReportField*>()) fields << f->Field();
  Table query(db);
  query.SetFieldsRead(fields);
  // The summary passes Clients whatever the order radio says, so only the detailed list sorts by
  // representative.
  SelectClients(query, selection, followsOrder_ ? order : TClientListOrder::Clients);
  TTableDataSource table(query);
  rows_.SetSource(&table);
  // Each row the statement returns still passes through the territory pattern, and a row whose
  // territory fails it is not printed.
  rows_.SetFilter([selection](const TReportDataSource& row) {
    return KeepsTerritory(selection, row.Value(QStringLiteral("Cli_terr")).toString());
  });
  // query and table are locals. Clearing the source and the filter on every exit keeps rows_ from
  // pointing at destroyed objects after Run returns.
  struct TDetach {
    TFilteredDataSource& rows;
    ~TDetach() {
      rows.SetSource(nullptr);
      rows.SetFilter({});
    }
  } detach{rows_};

  StampRun();
  // The print, preview or export happens here, while query and table still exist; the report has
  // to be done with the rows before the action returns.
  action(*QuickRep1);
}

// ---- The detailed list

namespace {

// Columns of the detailed list (report units from the left margin).
constexpr double kCode = 0, kName = 62, kProv = 185, kTel = 256, kShipVia = 345, kTaxPro = 444, kTaxFed = 502,
                 kLastSale = 556, kLastPmt = 614, kTer = 672, kCredit = 715, kRep = 782, kDis = 845,
                 kCreated = 892;
// Thousands grouped with no decimals: 12500 prints as 12,500.
const QString kCount = QStringLiteral("#,##0");
// Always two decimals: 5 prints as 5.00.
const QString kRate = QStringLiteral("0.00");
// A tax charged shows a mark; one not charged, nothing.
const QString kMark = QStringLiteral("X;");

}  // namespace

void TClientListReport::AddHeadings(std::initializer_list<THeading> headings) {
  for (const THeading& h : headings) Heading(h.name, QString::fromUtf8(h.caption), h.left, h.top, h.width, h.alignment);
}

void TClientListReport::AddFields(std::initializer_list<TColumn> columns) {
  for (const TColumn& c : columns) Field(c.field, c.left, c.top, c.width, c.alignment, c.mask);
}

Tcustlist_qrfrm::Tcustlist_qrfrm(QWidget* parent) : TClientListReport(QStringLiteral("custlist_qrfrm"), true, parent) {
  // above sits one kLine over top, so each "Tax" heading stands in the same column over
  // "Provincial" or "Federal".
  constexpr double top = kHeadingTop, above = kHeadingTop - kLine;
  constexpr auto right = Qt::AlignRight;
  AddHeadings({{"ClientHead", "Client", kCode, top},
               {"NameHead", "Name/Address", kName, top},
               {"TelHead", "Telephone", kTel, top},
               {"ShipViaHead", "Ship via", kShipVia, top},
               {"TaxProHead", "Tax", kTaxPro, above},
               {"TaxFedHead", "Tax", kTaxFed, above},
               {"ProvincialHead", "Provincial", kTaxPro, top},
               {"FederalHead", "Federal", kTaxFed, top},
               {"LastSaleHead", "Lst sale", kLastSale, top},
               {"LastPmtHead", "Lst Pmt", kLastPmt, top},
               {"TerHead", "Ter", kTer, top},
               {"CreditHead", "Credit", kCredit, top, 60, right},
               {"SalesrepHead", "Salesrep", kRep, top},
               {"DisHead", "Dis", kDis, top, 40, right},
               {"CreationHead", "Creation", kCreated, top}});
  // The four tax headings are kept so that UseInternationalWording can change their captions after
  // construction.
  TaxProHead = findChild<TReportLabel*>(QStringLiteral("TaxProHead"));
  TaxFedHead = findChild<TReportLabel*>(QStringLiteral("TaxFedHead"));
  ProvincialHead = findChild<TReportLabel*>(QStringLiteral("ProvincialHead"));
  FederalHead = findChild<TReportLabel*>(QStringLiteral("FederalHead"));

  // Per client: the name and address block, then one line of the rest.
  Detail->SetHeight(5 * kLine + 6);
  // Row offsets step by kLine. The name is at 0, the addresses at 1 and 2, city and province at 3,
  // and country and postal code at 4. The other columns share the first line, except the bill-to
  // code, which sits on the second line to the right of its label.
  AddFields({{"Cli_code", kCode, 0, 60},
             {"Cli_name", kName, 0, 190},
             {"Cli_adr1", kName, kLine, 190},
             {"Cli_adr2", kName, 2 * kLine, 190},
             {"Cli_city", kName, 3 * kLine, 120},
             {"Cli_prov", kProv, 3 * kLine, 67},
             {"Cli_country", kName, 4 * kLine, 120},
             {"Cli_postal_code", kProv, 4 * kLine, 67},
             {"Cli_tel", kTel, 0, 85},
             {"Cli_charge_to", kTel + 35, kLine, 50},
             {"Cli_ship_via", kShipVia, 0, 95},
             {"Cli_tax_pro", kTaxPro, 0, 55, Qt::AlignLeft, kMark},
             {"Cli_tax_fed", kTaxFed, 0, 50, Qt::AlignLeft, kMark},
             {"Cli_date_last_sale", kLastSale, 0, 55},
             {"Cli_date_last_pmt", kLastPmt, 0, 55},
             {"Cli_terr", kTer, 0, 40},
             {"Cli_credit_limit", kCredit, 0, 60, right, kCount},
             {"Cli_salesrep", kRep, 0, 60},
             {"Cli_discount", kDis, 0, 40, right, kRate},
             {"Cli_date_created", kCreated, 0, 60}});
  // The label starts at kTel on the second line and the bill-to field at kTel + 35, so the two
  // read as "Bill to" followed by the code.
  DetailLabel("BillToLabel", QStringLiteral("Bill to"), kTel, kLine);
}

// Language 2 gets the French captions and any other value the English ones. The provincial column
// becomes Tax 2 and the federal Tax 1, and the second heading line is blanked so only those words
// remain.
void Tcustlist_qrfrm::UseInternationalWording(int language) {
  const bool french = language == 2;
  TaxProHead->SetCaption(french ? QStringLiteral("Taxe 2") : QStringLiteral("Tax 2"));
  TaxFedHead->SetCaption(french ? QStringLiteral("Taxe 1") : QStringLiteral("Tax 1"));
  ProvincialHead->SetCaption(QString());
  FederalHead->SetCaption(QString());
}

// ---- The summary

namespace {

constexpr double kSumCode = 0, kSumName = 62, kSumTel = 266, kSumShipVia = 360, kSumTer = 474, kSumRep = 518,
                 kSumBillTo = 587, kSumLastSale = 661, kSumDis = 725, kSumCredit = 775;

}  // namespace

Tcustlist_qrfrm_2::Tcustlist_qrfrm_2(QWidget* parent)
    : TClientListReport(QStringLiteral("custlist_qrfrm_2"), false, parent) {
  constexpr double top = kHeadingTop;
  constexpr auto right = Qt::AlignRight;
  AddHeadings({{"ClientHead", "Client", kSumCode, top},
               {"NameHead", "Name", kSumName, top},
               {"TelHead", "Telephone", kSumTel, top},
               {"ShipViaHead", "Ship via", kSumShipVia, top},
               {"TerHead", "Ter", kSumTer, top},
               {"SalesrepHead", "Salesrep", kSumRep, top},
               {"BillToHead", "Bill to", kSumBillTo, top},
               {"LastSaleHead", "Lst sale", kSumLastSale, top},
               {"DisHead", "Dis", kSumDis, top, 45, right},
               {"CreditHead", "Credit", kSumCredit, top, 75, right}});
  // One line per client. Here the bill-to code has its own column after the representative instead
  // of a second line under the telephone.
  AddFields({{"Cli_code", kSumCode, 0, 60},
             {"Cli_name", kSumName, 0, 200},
             {"Cli_tel", kSumTel, 0, 90},
             {"Cli_ship_via", kSumShipVia, 0, 110},
             {"Cli_terr", kSumTer, 0, 40},
             {"Cli_salesrep", kSumRep, 0, 65},
             {"Cli_charge_to", kSumBillTo, 0, 70},
             {"Cli_date_last_sale", kSumLastSale, 0, 60},
             {"Cli_discount", kSumDis, 0, 45, right, kRate},
             {"Cli_credit_limit", kSumCredit, 0, 75, right, kCount}});
}
