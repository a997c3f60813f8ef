#pragma once
// The report of undone transactions of one supplier: per archived `cap`
// row its invoice, reference, dates, type, amount, who undid it and when,
// followed by its archived journal lines and ledger rows; then the number
// of rows. It reads `cpayundo` and `glundoap` through cursors of its own.

#include <QString>
#include <functional>
#include <memory>

#include "runtime/report/list_report_form.h"
#include "runtime/report/report_data.h"
#include "runtime/report/report_items.h"

class Database;

class Tcustrevert_qrfrm : public TListReportForm {
  Q_OBJECT

 public:
  explicit Tcustrevert_qrfrm(QWidget* parent = nullptr);
  ~Tcustrevert_qrfrm() override;

  // Opens the report's cursors on `db` for the undone rows of `supplier`
  // (its code and name in the header; `typeName` names a row's type), runs
  // `action` on the report (print, preview) and closes the cursors, also
  // when `action` throws.
  void Run(Database& db, const QString& supplier, const QString& name,
           const std::function<QString(const QString&)>& typeName, const std::function<void(TReport&)>& action);

  TReportLabel* SupplierValue = nullptr;
  TReportBand* LinesBand = nullptr;
  TReportSum* DeletedCount = nullptr;

 private:
  class TLines;
  TFilteredDataSource rows_;
  std::unique_ptr<TLines> lines_;
};
