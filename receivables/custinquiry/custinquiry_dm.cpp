/*
 * Extends the shared inquiry data with what only the client inquiry has: the price-list name, the
 * period names and the gas-cylinder balances. CreateTables lets the base create its tables first,
 * then makes the session's cylinder table and adds `ivctrl`, `Periods`, `FaCylinder` and that
 * session table, the last bound to the Cylinders source. FillCylinders closes the session table,
 * refills it for the current client, reopens it and tells the bound grid to reset.
 */
#include "receivables/custinquiry/custinquiry_dm.h"

#include "receivables/common/client_inquiry.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/books/ctrl.h"
#include "runtime/link/linku.h"

// The Cylinders source is created here, before CreateTables, because AddTable binds the session
// table to it. Auto-edit is off, so the grid never starts an edit.
Tcustinquiry_dm::Tcustinquiry_dm(QObject* owner) : TInquiryData(owner, ReceivablesInquiryProfile()) {
  setObjectName(QStringLiteral("custinquiry_dm"));
  Cylinders = new TDataSource(this);
  Cylinders->setObjectName(QStringLiteral("DataSource4"));
  Cylinders->SetAutoEdit(false);
}

Tcustinquiry_dm::~Tcustinquiry_dm() = default;

void Tcustinquiry_dm::CreateTables() {
  TInquiryData::CreateTables();
  // The session's own cylinder table, made (or emptied) before it opens.
  cylinderName_ = CreateCylinderTable(*Db(), LinkSection.SessionNo);
  Ivctrl = AddTable(QStringLiteral("ivctrl"));
  Periods = AddTable(QStringLiteral("Periods"));
  FaCylinder = AddTable(QStringLiteral("FaCylinder"));
  FaCylinder->SetKeysetOnly(true);
  CliCyln = AddTable(cylinderName_, Cylinders);
}

QString Tcustinquiry_dm::PriceListName() {
  if (!HasParty()) return QString();
  // ChoiceIndex gives a negative index when the client's number matches no choice, and the name is
  // then empty.
  const QList<TNumberedChoice> choices = PriceListChoices(*Ctrl, Ivctrl);
  const int index = ChoiceIndex(choices, Cli->FieldByName(QStringLiteral("Cli_price_list")).AsInteger());
  return index < 0 ? QString() : choices[index].Text;
}

QStringList Tcustinquiry_dm::PeriodNames() {
  QStringList names;
  // Always 12 names, one per period from 1 to 12, whatever PeriodName returns for each.
  for (int period = 1; period <= 12; ++period) names << PeriodName(*Periods, period);
  return names;
}

void Tcustinquiry_dm::FillCylinders() {
  // Closed before refilling and reopened afterwards. Without a current client nothing is filled,
  // and the table reopens as it stands.
  CliCyln->Close();
  if (HasParty()) FillCylinderTable(*Db(), cylinderName_, CurrentText(Profile().partyCode));
  CliCyln->Open();
  // A reset makes the bound grid reload from the reopened table.
  Cylinders->DataChanged(TDataChange::Reset);
}
