// Companies added by the company-creation option, the sample company of
// the set-up program, and what the first-run wizard writes.

#include <gtest/gtest.h>

#include <QDate>

#include <QMap>

#include <algorithm>
#include <atomic>
#include <thread>
#include <tuple>

#include "ledger/entry.h"
#include "ledger/inquiry.h"
#include "ledger/payment_screen.h"
#include "payables/chqduelist/chqduelist_dm.h"
#include "payables/chqprint/chqprint_dm.h"
#include "payables/common/payables_profile.h"
#include "payables/common/supplier_labels.h"
#include "payables/vendaging/vendaging_dm.h"
#include "receivables/custstmt/custstmt_dm.h"
#include "purchasing/common/job_cost.h"
#include "purchasing/common/order_numbers.h"
#include "purchasing/common/received_orders.h"
#include "purchasing/poentry/order_document.h"
#include "receivables/common/client_inquiry.h"
#include "receivables/common/client_labels.h"
#include "receivables/common/client_maint.h"
#include "receivables/common/receivables_profile.h"
#include "receivables/depolist/depolist_qrfrm.h"
#include "runtime/books/company_tables.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/report/report_layout.h"
#include "runtime/settings/exception.h"
#include "runtime/settings/settings_store.h"
#include "shell/core/sample_company.h"
#include "shell/core/user_setup.h"
#include "shell/core/wizard_close.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

class CompanySetupTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (TestCaseStopped()) return;
    CreateRootTables(*db_);
  }
  QString DataDir() const { return dir_.filePath(QStringLiteral("data")); }
};

TEST_P(CompanySetupTest, CompanyGetsTheNextNumberAndEveryCompanyTable) {
  EXPECT_EQ(AddCompany(*db_, config_, DataDir(), QStringLiteral("First")), 1);
  EXPECT_EQ(AddCompany(*db_, config_, DataDir(), QStringLiteral("Second")), 2);
  Table comp(*db_, QStringLiteral("comp.db"));
  comp.Open();
  ASSERT_TRUE(comp.FindKey({2}));
  EXPECT_EQ(comp.FieldByName(QStringLiteral("Comp_Name")).AsString(), QStringLiteral("Second"));
  Database company(config_, DataDir() + QStringLiteral("2"));
  for (const TTableDef& def : CompanyTableDefs()) EXPECT_TRUE(company.TableExists(def.Name)) << def.Name.toStdString();
  Table ctrl(company, QStringLiteral("ctrl"));
  ctrl.Open();
  EXPECT_EQ(ctrl.RecordCount(), 1);
}

// A data root made before a table of the subsystems was declared gets it
// at the next start, in place: the supplier territories beside the
// clients', whose rows stay.
TEST_P(CompanySetupTest, AnExistingDataRootGetsTheSupplierTerritories) {
  Table arterr(*db_, QStringLiteral("arterr"));
  arterr.Open();
  arterr.Append();
  arterr.FieldByName(QStringLiteral("Arterr_code")).SetAsString(QStringLiteral("T1"));
  arterr.Post();
  arterr.Close();
  // The folder as an older set-up left it: no supplier territories, and no
  // record of the root tables' definitions.
  db_->DropTable(QStringLiteral("apterr"));
  Query(*db_, QStringLiteral("DROP TABLE hb_schema")).ExecSql();
  ASSERT_FALSE(db_->TableExists(QStringLiteral("apterr")));
  CreateRootTables(*db_);
  ASSERT_TRUE(db_->TableExists(QStringLiteral("apterr")));
  Table apterr(*db_, QStringLiteral("apterr"));
  apterr.Open();
  apterr.Append();
  apterr.FieldByName(QStringLiteral("Apterr_code")).SetAsString(QStringLiteral("EAST"));
  apterr.FieldByName(QStringLiteral("Apterr_desc")).SetAsString(QStringLiteral("Eastern suppliers"));
  apterr.Post();
  apterr.Close();
  CreateRootTables(*db_);  // the next start changes nothing
  Table again(*db_, QStringLiteral("apterr"));
  again.Open();
  EXPECT_EQ(again.RecordCount(), 1);
  arterr.Open();
  EXPECT_TRUE(arterr.FindKey({QStringLiteral("T1")}));
}

