/*
 * Supplies the payables variants of three profiles: ledger, payment and inquiry. Each one maps
 * shared ledger, payment and inquiry settings onto the supplier table `sup`, the transaction table
 * `cap`, and related control, history and work tables. Each profile is a function-local static
 * filled once by a lambda and returned by const reference, so every call sees the same object.
 */
#include "payables/common/payables_profile.h"

#include "runtime/books/archive_years.h"

const TLedgerProfile& PayablesProfile() {
  // The lambda runs only on the first call, and C++ makes that initialization of a local static
  // thread-safe. Later calls return the stored profile.
  static const TLedgerProfile profile = [] {
    TLedgerProfile p;
    p.Ledger = TLedger::Payables;
    p.Journal = TJournal::Purchases;
    p.Sign = -1;
    p.PartyTable = QStringLiteral("sup");
    p.PartyCode = QStringLiteral("Sup_code");
    p.PartyName = QStringLiteral("Sup_name");
    p.PartyCurrency = QStringLiteral("Sup_currency");
    p.PartyBalance = QStringLiteral("Sup_current_bal");
    // These four supplier fields hold the last purchase date and amount, and the month and
    // year-to-date purchase totals.
    p.PartyLastDate = QStringLiteral("Sup_date_last_purch");
    p.PartyLast = QStringLiteral("Sup_last_purch");
    p.PartyMonth = QStringLiteral("Sup_purch_mth");
    p.PartyYear = QStringLiteral("Sup_purch_ytd");
    p.LastReplaced = false;
    p.TrxTable = QStringLiteral("cap");
    p.TrxParty = QStringLiteral("Cap_supplier");
    p.TrxInvoice = QStringLiteral("Cap_invoice");
    p.TrxRef = QStringLiteral("Cap_ref");
    p.TrxDate = QStringLiteral("Cap_date");
    p.TrxType = QStringLiteral("Cap_type");
    p.TrxDueDate = QStringLiteral("Cap_du_date");
    p.TrxAmount = QStringLiteral("Cap_amount");
    p.TrxMemo = QStringLiteral("Cap_memo");
    p.TrxUser = QStringLiteral("Cap_user");
    p.TrxStamp = QStringLiteral("Cap_stamp");
    p.OriTable = QStringLiteral("apori");
    p.OriParty = QStringLiteral("Supplier");
    p.OriDirect = QStringLiteral("Direct_cash_purchase");
    p.OriOrder = QStringLiteral("PO");
    p.ControlAccount = QStringLiteral("Ctrl_ap_accnt");
    p.ControlCurrencyStem = QStringLiteral("Ctrl_ap_curr");
    p.PartyAccountStem = QStringLiteral("Sup_accnt");
    p.DefaultAccountStem = QStringLiteral("Ctrl_ap_purch_accnt");
    return p;
  }();
  return profile;
}

const TPaymentProfile& PayablesPaymentProfile() {
  static const TPaymentProfile profile = [] {
    TPaymentProfile p;
    // Reading the ledger profile inside this initializer builds it first, even when the payment
    // profile is requested before it.
    p.Ledger = PayablesProfile();
    p.Journal = TJournal::Disbursements;
    p.DefaultAccountStem = QStringLiteral("Ctrl_ap_disb_accnt");
    p.PartyBankAccount = QStringLiteral("Sup_bank_account");
    p.BankByCurrency = false;
    p.DistributionPrefix = QStringLiteral("aptmp");
    p.HeaderTable = QStringLiteral("cdorihdr");
    p.LineTable = QStringLiteral("cdoridet");
    p.DocumentParty = QStringLiteral("Supplier");
    p.NoPartyFlag = QStringLiteral("Not_to_sup");
    p.ConcilType = 2;
    p.DueDateFromInvoice = true;
    // The remainder types are kept as strings, not numbers.
    p.DebitRemainderType = QStringLiteral("5");
    p.CreditRemainderType = QStringLiteral("4");
    p.PartyLastPayment = QStringLiteral("Sup_date_last_pmt");
    return p;
  }();
  return profile;
}

