#include "payables/common/payables_profile.h"

const TLedgerProfile& PayablesProfile() {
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
    p.sourceFields = {QStringLiteral("Cap_supplier"), QStringLiteral("Cap_invoice"), QStringLiteral("Cap_ref"),
                      QStringLiteral("Cap_date"),     QStringLiteral("Cap_type"),    QStringLiteral("Cap_seq"),
                      QStringLiteral("Cap_du_date"),  QStringLiteral("Cap_amount")};
    p.workPrefix = QStringLiteral("Captmp");
    p.workFields = {QStringLiteral("Captmp_supplier"), QStringLiteral("Captmp_invoice"), QStringLiteral("captmp_ref"),
                    QStringLiteral("Captmp_date"),     QStringLiteral("Captmp_type"),    QStringLiteral("Captmp_seq"),
                    QStringLiteral("Captmp_balance")};
    p.agingDays = QStringLiteral("Ctrl_ap_days");
    p.agingNames = QStringLiteral("Ctrl_ap_dname");
    return p;
  }();
  return profile;
}
