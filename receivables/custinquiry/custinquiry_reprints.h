#pragma once
// The client inquiry's reprints: the reprint engine (ledger/reprints.h) on
// the receivables ledger, and the client's own documents, the invoices of
// the invoicing module (current `fahdr`/`fadet` and archived
// `fahdra`/`fadeta`) with their costs and margins. No windows but the
// report's hidden form.

#include <QDateTime>
#include <QString>
#include <memory>

#include "ledger/reprints.h"
#include "runtime/settings/currency.h"

// The documents only clients have.
inline const QString kReprintInvoice = QStringLiteral("invoice");
inline const QString kReprintArchivedInvoice = QStringLiteral("archivedInvoice");

// The receivables ledger for the reprints: the statement on `car` or
// `carh` (`Car_user`, `Car_stamp`), `arori` ("Sales and adjustments",
// "Direct cash sale"), `crorihdr`/`croridet` ("Cash receipts", "Receipt
// not from a client", "NSF cheque"); type "2" the receipt; any other type
// the archived invoice, the current invoice, the sales entry, then the
// receipt (a receipt's remainder note); lines 7, 8 and 9.
const TReprintProfile& ClientReprintProfile();

// The invoice of the statement row on its form `Tbillregister_qrfrm`
// (current) or `Tbillregister_qrfrm2` (archived).
QString InvoiceReportForm(bool archived);

// The client whose statement the row is (the inquiry's current client).
struct TInvoiceClient {
  QString code;
  QString name;
};

// One layout for both: the invoice (found by the dispatch) and its lines
// as a detail set, the totals, the payment methods named in `ctrl`, the
// margin and markup of each line and of the invoice. The archived one
// prints who entered the statement row and when. Before the preview: the
// international tax titles when the flag asks, and the home currency.
std::unique_ptr<TReprintReport> BuildInvoiceReport(TReport& report, TReprintLinks& links, const TReprintRow& row,
                                                   bool archived, const TInvoiceClient& client);

// A line's margin, (total - cost) / total x 100, and markup, (total -
// cost) / cost x 100, as "##0.00"; empty when the divisor is 0.
QString LineMargin(Currency total, Currency cost);
QString LineMarkup(Currency total, Currency cost);
// The invoice's, from the exact sums of its lines: current "##0.00", or
// "0.00" for a divisor of 0; archived in the general number format, or "0".
QString InvoiceMargin(Currency total, Currency cost, bool archived);
QString InvoiceMarkup(Currency total, Currency cost, bool archived);
