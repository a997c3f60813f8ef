#pragma once
// The list of recurring cheques' report: the cheque list report
// (payables/common) over the recurring cheques of the selection, without
// cheque numbers or due-date line. The widget only carries the report's
// labels for the language table (it is never shown).

#include <QWidget>
#include <functional>

#include "payables/chqrecurlist/chqrecurlist_dm.h"
#include "payables/common/cheque_list_report.h"

class Database;

class Tchqrecurlist_qrfrm : public QWidget {
  Q_OBJECT
 public:
  explicit Tchqrecurlist_qrfrm(QWidget* parent = nullptr);
  ~Tchqrecurlist_qrfrm() override;

  // Opens the report's cursors on `db` (`recchqh` set to `selection`, and
  // `recchqd` for the lines), prints `heading` (its currency slot is the
  // selection's bank entry's) and runs `action` on the report (print,
  // preview, export), then closes the cursors, also when `action` throws.
  // An empty selection runs nothing: returns whether `action` ran.
  bool Run(Database& db, const TRecurringChequeSelection& selection, TChequeReportHeading heading,
           const std::function<void(TReport&)>& action);

  TReport* QuickRep1 = nullptr;

 private:
  TChequeListReport report_;
};
