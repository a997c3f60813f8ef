#pragma once
// "List of automatic purchase orders": one line per order a run wrote
// (`CfhdrTemp`, in the text order of the numbers, "10" before "9"), with
// its number, supplier and the supplier's name; the page header carries
// the company, the user, today, the run's date, the page and the time.

#include <QDate>
#include <QString>
#include <functional>

#include "runtime/report/list_report_form.h"
#include "runtime/report/report_data.h"
#include "runtime/report/report_items.h"

class Database;

class Tautobuy_qrfrm : public TListReportForm {
  Q_OBJECT

 public:
  explicit Tautobuy_qrfrm(QWidget* parent = nullptr);
  ~Tautobuy_qrfrm() override;

  // Reads the run's headers of `db` (the session that holds the work
  // tables) for `action` (preview, print); `runDate` is the run's "Date".
  void Run(Database& db, const QDate& runDate, const std::function<void(TReport&)>& action);

  TReportLabel* RunDateValue = nullptr;

 private:
  TFilteredDataSource rows_;
};
