#pragma once
// The list of deposits' report: per deposit its number, client, the
// client's name (or the name the deposit was written with), date and
// amount; then the number of deposits and their total in the bank
// account's currency. It reads `concil` through a cursor of its own
// (SelectDeposits) and the clients' names by key from `cli`.

#include <QString>
#include <functional>

#include "receivables/depolist/depolist_dm.h"
#include "runtime/report/list_report_form.h"
#include "runtime/report/report_data.h"
#include "runtime/report/report_items.h"

class Database;

class Tdepolist_qrfrm : public TListReportForm {
  Q_OBJECT

 public:
  explicit Tdepolist_qrfrm(QWidget* parent = nullptr);
  ~Tdepolist_qrfrm() override;

  // Opens the report's cursors on `db` for `selection` in `order`, shows the
  // bank account's description in the header and its currency's symbol in
  // the amounts, runs `action` on the report (print, preview, export) and
  // closes the cursors, also when `action` throws. The date and time of the
  // header are taken now.
  void Run(Database& db, const TDepositSelection& selection, TDepositOrder order,
           const std::function<void(TReport&)>& action);

  TReportLabel* BankValue = nullptr;

 private:
  TFilteredDataSource rows_;
};
