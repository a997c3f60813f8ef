#include "receivables/common/receivables_profile.h"

const TLedgerProfile& ReceivablesProfile() {
  static const TLedgerProfile profile = [] {
    TLedgerProfile p;
    p.Ledger = TLedger::Receivables;
    p.Journal = TJournal::Sales;
    p.Sign = 1;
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
    p.TrxFromParty = {{QStringLiteral("Car_slsm"), QStringLiteral("Cli_salesrep")}};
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
