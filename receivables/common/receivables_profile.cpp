/*
 * Builds, once per process, the two profiles that point the shared entry engine and payment engine
 * at the receivables tables, plus two hooks the payment engine calls while a receipt posts. The
 * entry profile maps each generic role (party, transaction, original document, control account) to
 * a `cli`, `car`, `arori` or `Ctrl_` name. The payment profile takes that ledger profile and adds
 * the receipt documents, the distribution prefix and the note types for remainders. The two hooks
 * share one value, `run.Flags[kNsfFlag]`: AfterReceiptLine may clear it per line, and
 * BeforeClientPost reads it when the client record is posted.
 */
#include "receivables/common/receivables_profile.h"

#include "ledger/payment_posting.h"
#include "runtime/db/table.h"

namespace {

// Key shared by the header flags of the payment profile and by both hooks; it must match the
// `Nsf_cheque` flag field that ReceiptDocumentTableDefs gives `crorihdr`.
const QString kNsfFlag = QStringLiteral("Nsf_cheque");

// A debit on the home receivables account is a returned cheque charged
// back: the client's NSF date is not set for it (the header keeps the box).
void AfterReceiptLine(const TPaymentLine& line, TPaymentRun& run) {
  // Only a strictly positive debit on `run.Control[0]` clears the flag; a credit, a zero debit or
  // another account leaves it alone, and nothing here sets it back to true.
  if (line.Account == run.Control[0] && line.Debit > Currency()) run.Flags[kNsfFlag] = false;
}

// Runs with `cli` on the client being posted and keeps running totals, not averages: the days are
// summed and the paid rows counted, so an average is their quotient. Example: two rows invoiced 10
// and 25 days before the receipt add 35 to `Cli_AvgDaysPay` and 2 to `Cli_AvgNumInvoices`. A row
// without a valid invoice date is counted but adds no days, and one dated after the receipt adds
// negative days.
void BeforeClientPost(Table& cli, TPaymentRun& run) {
  // Looks the field up by its Latin-1 name on every call.
  const auto f = [&cli](const char* name) -> TField& { return cli.FieldByName(QLatin1String(name)); };
  int days = 0;
  for (const TPaymentRowWritten& row : run.Rows)
    if (row.InvoiceDate.isValid()) days += static_cast<int>(row.InvoiceDate.daysTo(run.Document.Date));
  f("Cli_AvgDaysPay").SetAsInteger(f("Cli_AvgDaysPay").AsInteger() + days);
  f("Cli_AvgNumInvoices").SetAsInteger(f("Cli_AvgNumInvoices").AsInteger() + static_cast<int>(run.Rows.size()));
  // The hold is released here, never set.
  const int limit = f("Cli_credit_limit").AsInteger();
  // The limit is stored in whole units, so it is scaled by `Currency::kScale`, widened to 64 bits
  // first so the multiply cannot overflow an int. Example: a limit of 5000 releases the hold at a
  // balance of 4999.99 but not at 5000.00, because the test is strict; a limit of 0 never releases
  // it.
  if (limit != 0 && f("Cli_current_bal").AsCurrency() < Currency::FromCount(std::int64_t{limit} * Currency::kScale))
    f("Cli_credit_hold").SetAsBoolean(false);
  // `value()` yields false for a missing key, so the date is written only when the flag is present
  // and still true.
  if (run.Flags.value(kNsfFlag)) f("Cli_nsf_date").SetAsDate(run.Document.Date);
}

}  // namespace

