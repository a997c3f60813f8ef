#pragma once
// The receivables ledger for the entry engine: clients, `car`, `arori`, the
// sales journal and the receivables control accounts; and the receipts
// from clients.

#include "ledger/entry.h"
#include "ledger/payment_profile.h"

const TLedgerProfile& ReceivablesProfile();

// The receivables ledger for the payment engine: receipts (journal 2 and
// the journals of the client's currency), the distribution `artmp`, the
// default accounts `Ctrl_cr_accnt1`..8 (a bank account among them replaced
// by the bank account of the client's currency when that one is set), the
// documents `crorihdr`/`croridet` with the "NSF cheque" flag, `concil` rows
// of type 1 (deposits), payment rows due on the receipt's date carrying the
// invoice's sales representative; a remainder of the receivables debit is a
// debit note ("4"), of the credit a credit note ("5"). On the client: the
// payment statistics (`Cli_AvgDaysPay` the days from each paid invoice's
// date to the receipt, `Cli_AvgNumInvoices` the rows paid), the credit hold
// released when the balance falls below a credit limit that is not 0, and
// `Cli_nsf_date` when the NSF box is still checked once the lines are
// posted (a debit on the home receivables account unchecks it).
const TPaymentProfile& ReceivablesPaymentProfile();