// Two stations adding a company at the same moment add two companies, each
// with its own number and every table; a station waits while another adds
// one (and may cancel, adding nothing), but not while the data folder's
// first set-up runs (the desktop adds the first company under it).
TEST_P(CompanySetupTest, CompaniesAddedAtOnceGetTheirOwnNumbers) {
  constexpr int kStations = 3;
  std::vector<int> codes(kStations, 0);
  std::vector<QString> errors(kStations);
  std::atomic<int> ready{0};
  std::vector<std::thread> stations;
  for (int i = 0; i < kStations; ++i)
    stations.emplace_back([&, i] {
      try {
        Database root(config_, db_->Folder());
        for (++ready; ready < kStations;) std::this_thread::yield();
        codes[i] = AddCompany(root, config_, DataDir(), QStringLiteral("Station %1").arg(i));
      } catch (const Exception& e) {
        errors[i] = e.Message();
      } catch (const std::exception& e) {
        errors[i] = QString::fromLocal8Bit(e.what());
      }
    });
  for (std::thread& t : stations) t.join();
  for (const QString& e : errors) EXPECT_TRUE(e.isEmpty()) << e.toStdString();
  std::vector<int> sorted = codes;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3}));
  Table comp(*db_, QStringLiteral("comp.db"));
  comp.Open();
  EXPECT_EQ(comp.RecordCount(), kStations);
  for (int i = 0; i < kStations; ++i) {
    ASSERT_TRUE(comp.FindKey({codes[i]}));
    EXPECT_EQ(comp.FieldByName(QStringLiteral("Comp_Name")).AsString(), QStringLiteral("Station %1").arg(i));
    Database company(config_, DataDir() + QString::number(codes[i]));
    Table ctrl(company, QStringLiteral("ctrl"));
    ctrl.Open();
    EXPECT_EQ(ctrl.RecordCount(), 1);
  }

  Database other(config_, db_->Folder());
  ASSERT_TRUE(other.TryLockSetUp(Database::TSetUpLock::Companies));
  int pauses = 0;
  EXPECT_THROW(AddCompany(*db_, config_, DataDir(), QStringLiteral("Cancelled"), [&] { return ++pauses < 3; }), EAbandon);
  EXPECT_EQ(pauses, 3);
  comp.Refresh();
  EXPECT_EQ(comp.RecordCount(), kStations);
  other.UnlockSetUp(Database::TSetUpLock::Companies);
  ASSERT_TRUE(other.TryLockSetUp(Database::TSetUpLock::Folder));
  EXPECT_EQ(AddCompany(*db_, config_, DataDir(), QStringLiteral("First run"), [] { return false; }), kStations + 1);
}

TEST_P(CompanySetupTest, WizardResultGoesToTheControlRecordAndSettings) {
  AddCompany(*db_, config_, DataDir(), QStringLiteral("First"));
  Database company(config_, DataDir() + QStringLiteral("1"));
  TSettingsStore store(dir_.filePath(QStringLiteral("settings.ini")));
  TSetupWizardModel::TResult r{QStringLiteral("5"), QStringLiteral("9.975"), QString(), QStringLiteral("Dollars"),
                               QStringLiteral("Cents"), QStringLiteral("dd/mm/yyyy"), QStringLiteral("$"),
                               QStringLiteral("n"), QStringLiteral("R")};
  WriteSetupResult(company, store, r);
  Table ctrl(company, QStringLiteral("ctrl"));
  ctrl.Open();
  EXPECT_EQ(ctrl.RecordCount(), 1);
  EXPECT_DOUBLE_EQ(ctrl.FieldByName(QStringLiteral("Ctrl_fed_rate")).AsFloat(), 5.0);
  EXPECT_DOUBLE_EQ(ctrl.FieldByName(QStringLiteral("Ctrl_pro_rate1")).AsFloat(), 9.975);
  EXPECT_EQ(ctrl.FieldByName(QStringLiteral("Ctrl_dollars1")).AsString(), QStringLiteral("Dollars"));
  EXPECT_EQ(store.ReadString(QStringLiteral("Settings"), QStringLiteral("DateFmt")), QStringLiteral("dd/mm/yyyy"));
  EXPECT_EQ(store.ReadString(QStringLiteral("Settings"), QStringLiteral("CurrAlign")), QStringLiteral("R"));
  EXPECT_EQ(store.ReadString(QStringLiteral("Settings"), QStringLiteral("Intl")), QStringLiteral("n"));
}