// A function-local static, built once by the lambda on first call, so every caller shares one
// profile object.
const TLedgerProfile& ReceivablesProfile() {
  static const TLedgerProfile profile = [] {
    TLedgerProfile p;
    p.Ledger = TLedger::Receivables;
    p.Journal = TJournal::Sales;
    p.Sign = 1;
    // Every string below must match a field or table name defined in receivables_tables.cpp;
    // renaming in one place without the other breaks the engine's lookups.
    p.PartyTable = QStringLiteral("cli");
    p.PartyCode = QStringLiteral("Cli_code");
    p.PartyName = QStringLiteral("Cli_name");
    p.PartyCurrency = QStringLiteral("Cli_currency");
    p.PartyBalance = QStringLiteral("Cli_current_bal");
    p.PartyLastDate = QStringLiteral("Cli_date_last_sale");
    p.PartyLast = QStringLiteral("Cli_last_sale");
    p.PartyMonth = QStringLiteral("Cli_sales_mth");
    p.PartyYear = QStringLiteral("Cli_sales_ytd");
    p.LastReplaced = true;
    p.PartyHold = QStringLiteral("Cli_credit_hold");
    p.TrxTable = QStringLiteral("car");
    p.TrxParty = QStringLiteral("Car_client");
    p.TrxInvoice = QStringLiteral("Car_invoice");
    p.TrxRef = QStringLiteral("Car_ref");
    p.TrxDate = QStringLiteral("Car_date");
    p.TrxType = QStringLiteral("Car_type");
    p.TrxDueDate = QStringLiteral("Car_du_date");
    p.TrxAmount = QStringLiteral("Car_amount");
    p.TrxMemo = QStringLiteral("Car_memo");
    p.TrxUser = QStringLiteral("Car_user");
    p.TrxStamp = QStringLiteral("Car_stamp");
    // Pairs the row's `Car_slsm` with the client's `Cli_salesrep`.
    p.TrxFromParty = {{QStringLiteral("Car_slsm"), QStringLiteral("Cli_salesrep")}};
    // The two tax amounts of `car` are listed apart from the main amount.
    p.TrxZero = {QStringLiteral("Car_pro_tax"), QStringLiteral("Car_fed_tax")};
    p.OriTable = QStringLiteral("arori");
    p.OriParty = QStringLiteral("Client");
    p.OriDirect = QStringLiteral("Direct_cash_sale");
    p.ControlAccount = QStringLiteral("Ctrl_ar_accnt");
    p.ControlCurrencyStem = QStringLiteral("Ctrl_ar_curr");
    p.PartyAccountStem = QStringLiteral("Cli_accnt");
    p.DefaultAccountStem = QStringLiteral("Ctrl_sales_accnt");
    p.CheckOrder = TEntryCheckOrder::TotalsFirst;
    return p;
  }();
  return profile;
}

// Calls ReceivablesProfile inside its own initializer, so the ledger profile is always built first
// whichever function is called first.
const TPaymentProfile& ReceivablesPaymentProfile() {
  static const TPaymentProfile profile = [] {
    TPaymentProfile p;
    p.Ledger = ReceivablesProfile();
    p.Journal = TJournal::Receipts;
    p.DefaultAccountStem = QStringLiteral("Ctrl_cr_accnt");
    p.BankByCurrency = true;
    p.DistributionPrefix = QStringLiteral("artmp");
    p.HeaderTable = QStringLiteral("crorihdr");
    p.LineTable = QStringLiteral("croridet");
    p.DocumentParty = QStringLiteral("Client");
    p.NoPartyFlag = QStringLiteral("Not_from_cli");
    // The same key the two hooks read and write in `run.Flags`.
    p.HeaderFlags = {kNsfFlag};
    p.ConcilType = 1;
    p.DueDateFromInvoice = false;
    const QString slsm = QStringLiteral("Car_slsm");
    // Each open-document field is paired with the field of the same name, carrying the sales rep
    // and both taxes unchanged.
    p.OpenDocumentFields = {{slsm, slsm}, {QStringLiteral("Car_pro_tax"), QStringLiteral("Car_pro_tax")},
                            {QStringLiteral("Car_fed_tax"), QStringLiteral("Car_fed_tax")}};
    // Only the sales representative is carried onto the payment rows.
    p.PaymentRowFields = {{slsm, slsm}};
    p.DebitRemainderType = QStringLiteral("4");
    p.CreditRemainderType = QStringLiteral("5");
    p.PartyLastPayment = QStringLiteral("Cli_date_last_pmt");
    p.NoPartyActivatesGrid = false;
    p.DateBlankWhenIdle = true;
    // The line hook may clear the NSF flag that the party hook below then reads.
    p.AfterLine = AfterReceiptLine;
    p.BeforePartyPost = BeforeClientPost;
    return p;
  }();
  return profile;
}
