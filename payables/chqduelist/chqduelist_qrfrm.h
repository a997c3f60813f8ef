#pragma once
// The report of the list of cheques to be issued: the cheque list report
// (payables/common) over the pending cheques, with each cheque's number and
// the due-date line. The widget only carries the report's labels for the
// language table (it is never shown).

#include <QWidget>

#include "payables/common/cheque_list_report.h"

class Table;

class Tchqduelist_qrfrm : public QWidget {
  Q_OBJECT
 public:
  explicit Tchqduelist_qrfrm(QWidget* parent = nullptr);
  ~Tchqduelist_qrfrm() override;

  // The report reads `cheques` (`apchqh`, open, in its primary order) and,
  // for each cheque, its lines in `lines` (`apchqd`, open).
  void SetTables(Table& cheques, Table& lines);
  // Before printing: the heading's labels and the report's currency.
  void QuickRep1BeforePrint(const TChequeReportHeading& heading);
  TReport* QuickRep1 = nullptr;

 private:
  TChequeListReport report_;
};