const TInquiryProfile& PayablesInquiryProfile() {
  static const TInquiryProfile profile = [] {
    TInquiryProfile p;
    p.transactions = QStringLiteral("cap");
    p.history = QStringLiteral("caph");
    p.partyIndex = QStringLiteral("BySupplier");
    // Eight source fields, from `Cap_supplier` to `Cap_amount`. The work list below has seven, and
    // its first six follow the same order as the first six names here.
    p.sourceFields = {QStringLiteral("Cap_supplier"), QStringLiteral("Cap_invoice"), QStringLiteral("Cap_ref"),
                      QStringLiteral("Cap_date"),     QStringLiteral("Cap_type"),    QStringLiteral("Cap_seq"),
                      QStringLiteral("Cap_du_date"),  QStringLiteral("Cap_amount")};
    p.workPrefix = QStringLiteral("Captmp");
    // The third name, "captmp_ref", is lower-case, unlike the other work fields. It is kept as
    // written.
    p.workFields = {QStringLiteral("Captmp_supplier"), QStringLiteral("Captmp_invoice"), QStringLiteral("captmp_ref"),
                    QStringLiteral("Captmp_date"),     QStringLiteral("Captmp_type"),    QStringLiteral("Captmp_seq"),
                    QStringLiteral("Captmp_balance")};
    p.agingDays = QStringLiteral("Ctrl_ap_days");
    p.agingNames = QStringLiteral("Ctrl_ap_dname");
    p.partyTable = QStringLiteral("sup");
    p.partyCode = QStringLiteral("Sup_code");
    p.partyName = QStringLiteral("Sup_name");
    p.partyEmail = QStringLiteral("Sup_email");
    p.partyCurrency = QStringLiteral("Sup_currency");
    p.partyCopies = QStringLiteral("Sup_copies");
    p.partyDates = {QStringLiteral("Sup_date_created"), QStringLiteral("Sup_date_last_purch"),
                    QStringLiteral("Sup_date_last_pmt")};
    p.partyAmounts = {QStringLiteral("Sup_current_bal"), QStringLiteral("Sup_last_purch"),
                      QStringLiteral("Sup_purch_mth"), QStringLiteral("Sup_purch_ytd")};
    // Plain literals are wrapped with QLatin1String. Thirty-one supplier fields are searchable,
    // from `Sup_code` to `Sup_currency`.
    for (const char* name :
         {"Sup_code", "Sup_name", "Sup_adr1", "Sup_adr2", "Sup_city", "Sup_prov", "Sup_country", "Sup_postal_code",
          "Sup_tel", "Sup_fax", "Sup_contact", "Sup_contact_tel", "Sup_email", "Sup_terr", "Sup_language",
          "Sup_date_created", "Sup_date_last_purch", "Sup_date_last_pmt", "Sup_po_req", "Sup_du_days",
          "Sup_credit_limit", "Sup_pmt_discount", "Sup_purch_discount", "Sup_current_bal", "Sup_last_purch",
          "Sup_purch_mth", "Sup_purch_ytd", "Sup_comments", "Sup_user", "Sup_stamp", "Sup_currency"})
      p.searchFields << QLatin1String(name);
    p.statsTable = QStringLiteral("sastats");
    p.statsYearsFile = QLatin1String(kPurchaseStatsYearsFile);
    // Designated initializers set only the named members. The Cost column keeps the default for
    // `quantity`, and only the Qty column is marked as a quantity.
    p.statsColumns = {{.prefix = QStringLiteral("Cost"), .total = QStringLiteral("totcost")},
                      {.prefix = QStringLiteral("Qty"), .total = QStringLiteral("totqty"), .quantity = true}};
    return p;
  }();
  return profile;
}
