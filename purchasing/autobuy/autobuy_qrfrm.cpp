/*
 * Lays out the order list report and fills it for one run. The constructor places the page-header
 * labels and the three detail fields, each bound to `rows_` by its `CfhdrTemp` column name. Run
 * points `rows_` at a read-only cursor of `CfhdrTemp`, sets the run's date and stamp, and hands
 * the report to the caller's action. It then detaches the cursor again.
 */
#include "purchasing/autobuy/autobuy_qrfrm.h"

#include "runtime/db/table.h"
#include "runtime/report/report_format.h"
#include "runtime/report/report_table_source.h"
#include "runtime/settings/regional.h"

namespace {

constexpr double kRunDateTop = 36;  // the run's date under the user
constexpr double kHeadingTop = 54;  // the column headings
constexpr double kHeaderHeight = 72;
constexpr double kNumber = 0, kSupplier = 90, kName = 190;
constexpr double kRunDateLeft = 130;  // after its label in either language

}  // namespace

Tautobuy_qrfrm::Tautobuy_qrfrm(QWidget* parent)
    : TListReportForm(QStringLiteral("autobuy_qrfrm"), QStringLiteral("List of automatic purchase orders"),
                      kHeaderHeight, &rows_, parent) {
  Label(PageHeader, "RunDateLabel", QStringLiteral("Date of the orders:"), 0, kRunDateTop);
  RunDateValue = Label(PageHeader, "RunDateValue", QString(), kRunDateLeft, kRunDateTop);
  Label(PageHeader, "NumberHead", QStringLiteral("P.O."), kNumber, kHeadingTop)->SetBold(true);
  Label(PageHeader, "SupplierHead", QStringLiteral("Supplier"), kSupplier, kHeadingTop)->SetBold(true);
  Label(PageHeader, "NameHead", QStringLiteral("Name"), kName, kHeadingTop)->SetBold(true);
  // The detail fields sit on the same left offsets as their headings, with widths of 80, 90 and
  // 300.
  Field(Detail, &rows_, "Cfhdr_order_number", kNumber, 0, 80);
  Field(Detail, &rows_, "Cfhdr_supplier", kSupplier, 0, 90);
  Field(Detail, &rows_, "Cfhdr_SupplierName", kName, 0, 300);
}

Tautobuy_qrfrm::~Tautobuy_qrfrm() = default;

void Tautobuy_qrfrm::Run(Database& db, const QDate& runDate, const std::function<void(TReport&)>& action) {
  // The primary key (document, number) reads the numbers in text order.
  Table headers(db, QStringLiteral("CfhdrTemp"));
  headers.SetReadOnly(true);
  headers.Open();
  TTableDataSource table(headers);
  rows_.SetSource(&table);
  // `table` and `headers` live only for this call, so the guard clears the source on every exit,
  // including an exception from the action. `rows_` therefore never keeps a pointer to a dead
  // cursor.
  struct TDetach {
    TFilteredDataSource& rows;
    ~TDetach() { rows.SetSource(nullptr); }
  } detach{rows_};
  // The date is written with the regional short date format.
  RunDateValue->SetCaption(FormatDatePicture(runDate, FormatSettings().ShortDateFormat));
  StampRun();
  action(*QuickRep1);
}
