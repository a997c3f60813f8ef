/*
 * Builds the receivables test data on top of the payables books: the receivables and sales
 * accounts in the control record and the chart, one sales representative and four clients, a
 * balanced sample sale, and the data root's territories and terms. It also assembles a client
 * maintenance session that wires the company and root tables into a maintenance engine.
 * CreateReceivablesCompany must come after the payables books exist, because
 * AddReceivablesAccounts edits the control row those books hold. The session opens and positions
 * its tables before it builds the choice lists and the engine, and it releases the engine before
 * detaching the data source.
 */
#include "tests/receivables/common/receivables_fixture.h"

#include "receivables/common/client_maint.h"
#include "receivables/common/receivables_tables.h"
#include "runtime/db/table.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/runtime/db/db_test_config.h"

// Edits the existing first `ctrl` row in place rather than appending one, so it needs books that
// already hold a control record.
void AddReceivablesAccounts(Database& db) {
  Table ctrl(db, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.First();
  ctrl.Edit();
  ctrl.FieldByName(QStringLiteral("Ctrl_ar_accnt")).SetAsInteger(1200);
  // Only currencies 2 to 5 get their own field here: c = 2 writes Ctrl_ar_curr2 = 1202, and so on
  // up to Ctrl_ar_curr5 = 1205.
  for (int c = 2; c <= 5; ++c) ctrl.FieldByName(QStringLiteral("Ctrl_ar_curr%1").arg(c)).SetAsInteger(1200 + c);
  // Eight sales account fields: k = 1 gives Ctrl_sales_accnt1 = 4001, and k = 8 gives 4008.
  for (int k = 1; k <= 8; ++k) ctrl.FieldByName(QStringLiteral("Ctrl_sales_accnt%1").arg(k)).SetAsInteger(4000 + k);
  ctrl.Post();
  Table glm(db, QStringLiteral("glm"));
  glm.Open();
  // The chart gets every account written to `ctrl` plus 4100, which is EUROC's default account
  // below; 1201 is not created. Each account is posted as its own row, described as "Account N".
  QList<int> accounts{1200, 1202, 1203, 1204, 1205, 4100};
  for (int k = 1; k <= 8; ++k) accounts.append(4000 + k);
  for (int account : accounts) {
    glm.Append();
    glm.FieldByName(QStringLiteral("Glm_account")).SetAsInteger(account);
    glm.FieldByName(QStringLiteral("Glm_description")).SetAsString(QStringLiteral("Account %1").arg(account));
    glm.Post();
  }
}

void CreateReceivablesCompany(Database& db) {
  // The order matters: the books first, then the accounts that edit their control row, then the
  // representative that every client below refers to.
  CreatePayablesBooks(db);
  AddReceivablesAccounts(db);
  Table slsm(db, QStringLiteral("slsm"));
  slsm.Open();
  slsm.Append();
  slsm.FieldByName(QStringLiteral("Slsm_code")).SetAsString(QStringLiteral("R1"));
  slsm.FieldByName(QStringLiteral("Slsm_name")).SetAsString(QStringLiteral("Rita Rep"));
  slsm.Post();
  Table cli(db, QStringLiteral("cli"));
  cli.Open();
  // A currency of 0 means the home currency, and an account1 of 0 means the client has no default
  // account.
  struct C {
    const char* code;
    const char* name;
    int currency;
    int account1;
    bool hold;
  };
  for (const C& c : {C{"BOWEN", "Bowen Hardware", 0, 0, false}, C{"EUROC", "Euro Client", 2, 4100, false},
                     C{"TRIC", "Tri Client", 3, 0, false}, C{"HELD", "Held Client", 0, 0, true}}) {
    cli.Append();
    cli.FieldByName(QStringLiteral("Cli_code")).SetAsString(QString::fromLatin1(c.code));
    cli.FieldByName(QStringLiteral("Cli_name")).SetAsString(QString::fromLatin1(c.name));
    cli.FieldByName(QStringLiteral("Cli_adr1")).SetAsString(QStringLiteral("1 Main Street"));
    cli.FieldByName(QStringLiteral("Cli_currency")).SetAsInteger(c.currency);
    cli.FieldByName(QStringLiteral("Cli_du_days")).SetAsInteger(30);
    cli.FieldByName(QStringLiteral("Cli_accnt1")).SetAsInteger(c.account1);
    cli.FieldByName(QStringLiteral("Cli_salesrep")).SetAsString(QStringLiteral("R1"));
    cli.FieldByName(QStringLiteral("Cli_credit_hold")).SetAsBoolean(c.hold);
    // The four money fields are set to zero explicitly, so the posting tests start every client
    // from a known zero balance and zero sales totals.
    for (const char* money : {"Cli_current_bal", "Cli_last_sale", "Cli_sales_mth", "Cli_sales_ytd"})
      cli.FieldByName(QString::fromLatin1(money)).SetAsCurrency(Currency());
    cli.Post();
  }
}

TEntryDocument SampleSale(const QString& invoice, Currency amount) {
  TEntryDocument doc;
  doc.PartyCode = QStringLiteral("BOWEN");
  // The sample is a sale, but it is posted under the type value the code names Purchase.
  doc.Type = TEntryType::Purchase;  // a sale
  doc.Invoice = invoice;
  doc.Date = QDate(2024, 3, 15);
  doc.DueDate = QDate(2024, 4, 14);
  doc.Period = 9;
  doc.Lines[0] = {1200, QStringLiteral("Receivables"), amount, Currency()};
  doc.Lines[1] = {4001, QStringLiteral("Sales"), Currency(), amount};
  return doc;
}

void AddClientTermsAndTerritories(Database& root) {
  // The two tables are created only when missing. The rows below are appended on every call,
  // without checking for existing ones.
  for (const TTableDef& def : {ArterrTableDef(), ArtermsTableDef()})
    if (!root.TableExists(def.Name)) root.CreateTable(def);
  Table arterr(root, QStringLiteral("arterr"));
  arterr.Open();
  arterr.Append();
  arterr.FieldByName(QStringLiteral("Arterr_code")).SetAsString(QStringLiteral("T1"));
  arterr.FieldByName(QStringLiteral("Arterr_desc")).SetAsString(QStringLiteral("North"));
  arterr.Post();
  Table arterms(root, QStringLiteral("arterms"));
  arterms.Open();
  for (const auto& [code, days] : {std::pair{1, 30}, std::pair{3, 930}}) {
    arterms.Append();
    arterms.FieldByName(QStringLiteral("Arterms_code")).SetAsInteger(code);
    arterms.FieldByName(QStringLiteral("Arterms_desc")).SetAsString(QStringLiteral("Terms %1").arg(code));
    arterms.FieldByName(QStringLiteral("Arterms_days")).SetAsInteger(days);
    arterms.Post();
  }
}

// The session holds two cursors on `cli`: `cli` feeds the data source, and `cli2` goes to the
// profile and the engine.
TClientMaintSession::TClientMaintSession(Database& db, Database& root, TRetryWait& wait, const QString& intl)
    : cli(db, QStringLiteral("cli")),
      cli2(db, QStringLiteral("cli")),
      ctrl(db, QStringLiteral("ctrl")),
      ivctrl(db, QStringLiteral("ivctrl")),
      glm(db, QStringLiteral("glm")),
      slsm(db, QStringLiteral("slsm")),
      car(db, QStringLiteral("car")),
      carh(db, QStringLiteral("carh")),
      arterr(root, QStringLiteral("arterr")),
      arterms(root, QStringLiteral("arterms")) {
  // Every table is opened before any of them is positioned or read by the choice builders and the
  // profile.
  for (Table* t : {&cli, &cli2, &ctrl, &ivctrl, &glm, &slsm, &car, &carh, &arterr, &arterms}) t->Open();
  car.SetIndexName(QStringLiteral("ByClient"));
  carh.SetIndexName(QStringLiteral("ByClient"));
  // The control records are positioned on their first row before PriceListChoices and
  // CurrencyChoices read them.
  ctrl.First();
  ivctrl.First();
  priceLists = PriceListChoices(ctrl, &ivctrl);
  currencies = CurrencyChoices(ctrl, QStringLiteral("Default"));
  source.SetDataSet(&cli);
  // The engine borrows `wait` rather than owning it, so the caller's wait must outlive the
  // session.
  engine = std::make_unique<TMaintEngine>(
      ClientMaintProfile({&ctrl, &glm, &slsm, &arterr, &arterms, &cli2, &car, &carh}, {priceLists, currencies}, intl),
      source, cli2, BorrowedWait(wait), std::make_unique<TTestRetryErrors>());
  // Each outcome the engine presents is appended to `shown`, so tests can inspect them in order.
  engine->SetPresenter([this](const TMaintOutcome& o) { shown.push_back(o); });
  // The first client is made current and announced to the engine, so the session starts on a
  // loaded record.
  cli.First();
  engine->AfterScroll();
}

TClientMaintSession::~TClientMaintSession() {
  // The engine is released first, while the data source and tables it was given are still alive.
  // Only then is the source detached from `cli`.
  engine.reset();
  source.SetDataSet(nullptr);
}
