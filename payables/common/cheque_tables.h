#pragma once
// The pending cheque list of a company folder (`apchqh`, the cheques waiting
// to be printed and posted, and `apchqd`, the invoices each one pays), the
// recurring cheques of the same layout (`recchqh`, `recchqd`) and the
// per-session print tables (`apchqh<N>`, `apchqd<N>`).
//
// Records move between these tables field by field by position, so each
// layout is declared once, as a field list, and every table of it is built
// from that list.
//
// Keys: `Apchqh_seq` is the unique primary key of a header table, and so
// its walk order (the order cheques are numbered and printed). Lines are
// keyed by their `Apchqd_inc`; the index "BySeq" on (`Apchqd_seq`,
// `Apchqd_inc`) gives the lines of one cheque in the order they were added.

#include <QList>
#include <QString>

#include "runtime/db/table_def.h"

class Table;

// The 33 header fields: `Apchqh_seq`, `Apchqh_fou`, `Apchqh_date_imp`, the
// payee's name and address, `Apchqh_cheque`, `Apchqh_Montant`,
// `Apchqh_accnt1` .. `Apchqh_accnt10`, `Apchqh_dist1` .. `Apchqh_dist10`,
// `Apchqh_desc`.
QList<TFieldDef> ChequeHeaderFields();
// The 9 line fields: `Apchqd_seq`, `Apchqd_inc` (autoincrement),
// `Apchqd_fou`, `Apchqd_invoice`, `Apchqd_date`, `Apchqd_du_date`,
// `Apchqd_montant`, `Apchqd_esc`, `Apchqd_payment`.
QList<TFieldDef> ChequeLineFields();
inline constexpr int kChequeSlots = 10;  // distribution slots of a header

// Pending cheques and their lines (company tables).
TTableDef ApchqhTableDef();
TTableDef ApchqdTableDef();
// Recurring cheques and their lines (company tables), the same layouts.
TTableDef RecchqhTableDef();
TTableDef RecchqdTableDef();

// The designs of the per-session print tables, for PrepareSessionTable with
// the prefixes "apchqh" and "apchqd": the header layout, and the line layout
// followed by the print fields `ChequeNum`, `SuppCode`, `SuppName`,
// `ChequeDate`, `CompName` and `ChequeAmt`.
TTableDef ChequePrintHeaderDesign();
TTableDef ChequePrintLineDesign();

// Copies the current record of `from` into the record of `to` in edit or
// insert, field by field by position, for tables of one layout (`to` may
// have more fields; they are left alone). Autoincrement fields (`Apchqd_inc`)
// are never copied, nor the first field (`Apchqh_seq`, `Apchqd_seq`) when
// `skipFirst` is set: the caller numbers the copy.
void CopyChequeRecord(Table& from, Table& to, bool skipFirst);
