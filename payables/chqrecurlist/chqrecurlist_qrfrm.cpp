/*
 * The report form of the recurring cheque list, using the shared cheque list design without the
 * cheque number and the due line. Run opens the selected headers and every line on local cursors,
 * binds them to the report only while the action runs, and fills the heading's currency slot from
 * the chosen bank. When no cheque matches, it returns false before opening the lines, and the
 * action is not run.
 */
#include "payables/chqrecurlist/chqrecurlist_qrfrm.h"

#include <QScopeGuard>

#include "runtime/db/table.h"

namespace {

const QString kTitle = QStringLiteral("List of recurring cheques");

TChequeListDesign RecurringListDesign() {
  TChequeListDesign d;
  d.Title = kTitle;
  d.ChequeNumber = false;
  d.DueLine = false;
  return d;
}

}  // namespace

Tchqrecurlist_qrfrm::Tchqrecurlist_qrfrm(QWidget* parent) : QWidget(parent), report_(this, RecurringListDesign()) {
  setObjectName(QStringLiteral("chqrecurlist_qrfrm"));
  setWindowTitle(kTitle);
  QuickRep1 = report_.Report();
}

Tchqrecurlist_qrfrm::~Tchqrecurlist_qrfrm() = default;

bool Tchqrecurlist_qrfrm::Run(Database& db, const TRecurringChequeSelection& selection, TChequeReportHeading heading,
                              const std::function<void(TReport&)>& action) {
  Table cheques(db, QStringLiteral("recchqh")), lines(db, QStringLiteral("recchqd"));
  SelectRecurringCheques(cheques, selection);
  cheques.First();
  if (cheques.Eof()) return false;
  lines.SetReadOnly(true);
  lines.Open();
  report_.SetTables(cheques, lines);
  // The cursors are locals of this call, so the report must drop them before they are destroyed
  // when Run returns.
  auto release = qScopeGuard([this] { report_.ClearTables(); });
  // The bank's slot selects the currency the heading uses.
  heading.CurrencySlot = selection.Bank.Slot;
  report_.BeforePrint(heading, windowTitle());
  action(*QuickRep1);
  return true;
}
