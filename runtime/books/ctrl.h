#pragma once
// The company's control record `ctrl` (one row in the company folder) and
// its table of period names `Periods`. Outside modules create and maintain
// both; the plug-ins read them by field name and write a few single fields.

#include <QString>
#include <array>

#include "runtime/db/table.h"
#include "runtime/db/table_def.h"

// Every field of the control record that the modules read or write, with
// its type: Integer fields are Long, Boolean Logical, Float Number, text
// fields Text of their width (20 when none is given).
TTableDef CtrlTableDef();

// `Periods`: `Period_no` (key) and `Period_mth`, the period's name.
TTableDef PeriodsTableDef();

// The ledger whose current period a module posts in.
enum class TLedger { Payables, Receivables };

// The ledger's current period of the control record (`Ctrl_ap_period` or
// `Ctrl_ar_period`) on its current row: the session period a module starts
// with. Its changes for the session are never written back.
int LedgerPeriod(Table& ctrl, TLedger ledger);

// `Period_mth` of the period `period`, empty when `Periods` has no such row.
// The table is searched on its primary index.
QString PeriodName(Table& periods, int period);

// A period's stored name as the session's language says it: a name that is
// line k of the standard names `english` or `french` (periods 0 to 13: the
// opening, the twelve months, the year end; case ignored) gives line k of
// `session`; any other name is shown as stored.
QString PeriodNameIn(const QString& stored, const QStringList& english, const QStringList& french,
                     const QStringList& session);

// The window caption of an entry screen's session period: `prefix`, the
// period, " : " and its name in the session's language (PeriodNameIn with
// the runtime language table's standard names); period 0 gives `prefix` +
// "0" alone when `plainZero`.
QString SessionPeriodCaption(Table& periods, const QString& prefix, int period, bool plainZero);
// The caption after the session period was changed while the ledger's own
// period is 0: `prefix` + "0" + `afterZero` + the new period, no name read.
QString ZeroLedgerPeriodCaption(const QString& prefix, const QString& afterZero, int period);

// The control record's currencies: `SetRates` with 1.0 and `Ctrl_curr1_rate`
// .. `Ctrl_curr4_rate`; `InitCurrencies` with `Ctrl_curr1_sign` ..
// `Ctrl_curr4_sign` (the current row of `ctrl`).
void SetRatesFromCtrl(Table& ctrl);
void InitCurrenciesFromCtrl(Table& ctrl);

// The five bank accounts of the control record, `Ctrl_bank_accnt1` ..
// `Ctrl_bank_accnt5`: those of currencies 0 to 4 (the current row of `ctrl`).
std::array<int, 5> BankAccountSlots(Table& ctrl);
