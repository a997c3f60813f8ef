#pragma once
// The receivables side of the party inquiry: its profile, the sales
// statistics `svstatc` and their yearly archives, the gas-cylinder
// movements `FaCylinder` and the per-session cylinder balances
// `CliCyln`<N>. No widgets.

#include <QString>

#include "ledger/inquiry.h"
#include "runtime/db/database.h"
#include "runtime/db/table_def.h"

// The receivables ledger for the inquiry: the clients `cli` and their 43
// search fields, `car` and `carh` by "ByClient", the statement work table
// `Cartmp`<N>, the aging fields `Ctrl_ar_days`1..4 and `Ctrl_ar_dname`1..5,
// the sales statistics `svstatc` (sales and costs, costs shown as
// "###,##0.00", quantities) and their years in "SvstatYears"; message lines
// 5, 6, 10 and 11.
const TInquiryProfile& ReceivablesInquiryProfile();

// Sales statistics, one row per client: `Svstatc_client` (key), then
// `Svstatc_dols1`..52 and `Svstatc_cost1`..52 (money), `Svstatc_Qty1`..52
// (float). A company table.
TTableDef SvstatcTableDef();
// A yearly archive: "svstatc" followed by a year of four digits, with the
// same fields. Any other name raises an Exception.
TTableDef SvstatcArchiveTableDef(const QString& name);

// Gas-cylinder movements per client, written outside the system and only
// read here; index "ByClient" on `FaCylinder_Client`. A company table.
TTableDef FaCylinderTableDef();
// A session's cylinder balances: client, line and item code, delivered,
// received, net and the product's description; indexed on client, line
// code and item code.
TTableDef CliCylnTableDef();
// Creates (or empties) the session's cylinder table; returns its name.
QString CreateCylinderTable(Database& db, int sessionNo);
// Refills the session's cylinder table `workTable` with one row per line
// and item code of `client`'s movements: the delivered and received sums,
// the net Σ(delivered − received) plus the opening quantity of the rows
// without invoice, and the product's `Ivprod_desc_1` (empty when the
// product is missing). One atomic write of set-based statements; returns
// the rows written.
int FillCylinderTable(Database& db, const QString& workTable, const QString& client);
