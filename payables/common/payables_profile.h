#pragma once
// The payables ledger for the entry engine: suppliers, `cap`, `apori`, the
// purchases journal and the payables control accounts; and the payments
// to suppliers.

#include "ledger/entry.h"
#include "ledger/inquiry.h"
#include "ledger/payment_profile.h"

const TLedgerProfile& PayablesProfile();

// The payables ledger for the payment engine: disbursements (journal 4 and
// the journals of the supplier's currency), the distribution `aptmp`, the
// default accounts `Ctrl_ap_disb_accnt1`..8 and the supplier's own bank
// account, the documents `cdorihdr`/`cdoridet`, `concil` rows of type 2; a
// remainder of the payables debit is a credit note ("5"), of the credit a
// debit note ("4").
const TPaymentProfile& PayablesPaymentProfile();

// The payables ledger for the inquiry: the suppliers `sup` and their 31
// search fields, `cap` and `caph` by "BySupplier", the statement work table
// `Captmp`<N>, the aging fields `Ctrl_ap_days`1..4 and `Ctrl_ap_dname`1..5,
// the purchase statistics `sastats` (costs and quantities) and their years
// in "SastatYears"; message lines 5 to 8.
const TInquiryProfile& PayablesInquiryProfile();
