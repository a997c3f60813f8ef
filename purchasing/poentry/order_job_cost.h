#pragma once
// The job-cost row of a purchase order, while job costing is in use: the
// project step of Accept (the project dialog, before the header is posted)
// chooses the period, or is cancelled; the save then writes inside its
// write, where the row commits or rolls back with the order.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "purchasing/common/job_cost.h"
#include "purchasing/poentry/order_entry.h"

class TOrderJobCost : public QObject {
  Q_OBJECT
 public:
  // Hooks the save of `entry` (InsideSaveWrite); a child of it.
  // `typeDescription`: the module's message line for the row's type.
  TOrderJobCost(TOrderEntry& entry, Database& order, QString typeDescription);
  ~TOrderJobCost() override;

  // OK of the project dialog: the next save writes the order's row in
  // period `period`, for the project of `Cfhdr_project`.
  void Choose(int period);
  // Cancel of the dialog: the next save writes no row and deletes none.
  void Skip();

  // Inside the save's write: when `jctrans` holds a committed row (type 3)
  // of the order's number, its order rows (type 4) are deleted; then,
  // unless `Cfhdr_UpdatedJC` is set, the row of type 4: the order's total
  // as volume and total, its date and number, the supplier's name.
  void Write();

 private:
  TOrderEntry& entry_;
  TJobCostWriter writer_;
  std::unique_ptr<Table> sup_;
  QString typeDescription_;
  std::optional<int> period_;
};