Currency Money(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

int Rows(Database& db, const char* table) {
  Table t(db, QLatin1String(table));
  t.Open();
  return t.RecordCount();
}

// On an empty data folder the sample is a company where the main job works:
// a purchase of a home supplier and one of the foreign supplier post.
TEST_P(CompanySetupTest, SampleCompanyTakesPurchasesFromTheStart) {
  QString error;
  ASSERT_TRUE(CreateSampleCompany(*db_, config_, DataDir(), 1, 1, QDate(2026, 12, 14), error)) << error.toStdString();
  Table comp(*db_, QStringLiteral("comp.db"));
  comp.Open();
  ASSERT_TRUE(comp.FindKey({1}));
  Database company(config_, DataDir() + QStringLiteral("1"));
  Table ctrl(company, QStringLiteral("ctrl"));
  ctrl.Open();
  EXPECT_EQ(ctrl.RecordCount(), 1);
  EXPECT_EQ(ctrl.FieldByName(QStringLiteral("Ctrl_ap_period")).AsInteger(), 12);
  EXPECT_EQ(ctrl.FieldByName(QStringLiteral("Ctrl_curr1_sign")).AsString(), QStringLiteral("US"));
  // The payables aging has its limits and column names.
  EXPECT_EQ(ctrl.FieldByName(QStringLiteral("Ctrl_ap_days4")).AsInteger(), 120);
  EXPECT_EQ(ctrl.FieldByName(QStringLiteral("Ctrl_ap_dname1")).AsString(), QStringLiteral("Current"));
  EXPECT_GT(Rows(company, "sup"), 2);
  EXPECT_EQ(Rows(company, "Periods"), 14);
  // What the sample's own books hold already.
  Table sup(company, QStringLiteral("sup"));
  sup.Open();
  const auto balance = [&sup](const char* code) {
    EXPECT_TRUE(sup.FindKey({QLatin1String(code)})) << code;
    return sup.FieldByName(QStringLiteral("Sup_current_bal")).AsCurrency();
  };
  const Currency bureau = balance("BUREAU"), acme = balance("ACMEUS");
  const qint64 journalLines = Rows(company, "tjld"), transactions = Rows(company, "cap");

  TEntryPosting posting(company, PayablesProfile());
  TEntryDocument doc;
  doc.PartyCode = QStringLiteral("BUREAU");
  doc.Invoice = QStringLiteral("F-1001");
  doc.Date = QDate(2026, 12, 14);
  doc.DueDate = QDate(2027, 1, 13);
  doc.Period = 12;
  doc.Lines[0] = {ctrl.FieldByName(QStringLiteral("Ctrl_ap_accnt")).AsInteger(), QString(), Currency(), Money("115.00")};
  doc.Lines[1] = {ctrl.FieldByName(QStringLiteral("Ctrl_ap_purch_accnt5")).AsInteger(), QString(), Money("100.00"),
                  Currency()};
  doc.Lines[2] = {ctrl.FieldByName(QStringLiteral("Ctrl_ap_purch_accnt3")).AsInteger(), QString(), Money("15.00"),
                  Currency()};
  ASSERT_TRUE(posting.Check(doc, false).Ok()) << static_cast<int>(posting.Check(doc, false).Refusal);
  TTestWait wait;
  posting.Post(doc, wait);

  TEntryDocument foreign = doc;
  foreign.PartyCode = QStringLiteral("ACMEUS");
  foreign.Lines = {};
  foreign.Lines[0] = {ctrl.FieldByName(QStringLiteral("Ctrl_ap_curr2")).AsInteger(), QString(), Currency(), Money("250.00")};
  foreign.Lines[1] = {ctrl.FieldByName(QStringLiteral("Ctrl_ap_purch_accnt1")).AsInteger(), QString(), Money("250.00"),
                      Currency()};
  ASSERT_TRUE(posting.Check(foreign, false).Ok()) << static_cast<int>(posting.Check(foreign, false).Refusal);
  posting.Post(foreign, wait);

  sup.Refresh();
  EXPECT_EQ(balance("BUREAU"), bureau + Money("115.00"));
  EXPECT_EQ(balance("ACMEUS"), acme + Money("250.00"));
  EXPECT_EQ(sup.FieldByName(QStringLiteral("Sup_currency")).AsInteger(), 1);
  EXPECT_EQ(Rows(company, "tjld"), journalLines + 5);
  EXPECT_EQ(Rows(company, "cap"), transactions + 2);

  // And pays them: the disbursement screen offers the invoice, with the
  // payables line and a bank line among its default distribution.
  Table glm(company, QStringLiteral("glm"));
  Table periods(company, QStringLiteral("Periods"));
  glm.Open();
  periods.Open();
  TPaymentScreen screen(PayablesPaymentProfile(), TPaymentScreenTables{&company, &sup, &glm, &ctrl, &periods}, 1,
                        [](TPaymentMessage, TPaymentFocus, const QString&) {});
  ASSERT_TRUE(screen.ChooseParty(QStringLiteral("BUREAU")));
  EXPECT_TRUE(screen.OpenDocuments().DataSet()->FindKey({doc.Invoice}));
  QList<qint64> accounts;
  Table* lines = screen.Distribution().DataSet();
  for (lines->First(); !lines->Eof(); lines->Next()) accounts << lines->FieldByName(QStringLiteral("Tmp_account")).AsInteger();
  EXPECT_TRUE(accounts.contains(2100) && accounts.contains(1010)) << accounts.size();
}

// The sample's clients take sales from the start: the home client on the
// receivables account and a sales account, the US client on its currency's.
TEST_P(CompanySetupTest, SampleCompanyTakesSalesFromTheStart) {
  QString error;
  ASSERT_TRUE(CreateSampleCompany(*db_, config_, DataDir(), 1, 1, QDate(2026, 12, 14), error)) << error.toStdString();
  Database company(config_, DataDir() + QStringLiteral("1"));
  Table ctrl(company, QStringLiteral("ctrl"));
  ctrl.Open();
  const auto account = [&](const char* field) { return ctrl.FieldByName(QLatin1String(field)).AsInteger(); };
  TEntryPosting posting(company, ReceivablesProfile());
  TTestWait wait;
  const qint64 transactions = Rows(company, "car");
  struct TSale {
    const char* client;
    int control;
    int journal;
  };
  for (const TSale& s : {TSale{"DUPONT", account("Ctrl_ar_accnt"), 1}, TSale{"HARBOR", account("Ctrl_ar_curr2"), 12}}) {
    TEntryDocument doc;
    doc.PartyCode = QString::fromLatin1(s.client);
    doc.Invoice = QStringLiteral("V-") + doc.PartyCode;
    doc.Date = QDate(2026, 12, 14);
    doc.DueDate = QDate(2027, 1, 13);
    doc.Period = 12;
    doc.Lines[0] = {s.control, QString(), Money("150.00"), Currency()};
    doc.Lines[1] = {account("Ctrl_sales_accnt1"), QString(), Currency(), Money("150.00")};
    ASSERT_TRUE(posting.Check(doc, false).Ok()) << s.client << " " << static_cast<int>(posting.Check(doc, false).Refusal);
    Table cli(company, QStringLiteral("cli"));
    cli.Open();
    ASSERT_TRUE(cli.FindKey({doc.PartyCode}));
    const Currency before = cli.FieldByName(QStringLiteral("Cli_current_bal")).AsCurrency();
    posting.Post(doc, wait);
    cli.Refresh();
    ASSERT_TRUE(cli.FindKey({doc.PartyCode}));
    EXPECT_EQ(cli.FieldByName(QStringLiteral("Cli_current_bal")).AsCurrency(), before + Money("150.00")) << s.client;
    Table tjld(company, QStringLiteral("tjld"));
    tjld.Open();
    tjld.Last();
    EXPECT_EQ(tjld.FieldByName(QStringLiteral("Tjld_journal")).AsInteger(), s.journal) << s.client;
  }
  EXPECT_EQ(Rows(company, "car"), transactions + 2);

  // And receives their payments: the receipts screen offers the invoice,
  // the receivables account of the client's currency and a bank line, the
  // US dollar account for the US client.
  Table cli(company, QStringLiteral("cli")), glm(company, QStringLiteral("glm")), periods(company, QStringLiteral("Periods"));
  cli.Open();
  glm.Open();
  periods.Open();
  TPaymentScreen screen(ReceivablesPaymentProfile(), TPaymentScreenTables{&company, &cli, &glm, &ctrl, &periods}, 1,
                        [](TPaymentMessage m, TPaymentFocus, const QString&) { ADD_FAILURE() << static_cast<int>(m); });
  for (const TSale& s : {TSale{"DUPONT", account("Ctrl_ar_accnt"), 1}, TSale{"HARBOR", account("Ctrl_ar_curr2"), 12}}) {
    ASSERT_TRUE(screen.ChooseParty(QLatin1String(s.client)));
    EXPECT_TRUE(screen.OpenDocuments().DataSet()->FindKey({QStringLiteral("V-") + QLatin1String(s.client)}));
    QList<qint64> accounts;
    Table* lines = screen.Distribution().DataSet();
    for (lines->First(); !lines->Eof(); lines->Next()) accounts << lines->FieldByName(QStringLiteral("Tmp_account")).AsInteger();
    EXPECT_EQ(accounts, (QList<qint64>{s.control, QString::fromLatin1(s.client) == QLatin1String("DUPONT") ? 1010 : 1020}))
        << s.client;
    screen.Cancel();
  }
}

// Sums of a ledger's transactions by party and invoice ("PARTY/INVOICE"):
// 0 for a paid invoice.
QMap<QString, Currency> InvoiceSums(Database& company, const char* table, const char* prefix, const char* party) {
  Table t(company, QLatin1String(table));
  t.Open();
  const auto field = [&t, prefix](const char* name) -> TField& {
    return t.FieldByName(QLatin1String(prefix) + QLatin1String(name));
  };
  QMap<QString, Currency> sums;
  for (t.First(); !t.Eof(); t.Next())
    sums[field(party).AsString() + QLatin1Char('/') + field("invoice").AsString()] += field("amount").AsCurrency();
  return sums;
}

// The sample's books, posted by the ledgers' engines, feed the modules:
// every party's balance is the sum of its transactions, some invoices are
// paid and some open, the home suppliers are owed cheques on the chequing
// account, the open purchases fall in several aging columns (report and
// inquiry graph), the inquiry's statement has lines and the purchase
// statistics span several months. The two languages hold the same books.
TEST_P(CompanySetupTest, SampleBooksFeedThePayablesAndReceivablesModules) {
  const QDate today(2026, 12, 14);
  QString error;
  for (int language : {1, 2})
    ASSERT_TRUE(CreateSampleCompany(*db_, config_, DataDir(), language, language, today, error)) << error.toStdString();
  Database company(config_, DataDir() + QStringLiteral("1")), french(config_, DataDir() + QStringLiteral("2"));
  const QMap<QString, Currency> payables = InvoiceSums(company, "cap", "Cap_", "supplier"),
                                receivables = InvoiceSums(company, "car", "Car_", "client");
  EXPECT_EQ(InvoiceSums(french, "cap", "Cap_", "supplier"), payables);
  EXPECT_EQ(InvoiceSums(french, "car", "Car_", "client"), receivables);
  EXPECT_EQ(Rows(french, "tjld"), Rows(company, "tjld"));
  for (const auto* sums : {&payables, &receivables}) {
    const qint64 paid = std::count(sums->begin(), sums->end(), Currency());
    EXPECT_GT(paid, 0);
    EXPECT_GT(sums->size() - paid, 0);
  }
  Currency owed;
  for (const auto& [table, prefix, sums] :
       {std::tuple{"sup", "Sup_", &payables}, std::tuple{"cli", "Cli_", &receivables}}) {
    Table party(company, QLatin1String(table));
    party.Open();
    for (party.First(); !party.Eof(); party.Next()) {
      const QString code = party.FieldByName(QLatin1String(prefix) + QLatin1String("code")).AsString();
      Currency sum;
      for (auto it = sums->begin(); it != sums->end(); ++it)
        if (it.key().startsWith(code + QLatin1Char('/'))) sum += it.value();
      const Currency balance = party.FieldByName(QLatin1String(prefix) + QLatin1String("current_bal")).AsCurrency();
      EXPECT_EQ(balance, sum) << code.toStdString();
      if (QLatin1String(table) == QLatin1String("sup")) owed += balance;
    }
  }

  Table ctrl(company, QStringLiteral("ctrl")), glm(company, QStringLiteral("glm"));
  ctrl.Open();
  glm.Open();
  TTestWait wait;
  const QList<TBankAccount> banks = BankAccounts(ctrl, glm);
  const TBankAccount* chequing = FindBankAccount(banks, 1010);
  ASSERT_NE(chequing, nullptr);
  TChequeListRequest request;
  request.PrintingDate = today;
  request.DueBefore = today.addDays(30);
  request.Bank = *chequing;
  // The three home suppliers, not the US one (paid from its own account).
  EXPECT_EQ(TChequeListBuilder(company).Create_cheque_list(request, wait), 3);
  // The sample's cheque layout prints them from the next cheque number.
  TChequePrintRequest print{*chequing, QString::number(ctrl.FieldByName(QStringLiteral("Ctrl_ap_chqno1")).AsInteger()), 1,
                            QStringLiteral("Sample")};
  const TChequeNumbering numbered = TChequePrinter(company).Prepare_cheque_pages(print, wait);
  ASSERT_EQ(numbered.Cheques.size(), 3);
  EXPECT_EQ(numbered.Cheques[0].Number, QStringLiteral("1101"));
  EXPECT_EQ(numbered.Sheets, 3);

  // The home client's receipts are the deposits of the chequing account.
  Tdepolist_qrfrm deposits;
  QStringList listed;
  deposits.Run(company, {*chequing}, TDepositOrder::Reference, [&](TReport& r) {
    TReportDataSource& rows = *r.DataSource();
    for (rows.First(); !rows.Eof(); rows.Next())
      listed << rows.Value(QStringLiteral("Concil_reference")).toString() + QLatin1Char('/') +
                    rows.Value(QStringLiteral("name")).toString();
  });
  EXPECT_EQ(listed, (QStringList{"CHQ-4471/Dupont Hardware Stores", "CHQ-4502/Dupont Hardware Stores"}));

  TAgingOptions options;
  options.ReportDate = today;
  options.Today = today;
  options.Limits = AgingLimits(ctrl);
  AgingEngine aging(company, options);
  aging.Start();
  while (aging.NextPrinted() != nullptr) {
  }
  EXPECT_EQ(aging.Totals()[0], owed);
  EXPECT_GE(std::count_if(aging.Totals().begin() + 1, aging.Totals().end(), [](Currency c) { return c != Currency(); }), 2);

  // The account statements: the sample's layout, both clients with their
  // rows, balances in more than one bucket.
  EXPECT_TRUE(HasStatementLayout(company, StatementLayoutTables()));
  TStatementOptions statements;
  statements.PrintDate = today;
  for (int k = 0; k < 4; ++k)
    statements.Limits[static_cast<size_t>(k)] = ctrl.FieldByName(QStringLiteral("Ctrl_ar_days%1").arg(k + 1)).AsInteger();
  StatementEngine statementEngine(company, statements);
  statementEngine.Start();
  QStringList statementClients;
  int buckets = 0;
  while (const TStatementClient* c = statementEngine.Next()) {
    statementClients << c->Code;
    EXPECT_EQ(c->Total, c->Rows.empty() ? Currency() : c->Rows.back().Balance) << c->Code.toStdString();
    buckets += static_cast<int>(std::count_if(c->Buckets.begin(), c->Buckets.end(), [](Currency b) { return b != Currency(); }));
  }
  EXPECT_EQ(statementClients, (QStringList{"DUPONT", "HARBOR"}));
  EXPECT_GE(buckets, 3);

  const TInquiryProfile& inquiry = PayablesInquiryProfile();
  const QString statement = CreateStatementTable(company, inquiry, 1);
  EXPECT_GT(FillStatementTable(company, inquiry, statement, inquiry.transactions, QStringLiteral("BUREAU")), 2);
  const TAgingAmounts graph =
      ComputeAging(company, inquiry, QStringLiteral("BUREAU"), AgingLimits(ctrl, inquiry), today);
  EXPECT_GE(std::count_if(graph.begin(), graph.end(), [](Currency c) { return c != Currency(); }), 2);

  Table sastats(company, QStringLiteral("sastats"));
  sastats.Open();
  ASSERT_TRUE(sastats.FindKey({QStringLiteral("ACMEUS")}));
  int months = 0;
  for (int m = 1; m <= 12; ++m)
    if (sastats.FieldByName(QStringLiteral("Cost%1").arg(m)).AsCurrency() != Currency()) ++months;
  EXPECT_GE(months, 3);

  // The labels: the name, address and city three across, for the suppliers
  // of the data root and the clients of each company.
  for (Database* labels : {db_.get(), &company, &french}) {
    const TLabelProfile& profile = labels == db_.get() ? SupplierLabelProfile() : ClientLabelProfile();
    const TLabelBoxes layout = ReadLabelLayout(*labels, profile);
    EXPECT_EQ(layout.value(2), "1");
    EXPECT_EQ(layout.value(kLabelAcrossCode), "3");
    EXPECT_TRUE(CheckLabelGeometry(layout).Geometry.has_value());
  }
}

// The sample's clients pass the client maintenance's checks as they are
// (a representative, terms and a territory on file), and a second sample
// company adds no second copy of the shared terms and territories.
TEST_P(CompanySetupTest, SampleClientsPassTheClientMaintenanceChecks) {
  QString error;
  for (int code : {1, 2})
    ASSERT_TRUE(CreateSampleCompany(*db_, config_, DataDir(), code, code, QDate(2026, 12, 14), error))
        << error.toStdString();
  EXPECT_EQ(Rows(*db_, "arterms"), 1);
  EXPECT_EQ(Rows(*db_, "arterr"), 2);
  Database company(config_, DataDir() + QStringLiteral("1"));
  Table cli(company, QStringLiteral("cli")), cli2(company, QStringLiteral("cli")), ctrl(company, QStringLiteral("ctrl")),
      glm(company, QStringLiteral("glm")), slsm(company, QStringLiteral("slsm")), car(company, QStringLiteral("car")),
      carh(company, QStringLiteral("carh")), arterr(*db_, QStringLiteral("arterr")),
      arterms(*db_, QStringLiteral("arterms"));
  for (Table* t : {&cli, &cli2, &ctrl, &glm, &slsm, &car, &carh, &arterr, &arterms}) t->Open();
  car.SetIndexName(QStringLiteral("ByClient"));
  carh.SetIndexName(QStringLiteral("ByClient"));
  ctrl.First();
  TDataSource source;
  source.SetDataSet(&cli);
  TMaintEngine engine(ClientMaintProfile({&ctrl, &glm, &slsm, &arterr, &arterms, &cli2, &car, &carh},
                                         {PriceListChoices(ctrl, nullptr), CurrencyChoices(ctrl, QStringLiteral("Default"))},
                                         QStringLiteral("N")),
                      source, cli2, [] { return std::make_unique<TTestWait>(); }, std::make_unique<TTestRetryErrors>());
  for (const char* client : {"DUPONT", "HARBOR"}) {
    SCOPED_TRACE(client);
    ASSERT_TRUE(engine.GoToCode(QLatin1String(client)));
    ASSERT_FALSE(engine.Navigate(nbEdit).Refused);
    EXPECT_FALSE(engine.Navigate(nbPost).Refused);
    EXPECT_EQ(engine.State(), TMaintState::Browse);
    EXPECT_EQ(cli.FieldByName(QStringLiteral("Cli_du_days")).AsInteger(), 30);
  }
  source.SetDataSet(nullptr);
}

// A new company numbers its purchase orders from 1; the sample adds a store
// and three products stocked there, one also found by its bar code, and two
// open orders numbered 9 and 10.
TEST_P(CompanySetupTest, NewCompaniesNumberPurchaseOrdersAndTheSampleStocksProducts) {
  ASSERT_EQ(AddCompany(*db_, config_, DataDir(), QStringLiteral("Mine")), 1);
  {
    Database company(config_, DataDir() + QStringLiteral("1"));
    Table ivctrl(company, QStringLiteral("ivctrl"));
    ivctrl.Open();
    TTestWait wait;
    EXPECT_EQ(TakeOrderNumber(ivctrl, wait), QStringLiteral("1"));
    EXPECT_EQ(ivctrl.RecordCount(), 1);
    // The client inquiry's statistics and cylinders: there, empty.
    EXPECT_EQ(Rows(company, "svstatc"), 0);
    EXPECT_EQ(Rows(company, "FaCylinder"), 0);
  }
  QString error;
  ASSERT_TRUE(CreateSampleCompany(*db_, config_, DataDir(), 2, 1, QDate(2026, 12, 14), error)) << error.toStdString();
  Database sample(config_, DataDir() + QStringLiteral("2"));
  EXPECT_EQ(Rows(sample, "ivctrl"), 1);
  EXPECT_EQ(Rows(sample, "ivmag"), 1);
  Table ivprod(sample, QStringLiteral("ivprod"));
  ivprod.Open();
  ivprod.SetIndexName(QStringLiteral("AltKey2"));
  ASSERT_TRUE(ivprod.FindKey({QStringLiteral("0123456789012")}));
  Table ivinv(sample, QStringLiteral("ivinv"));
  ivinv.Open();
  EXPECT_TRUE(ivinv.FindKey({ivprod.FieldByName(QStringLiteral("Ivprod_line_code")).AsString(),
                             ivprod.FieldByName(QStringLiteral("Ivprod_item_code")).AsString(), 1}));
  EXPECT_EQ(Rows(sample, "ivinv"), 3);
  // Both clients' statistics; DUPONT's cylinders of one product.
  EXPECT_EQ(Rows(sample, "svstatc"), 2);
  EXPECT_EQ(FillCylinderTable(sample, CreateCylinderTable(sample, 1), QStringLiteral("DUPONT")), 1);
  // Two orders still expected, and the next order number after them.
  EXPECT_EQ(Rows(sample, "cfhdr"), 2);
  EXPECT_EQ(Rows(sample, "cfdet"), 4);
  EXPECT_EQ(ivinv.FieldByName(QStringLiteral("Ivinv_on_order")).AsFloat(), 500);
  // A project to charge orders to.
  EXPECT_TRUE(ProjectExists(sample, QStringLiteral("P7")));
  Table ivctrl(sample, QStringLiteral("ivctrl"));
  ivctrl.Open();
  TTestWait wait;
  EXPECT_EQ(TakeOrderNumber(ivctrl, wait), QStringLiteral("11"));
}

// The sample's partly received order lists its receipt: the bolts
// received, at the order line's cost.
TEST_P(CompanySetupTest, SampleReceiptListsUnderItsOrder) {
  QString error;
  ASSERT_TRUE(CreateSampleCompany(*db_, config_, DataDir(), 1, 1, QDate(2026, 12, 14), error)) << error.toStdString();
  Database sample(config_, DataDir() + QStringLiteral("1"));
  TReceivedOrderSelection selection(sample, {});
  selection.Start();
  QStringList rows;
  while (const TReceivedRow* r = selection.Next())
    rows << QStringLiteral("%1 %2 %3 %4 %5")
                .arg(r->OrderNumber, r->PackingSlip, r->ItemCode, r->Values.CostOrdered.ToString(),
                     r->Values.CostReceived.ToString());
  EXPECT_EQ(rows, QStringList{"9 PS-9001 B100 100 25"});
}

// The sample's orders print on its paper and e-mail layouts: the order's
// number, supplier, lines and total on the first page.
TEST_P(CompanySetupTest, SampleOrdersPrintOnTheSampleLayouts) {
  QString error;
  ASSERT_TRUE(CreateSampleCompany(*db_, config_, DataDir(), 1, 1, QDate(2026, 12, 14), error)) << error.toStdString();
  Database sample(config_, DataDir() + QStringLiteral("1"));
  Query order(sample, QStringLiteral("SELECT h.cfhdr_order_number AS n, s.sup_name AS s, h.cfhdr_total AS t FROM cfhdr h "
                                     "JOIN sup s ON s.sup_code = h.cfhdr_supplier ORDER BY h.cfhdr_order_number"));
  order.Open();
  ASSERT_FALSE(order.Eof());
  const QString number = order.AsString(QStringLiteral("n"));
  for (const bool mail : {false, true}) {
    SCOPED_TRACE(mail);
    TOrderDocument document(sample, *db_, TOrderDocumentRun{number, mail, 1, sample.Folder()});
    ASSERT_TRUE(document.Build());
    const std::vector<TReportPage> pages = LayoutPages(document.Report());
    ASSERT_EQ(pages.size(), 1u);
    QStringList texts;
    for (const TPageText& t : pages[0].texts) texts << t.text;
    for (const QString& expected : {QStringLiteral("PURCHASE ORDER"), number, order.AsString(QStringLiteral("s")),
                                    QStringLiteral("Thank you.")})
      EXPECT_TRUE(texts.contains(expected)) << expected.toStdString() << " in " << texts.join(u'|').toStdString();
    EXPECT_GT(texts.size(), 20);
  }
}

// Never over data: a company that holds any, a second run, or a number
// that is neither a company nor the next one is refused and nothing changes.
TEST_P(CompanySetupTest, SampleCompanyIsRefusedWhereItWouldMixWithData) {
  QString error;
  ASSERT_EQ(AddCompany(*db_, config_, DataDir(), QStringLiteral("Mine")), 1);
  {
    Database company(config_, DataDir() + QStringLiteral("1"));
    Table glm(company, QStringLiteral("glm"));
    glm.Open();
    glm.Append();
    glm.FieldByName(QStringLiteral("Glm_account")).SetAsInteger(4000);
    glm.Post();
  }
  EXPECT_FALSE(CreateSampleCompany(*db_, config_, DataDir(), 1, 1, QDate(2026, 12, 14), error));
  EXPECT_TRUE(error.contains(QStringLiteral("already holds data"))) << error.toStdString();
  Database mine(config_, DataDir() + QStringLiteral("1"));
  EXPECT_EQ(Rows(mine, "glm"), 1);
  EXPECT_EQ(Rows(mine, "sup"), 0);

  error.clear();
  EXPECT_FALSE(CreateSampleCompany(*db_, config_, DataDir(), 5, 1, QDate(2026, 12, 14), error));
  EXPECT_FALSE(error.isEmpty());

  // A company that exists without data takes it, once.
  ASSERT_EQ(AddCompany(*db_, config_, DataDir(), QStringLiteral("Empty")), 2);
  error.clear();
  EXPECT_TRUE(CreateSampleCompany(*db_, config_, DataDir(), 2, 2, QDate(2026, 3, 1), error)) << error.toStdString();
  EXPECT_FALSE(CreateSampleCompany(*db_, config_, DataDir(), 2, 2, QDate(2026, 3, 1), error));
  Database second(config_, DataDir() + QStringLiteral("2"));
  EXPECT_EQ(Rows(second, "Periods"), 14);
  Table comp(*db_, QStringLiteral("comp.db"));
  comp.Open();
  EXPECT_EQ(comp.RecordCount(), 2);
}

// A settings file that cannot be written stops the wizard before the control
// record changes: both or neither.
TEST_P(CompanySetupTest, WizardWritesNothingWhenTheSettingsCannotBeWritten) {
  AddCompany(*db_, config_, DataDir(), QStringLiteral("First"));
  Database company(config_, DataDir() + QStringLiteral("1"));
  TSettingsStore store(dir_.filePath(QStringLiteral("settings.ini")),
                       QStringLiteral("/proc/hollenby-test/settings.ini"));
  TSetupWizardModel::TResult r{QStringLiteral("5"), QStringLiteral("9.975"), QString(), QStringLiteral("Dollars"),
                               QStringLiteral("Cents"), QStringLiteral("dd/mm/yyyy"), QStringLiteral("$"),
                               QStringLiteral("n"), QStringLiteral("R")};
  EXPECT_THROW(WriteSetupResult(company, store, r), Exception);
  Table ctrl(company, QStringLiteral("ctrl"));
  ctrl.Open();
  EXPECT_DOUBLE_EQ(ctrl.FieldByName(QStringLiteral("Ctrl_fed_rate")).AsFloat(), 0.0);
  EXPECT_TRUE(ctrl.FieldByName(QStringLiteral("Ctrl_dollars1")).AsString().isEmpty());
}

HB_DB_TEST_SUITE(CompanySetupTest);

}  // namespace
