/*
 * Builds the report for the list of cheques to be issued on the shared cheque list report, with
 * its own title, and exposes that report as QuickRep1.
 */
#include "payables/chqduelist/chqduelist_qrfrm.h"

namespace {

TChequeListDesign DueListDesign() {
  TChequeListDesign d;
  d.Title = QStringLiteral("List of cheques to be issued");
  return d;
}

}  // namespace

Tchqduelist_qrfrm::Tchqduelist_qrfrm(QWidget* parent) : QWidget(parent), report_(this, DueListDesign()) {
  setObjectName(QStringLiteral("chqduelist_qrfrm"));
  setWindowTitle(QStringLiteral("List of cheques to be issued"));
  // QuickRep1 points into report_, so it stays valid only as long as this widget lives.
  QuickRep1 = report_.Report();
}

Tchqduelist_qrfrm::~Tchqduelist_qrfrm() = default;

void Tchqduelist_qrfrm::SetTables(Table& cheques, Table& lines) { report_.SetTables(cheques, lines); }

// Without a title of its own, the report takes the translated caption.
void Tchqduelist_qrfrm::QuickRep1BeforePrint(const TChequeReportHeading& h) { report_.BeforePrint(h, windowTitle()); }
