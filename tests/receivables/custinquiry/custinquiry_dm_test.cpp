// The client inquiry without a window, on both backends: the search of
// the list, the statement's running balances, the aging, the statistics,
// the price-list name, the cylinder balances and the work tables of two
// sessions; and the inquiry's data module alike under both ledgers'
// profiles.

#include <gtest/gtest.h>

#include <QDir>
#include <functional>

#include "ledger/aging_graph.h"
#include "ledger/inquiry.h"
#include "payables/common/payables_profile.h"
#include "payables/vendinquiry/vendinquiry_dm.h"
#include "receivables/common/client_inquiry.h"
#include "receivables/custinquiry/custinquiry_dm.h"
#include "runtime/db/table.h"
#include "runtime/link/linku.h"
#include "runtime/report/report_format.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/exception.h"
#include "tests/payables/vendinquiry/vendinquiry_fixture.h"
#include "tests/receivables/custinquiry/custinquiry_fixture.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

enum { kCode = 0, kName = 1, kCreated = 22, kCreditLimit = 29 };
enum { kEq, kGt, kLt, kNe, kContaining };

Currency Money(const char* text) { return Currency::Parse(QLatin1String(text)); }

// The exact amount with its four decimals.
QString Exact(Currency c) { return FormatFloatMask(QStringLiteral("0.0000"), DecimalFromUnits(c.Count(), 4)); }

// An inquiry's data module opened on a session as its window opens it.
template <class Dm>
std::unique_ptr<Dm> OpenInquiry(const TDbConfig& config, const QString& folder) {
  auto dm = std::make_unique<Dm>(nullptr);
  dm->Connect(config, folder, true);
  for (Table* t : dm->Tables()) t->Open();
  dm->TablesChanged();
  dm->SetTypeNames({QStringLiteral("S"), QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("A"),
                    QStringLiteral("Pay")});
  dm->Setup();
  return dm;
}

// The list's codes top down; the list left on its first row.
QString Codes(TInquiryData& dm) {
  Table* t = dm.PartyTable;
  if (!t->Active()) return QStringLiteral("<closed>");
  QStringList codes;
  for (t->First(); !t->Eof(); t->Next()) codes << t->FieldByName(dm.Profile().partyCode).AsString();
  t->First();
  dm.Parties->DataChanged(TDataChange::Scroll);
  return codes.join(QLatin1Char(' '));
}

void GoTo(TInquiryData& dm, const QString& code) {
  Table* t = dm.PartyTable;
  for (t->First(); !t->Eof(); t->Next())
    if (t->FieldByName(dm.Profile().partyCode).AsString() == code) break;
  dm.Parties->DataChanged(TDataChange::Scroll);
}

// The statement as "invoice/ref type balance", the balance exact.
QStringList Statement(TInquiryData& dm) {
  QStringList rows;
  const auto& s = dm.Profile().sourceFields;
  Table* t = dm.Statement->DataSet();
  for (t->First(); !t->Eof(); t->Next()) {
    Currency balance;
    const bool found = StatementBalance(dm.Profile(), *t, *dm.Work, &balance);
    rows << QStringLiteral("%1/%2 %3 %4")
                .arg(t->FieldByName(s[isInvoice]).AsString(), t->FieldByName(s[isRef]).AsString(),
                     dm.Statement->Binding(QStringLiteral("strType"))->DisplayText(),
                     found ? Exact(balance) : QStringLiteral("-"));
  }
  return rows;
}

class CustinquiryDmTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    CreateClientInquiryCompany(*db_);
    dm_ = OpenInquiry<Tcustinquiry_dm>(config_, dir_.path());
  }
  void TearDown() override {
    dm_.reset();
    SelectCurrency(-1);
    DbTest::TearDown();
  }
  // The cylinder lines as "line/item delivered received net description".
  QStringList Cylinders() {
    QStringList rows;
    Table* t = dm_->Cylinders->DataSet();
    for (t->First(); !t->Eof(); t->Next()) {
      auto f = [&](const char* name) { return t->FieldByName(QLatin1String(name)); };
      rows << QStringLiteral("%1/%2 %3 %4 %5 %6")
                  .arg(f("FaCylinder_Line_Code").AsString(), f("FaCylinder_Item_Code").AsString())
                  .arg(f("FaCylinder_Delivered").AsFloat())
                  .arg(f("FaCylinder_Received").AsFloat())
                  .arg(f("FaCylinder_Net").AsFloat())
                  .arg(f("FaCylinder_description").AsString());
    }
    return rows;
  }
  std::unique_ptr<Tcustinquiry_dm> dm_;
};

TEST_P(CustinquiryDmTest, TheSearchListsTheMatchingClients) {
  struct Case {
    int column, op;
    const char* value;
    const char* codes;
  };
  const Case cases[] = {
      {kName, kContaining, "smi", "SM1 SM2"},
      {kName, kContaining, "O'B", "OBR"},
      {kName, kContaining, "%", "PCT"},
      {kName, kContaining, "_", "UND"},
      // Day-month-year: 2000 and before, January and February, 1 to 14 March.
      {kCreated, kLt, "15/03/2001", "M14 OBR PCT UND"},
      {kCreated, kEq, "15/3/2001", "M15"},
      {kCode, kGt, "SM2", "SM3 TRIC UND"},
      {kName, kContaining, "  ", "AGED BOWEN EUROC HELD M14 M15 M16 OBR PCT SM1 SM2 SM3 TRIC UND"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 '%3'").arg(c.column).arg(c.op).arg(QString::fromUtf8(c.value)).toStdString());
    EXPECT_TRUE(dm_->Search(c.column, c.op, QString::fromUtf8(c.value), QDate(2026, 4, 20)).Opened);
    EXPECT_EQ(Codes(*dm_), QLatin1String(c.codes));
  }
  // Letters for the credit limit, CONTAINING on a date: no list.
  for (const Case& c : {Case{kCreditLimit, kEq, "abc", ""}, Case{kCreated, kContaining, "2001", ""}}) {
    EXPECT_FALSE(dm_->Search(c.column, c.op, QLatin1String(c.value), QDate(2026, 4, 20)).Opened);
    EXPECT_EQ(Codes(*dm_), QStringLiteral("<closed>"));
    EXPECT_EQ(dm_->PriceListName(), QString());
  }
}

TEST_P(CustinquiryDmTest, TheStatementRunsInInvoiceOrderExactlyFromZero) {
  GoTo(*dm_, QStringLiteral("EUROC"));
  dm_->UseCurrentTransactions(true);
  EXPECT_EQ(Statement(*dm_), (QStringList{QStringLiteral("E1/ S 100.0000"), QStringLiteral("E1/PAY Pay 0.0000")}));
  // Invoice order, not date order (B2 is older than B1).
  GoTo(*dm_, QStringLiteral("BOWEN"));
  dm_->FillStatement();
  const QString shown = dm_->Statement->Binding(QStringLiteral("car_balance"))->DisplayText();
  EXPECT_TRUE(shown.contains(QStringLiteral("20.00"))) << shown.toStdString();
  EXPECT_EQ(Statement(*dm_), (QStringList{QStringLiteral("B1/ S 20.0000"), QStringLiteral("B2/ S 70.0000")}));
  // The history starts from 0 again.
  dm_->UseCurrentTransactions(false);
  EXPECT_EQ(Statement(*dm_), (QStringList{QStringLiteral("H1/ S 75.5000"), QStringLiteral("H1/PAY Pay 0.0000")}));
}

TEST_P(CustinquiryDmTest, EachSessionKeepsItsOwnWorkTables) {
  const TInquiryProfile& p = ReceivablesInquiryProfile();
  std::unique_ptr<Database> other = OpenSession();
  const QString mine = CreateStatementTable(*db_, p, 41), theirs = CreateStatementTable(*other, p, 42);
  const QString myCylinders = CreateCylinderTable(*db_, 41), theirCylinders = CreateCylinderTable(*other, 42);
  EXPECT_NE(mine, theirs);
  EXPECT_NE(myCylinders, theirCylinders);
  EXPECT_EQ(FillStatementTable(*db_, p, mine, p.transactions, QStringLiteral("AGED")), 3);
  EXPECT_EQ(FillStatementTable(*other, p, theirs, p.transactions, QStringLiteral("EUROC")), 2);
  EXPECT_EQ(FillCylinderTable(*db_, myCylinders, QStringLiteral("BOWEN")), 2);
  EXPECT_EQ(FillCylinderTable(*other, theirCylinders, QStringLiteral("EUROC")), 1);
  for (const auto& [name, rows] : {std::pair{theirs, 2}, std::pair{mine, 3}, std::pair{theirCylinders, 1},
                                   std::pair{myCylinders, 2}}) {
    Table t(*db_, name);
    t.Open();
    EXPECT_EQ(t.RecordCount(), rows) << name.toStdString();
  }
  // The movements are only read.
  Table movements(*db_, QStringLiteral("FaCylinder"));
  movements.Open();
  EXPECT_EQ(movements.RecordCount(), 4);
}

TEST_P(CustinquiryDmTest, TheAgingDatesPaymentsByTheirInvoice) {
  GoTo(*dm_, QStringLiteral("AGED"));
  // A1 45 days old and its payment 10 days old: column 2; A0 200 days: 5.
  const TAgingAmounts a = dm_->Aging(QDate(2026, 4, 20));
  EXPECT_EQ(a, (TAgingAmounts{Currency(), Money("1234.56"), Currency(), Currency(), Money("50")}));
  const QStringList names = dm_->AgingColumnNames();
  EXPECT_EQ(names.value(4), QStringLiteral("Over 120"));
  EXPECT_EQ(AgingScreenChart(names, a, 1).values[1], 1234);
  EXPECT_EQ(AgingPrintChart(names, a, 1, QStringLiteral("Aged Accounts")).columnLabels.value(1),
            QStringLiteral("31-60: 1,234.56"));
}

TEST_P(CustinquiryDmTest, TheStatisticsPriceListAndAnArchivedYear) {
  dm_->ShowPage(TCustinquiryPage::Statistics);
  GoTo(*dm_, QStringLiteral("BOWEN"));
  auto shown = [&](const char* field) { return dm_->Stats->Binding(QLatin1String(field))->DisplayText(); };
  EXPECT_TRUE(shown("totdols").contains(QStringLiteral("100.30"))) << shown("totdols").toStdString();
  EXPECT_EQ(shown("totcost"), QStringLiteral("1,060.25"));  // the costs without a symbol
  EXPECT_EQ(shown("Svstatc_cost1"), QStringLiteral("60.25"));
  EXPECT_EQ(shown("totqty"), QStringLiteral("3.3"));
  // The price list's name, then none for a client without one.
  EXPECT_EQ(dm_->PriceListName(), QStringLiteral("Wholesale"));
  GoTo(*dm_, QStringLiteral("EUROC"));
  EXPECT_EQ(dm_->PriceListName(), QString());
  EXPECT_EQ(shown("totqty"), QStringLiteral("0"));

  // An archive's declaration takes only "svstatc" and four digits.
  for (const char* name : {"svstatc99", "../x", "sastats1999", "svstatc1999x"})
    EXPECT_THROW(SvstatcArchiveTableDef(QLatin1String(name)), Exception) << name;
  db_->CreateTable(SvstatcArchiveTableDef(QStringLiteral("svstatc1999")));
  dm_->SelectStatsYear(QStringLiteral("1999"));
  EXPECT_EQ(dm_->Svstatc->TableName(), QStringLiteral("svstatc1999"));
  EXPECT_TRUE(dm_->Svstatc->IsEmpty());
  dm_->SelectStatsYear(QStringLiteral("../x"));  // names no table: the current year
  EXPECT_EQ(dm_->Svstatc->TableName(), QStringLiteral("svstatc"));
  GoTo(*dm_, QStringLiteral("BOWEN"));
  EXPECT_EQ(shown("totqty"), QStringLiteral("3.3"));
}

TEST_P(CustinquiryDmTest, TheCylindersSumEachItemWithItsOpening) {
  GoTo(*dm_, QStringLiteral("BOWEN"));
  dm_->FillCylinders();
  EXPECT_EQ(Cylinders(), (QStringList{QStringLiteral("GAS/NOPE 2 0 2 "), QStringLiteral("GAS/OX40 3 1 7 Oxygen 40")}));
  GoTo(*dm_, QStringLiteral("EUROC"));
  dm_->FillCylinders();
  EXPECT_EQ(Cylinders(), QStringList{QStringLiteral("GAS/OX40 9 0 9 Oxygen 40")});
  GoTo(*dm_, QStringLiteral("HELD"));
  dm_->FillCylinders();
  EXPECT_EQ(Cylinders(), QStringList());
}

HB_DB_TEST_SUITE(CustinquiryDmTest);

// The same steps of the inquiry's data module under each ledger's profile:
// a party of currency 2 with a sale of 100 or 250 and its payment.
class InquiryBothLedgersTest : public DbTest {};

TEST_P(InquiryBothLedgersTest, TheSameStepsUnderEachProfile) {
  struct Ledger {
    const char* name;
    std::function<void(Database&)> create;
    std::function<std::unique_ptr<TInquiryData>(const TDbConfig&, const QString&)> open;
    const char* party;
    QStringList statement;
    const char* statsTotal;
  };
  const Ledger ledgers[] = {
      {"payables", CreateInquiryCompany,
       [](const TDbConfig& c, const QString& f) -> std::unique_ptr<TInquiryData> { return OpenInquiry<Tvendinquiry_dm>(c, f); },
       "EURO", {QStringLiteral("P1/ S 250.0000"), QStringLiteral("P1/PAY1 Pay 0.0000")}, "totcost"},
      {"receivables", CreateClientInquiryCompany,
       [](const TDbConfig& c, const QString& f) -> std::unique_ptr<TInquiryData> { return OpenInquiry<Tcustinquiry_dm>(c, f); },
       "EUROC", {QStringLiteral("E1/ S 100.0000"), QStringLiteral("E1/PAY Pay 0.0000")}, "totdols"},
  };
  for (const Ledger& l : ledgers) {
    SCOPED_TRACE(l.name);
    const QString folder = dir_.path() + QLatin1Char('/') + QLatin1String(l.name);
    ASSERT_TRUE(QDir().mkpath(folder));
    {
      Database db(config_, folder);
      l.create(db);
    }
    std::unique_ptr<TInquiryData> dm = l.open(config_, folder);
    EXPECT_EQ(dm->CurrencyNames().size(), 5);
    // The party change: its currency selected; the statement follows it.
    dm->ShowPage(dm->Profile().pages.statement);
    GoTo(*dm, QLatin1String(l.party));
    EXPECT_EQ(dm->PartyChanged(), 2);
    dm->UseCurrentTransactions(true);
    EXPECT_EQ(Statement(*dm), l.statement);
    // Hidden statistics follow nothing; shown, they are read.
    dm->ShowPage(dm->Profile().pages.statistics);
    EXPECT_FALSE(dm->Stats->Binding(QLatin1String(l.statsTotal))->DisplayText().isEmpty());
    // A search that finds nothing, then a blank one: the whole list again.
    EXPECT_TRUE(dm->Search(0, kEq, QStringLiteral("NOBODY"), QDate(2026, 4, 20)).Opened);
    EXPECT_FALSE(dm->HasParty());
    EXPECT_EQ(dm->CurrentText(dm->Profile().partyCode), QString());
    EXPECT_TRUE(dm->Search(0, kEq, QString(), QDate(2026, 4, 20)).Opened);
    EXPECT_TRUE(dm->HasParty());
    dm.reset();
    SelectCurrency(-1);
    DropTestSchema(config_, folder);
  }
}

HB_DB_TEST_SUITE(InquiryBothLedgersTest);

}  // namespace
