// The list of cheques to be issued, on both backends: the builder's
// figures, filters, recurring cheques and failures, two stations building
// at once, and the report through its page model.

#include <QDate>
#include <QProcess>
#include <QSet>
#include <algorithm>

#include "payables/chqduelist/chqduelist_dm.h"
#include "payables/chqduelist/chqduelist_qrfrm.h"
#include "payables/common/amount_words.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/report/report_layout.h"
#include "runtime/settings/currency.h"
#include "runtime/settings/regional.h"
#include "tests/payables/chqduelist/chqduelist_fixture.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/test_support.h"

namespace {

Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

class ChequeListTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (db_) CreateChequeListCompany(*db_);
  }

  int Build(const TChequeListRequest& request) {
    TTestWait wait;
    return TChequeListBuilder(*db_).Create_cheque_list(request, wait);
  }

  // What every built cheque holds: slots that sum to 0, an amount equal to
  // slot 1 + slot 3, to -slot 2 and to the sum of the payments, each line's
  // payment its amount less its discount, and the amount in words (of the
  // supplier's currency).
  void ExpectBalanced(const TListedCheque& c, int supplierCurrency = 0) {
    SCOPED_TRACE(c.Supplier.toStdString());
    Currency sum, payments;
    for (const Currency& d : c.Dist) sum += d;
    for (const TListedLine& l : c.Lines) {
      payments += l.Payment;
      EXPECT_EQ(l.Payment, l.Amount - l.Discount) << l.Invoice.toStdString();
      EXPECT_GE(l.Discount, Currency());
      EXPECT_EQ(l.Seq, c.Seq);
    }
    EXPECT_EQ(sum, Currency());
    EXPECT_EQ(c.Amount, c.Dist[0] + c.Dist[2]);
    EXPECT_EQ(c.Amount, -c.Dist[1]);
    EXPECT_EQ(c.Amount, payments);
    TCurrencyWords words;
    words.Units[0] = QStringLiteral("Dollars");
    words.Cents[0] = QStringLiteral("Cents");
    TChequeCurrency currency;
    currency.HasSupplier = true;
    currency.SupplierCurrency = supplierCurrency;
    EXPECT_EQ(c.Words, AmountInWords(TChequeWordsCopy::DueList, c.Amount, 1, words, currency));
  }

  static QStringList Suppliers(const std::vector<TListedCheque>& list) {
    QStringList s;
    for (const TListedCheque& c : list) s << c.Supplier;
    return s;
  }

  static void ExpectNumbered(const std::vector<TListedCheque>& list) {
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].Seq, static_cast<int>(i) + 1);
  }
};
HB_DB_TEST_SUITE(ChequeListTest);

// Supplier discount 2 %, printing date 1 March, due up to 31 March:
// invoice 100 due 15 March (1,000.00 and -200.00) takes its discount;
// invoice 101 due 20 February does not.
TEST_P(ChequeListTest, TheWorkedExampleGivesItsLineAndSlotsExactly) {
  AddChequeSupplier(*db_, QStringLiteral("ACME"), 1000, 2);
  AddChequeSupplier(*db_, QStringLiteral("BOLT"), 1000, 2);
  AddCapRow(*db_, QStringLiteral("ACME"), QStringLiteral("100"), QStringLiteral("A"), C("1000"), QDate(2024, 3, 15));
  AddCapRow(*db_, QStringLiteral("ACME"), QStringLiteral("100"), QStringLiteral("B"), C("-200"), QDate(2024, 3, 15));
  AddCapRow(*db_, QStringLiteral("BOLT"), QStringLiteral("101"), QString(), C("300"), QDate(2024, 2, 20));

  EXPECT_EQ(Build(SampleRequest()), 2);
  const auto list = ReadChequeList(*db_);
  ASSERT_EQ(list.size(), 2u);
  const TListedCheque& acme = list[0];
  EXPECT_EQ(acme.Seq, 1);
  EXPECT_EQ(acme.Supplier, QStringLiteral("ACME"));
  EXPECT_EQ(acme.PrintingDate, QDate(2024, 3, 1));
  ASSERT_EQ(acme.Lines.size(), 1u);
  EXPECT_EQ(acme.Lines[0].Invoice, QStringLiteral("100"));
  EXPECT_EQ(acme.Lines[0].Amount, C("800"));
  EXPECT_EQ(acme.Lines[0].Discount, C("16"));
  EXPECT_EQ(acme.Lines[0].Payment, C("784"));
  EXPECT_EQ(acme.Lines[0].DueDate, QDate(2024, 3, 15));
  EXPECT_EQ(acme.Dist[0], C("800"));
  EXPECT_EQ(acme.Dist[1], C("-784"));
  EXPECT_EQ(acme.Dist[2], C("-16"));
  EXPECT_EQ(acme.Amount, C("784"));
  // Slot accounts: payables of the currency, the supplier's bank, then the
  // disbursement accounts; slot 10 unused.
  EXPECT_EQ(acme.Accounts[0], 2100);
  EXPECT_EQ(acme.Accounts[1], 1000);
  EXPECT_EQ(acme.Accounts[2], 4200);
  EXPECT_EQ(acme.Accounts[3], 4300);
  EXPECT_EQ(acme.Accounts[9], 0);
  EXPECT_EQ(acme.Words, QStringLiteral("Seven Hundred and Eighty-four Dollars"));

  ASSERT_EQ(list[1].Lines.size(), 1u);
  EXPECT_EQ(list[1].Lines[0].Amount, C("300"));
  EXPECT_EQ(list[1].Lines[0].Discount, Currency());
  EXPECT_EQ(list[1].Amount, C("300"));
}

// Each cheque takes its own supplier's name and address, each cut to the
// cheque's field as a record's field is (postal code and province hold 20
// characters where the supplier's hold 30 and 40), and the payables
// account of its currency: 0 outside 0 to 4. The codes carry a quote, a
// backslash and a letter outside ASCII, and the figures and words of every
// cheque go to the right one whatever the order of the suppliers.
TEST_P(ChequeListTest, EachChequeTakesItsSuppliersAddressCutToItsFields) {
  struct Supplier {
    QString code;
    int currency;
    const char* amount;
    QString postal, prov;
    int payables;
  };
  const std::vector<Supplier> suppliers = {
      {QStringLiteral("A\\\"É"), 0, "1234.56", QStringLiteral("H2X 1Y4-0000-1111-2222-3333-44"),
       QStringLiteral("Québec, province de Québec, Canada, Terre"), 2100},
      {QStringLiteral("B'Z"), 7, "10", QStringLiteral("short"), QStringLiteral("ON"), 0},
      {QStringLiteral("C"), 0, "99999.99", QStringLiteral(""), QStringLiteral(""), 2100}};
  for (const Supplier& s : suppliers) {
    AddChequeSupplier(*db_, s.code, 1000, 0, s.currency);
    Query set(*db_, QStringLiteral("UPDATE sup SET sup_name = :n, sup_postal_code = :p, sup_prov = :v WHERE sup_code = :c"));
    set.SetParam(QStringLiteral("n"), QStringLiteral("Émile ") + s.code);
    set.SetParam(QStringLiteral("p"), s.postal);
    set.SetParam(QStringLiteral("v"), s.prov);
    set.SetParam(QStringLiteral("c"), s.code);
    set.ExecSql();
    AddCapRow(*db_, s.code, QStringLiteral("1"), QString(), C(s.amount), QDate(2024, 3, 10));
  }

  ASSERT_EQ(Build(SampleRequest()), 3);
  const auto list = ReadChequeList(*db_);
  ASSERT_EQ(list.size(), 3u);
  Table h(*db_, QStringLiteral("apchqh"));
  h.Open();
  for (size_t i = 0; i < suppliers.size(); ++i) {
    const Supplier& s = suppliers[i];
    SCOPED_TRACE(s.code.toStdString());
    ExpectBalanced(list[i], s.currency);
    EXPECT_EQ(list[i].Supplier, s.code);
    EXPECT_EQ(list[i].Amount, C(s.amount));
    EXPECT_EQ(list[i].Accounts[0], s.payables);
    ASSERT_TRUE(h.FindKey({list[i].Seq}));
    EXPECT_EQ(h.FieldByName(QStringLiteral("Apchqh_nom")).AsString(), QStringLiteral("Émile ") + s.code);
    EXPECT_EQ(h.FieldByName(QStringLiteral("Apchqh_adr1")).AsString(), QStringLiteral("1 Main Street"));
    EXPECT_EQ(h.FieldByName(QStringLiteral("Apchqh_city")).AsString(), QStringLiteral("Springfield"));
    EXPECT_EQ(h.FieldByName(QStringLiteral("Apchqh_code_postal")).AsString(), s.postal.left(20));
    EXPECT_EQ(h.FieldByName(QStringLiteral("Apchqh_prov")).AsString(), s.prov.left(20));
  }
}

// The discount of a row is the exact product of its amount and the
// percentage, rounded to cents (halves away from zero) once per row.
TEST_P(ChequeListTest, TheDiscountIsTheRoundedExactProductOfEachRow) {
  struct Case {
    std::vector<const char*> rows;  // one invoice
    double percent;
    const char* discount;
  };
  const Case cases[] = {
      {{"1000.25"}, 2, "20.01"},           // 20.005
      {{"1000.25", "-0.25"}, 2, "20"},     // 20.005 and -0.005: each row rounded
      {{"7.05"}, 0.7, "0.05"},             // 0.04935
      {{"1.15"}, 10, "0.12"},              // 0.115: 0.1 × 1.15 is below a half as a double
      {{"0.49"}, 1, "0"},
      {{"333.33"}, 1.5, "5"},              // 4.99995
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows[0]);
    Query(*db_, QStringLiteral("DELETE FROM sup")).ExecSql();
    Query(*db_, QStringLiteral("DELETE FROM cap")).ExecSql();
    AddChequeSupplier(*db_, QStringLiteral("ACME"), 1000, c.percent);
    char ref = 'A';
    for (const char* amount : c.rows)
      AddCapRow(*db_, QStringLiteral("ACME"), QStringLiteral("100"), QString(QLatin1Char(ref++)), C(amount), QDate(2024, 3, 15));
    Build(SampleRequest());
    const auto list = ReadChequeList(*db_);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Lines[0].Discount, C(c.discount));
    ExpectBalanced(list[0]);
  }
}

struct TInvariantCase {
  const char* name;
  std::vector<std::pair<const char*, QDate>> rows;  // amounts of one invoice, with its due date
  bool discountAccount;
  Currency discount;  // expected on the line
};

TEST_P(ChequeListTest, EveryCaseGivesBalancedChequesWithTheirWords) {
  const QDate printing(2024, 3, 1), dueUpTo(2024, 3, 31);
  const std::vector<TInvariantCase> cases = {
      {"plain invoice", {{"500", QDate(2024, 3, 10)}}, true, C("10")},
      {"net credit inside the window", {{"100", QDate(2024, 3, 10)}, {"-300", QDate(2024, 3, 10)}}, true, Currency()},
      {"discount account missing", {{"500", QDate(2024, 3, 10)}}, false, Currency()},
      {"due before the printing date", {{"500", QDate(2024, 2, 28)}}, true, Currency()},
      {"due on the printing date", {{"500.55", printing}}, true, C("10.01")},
      {"due on the last date", {{"500", dueUpTo}}, true, C("10")},
  };
  for (const TInvariantCase& c : cases) {
    SCOPED_TRACE(c.name);
    Query(*db_, QStringLiteral("DELETE FROM sup")).ExecSql();
    Query(*db_, QStringLiteral("DELETE FROM cap")).ExecSql();
    Query set(*db_, QStringLiteral("UPDATE ctrl SET ctrl_ap_disb_accnt2 = :a"));
    set.SetParam(QStringLiteral("a"), c.discountAccount ? 4200 : 4299);
    set.ExecSql();
    AddChequeSupplier(*db_, QStringLiteral("ACME"), 1000, 2);
    char ref = 'A';
    for (const auto& [amount, due] : c.rows)
      AddCapRow(*db_, QStringLiteral("ACME"), QStringLiteral("100"), QString(QLatin1Char(ref++)), C(amount), due);
    // A second invoice keeps the cheque positive when the first is a credit.
    AddCapRow(*db_, QStringLiteral("ACME"), QStringLiteral("200"), QString(), C("1000"), QDate(2024, 2, 1));

    Build(SampleRequest());
    const auto list = ReadChequeList(*db_);
    ASSERT_EQ(list.size(), 1u);
    ExpectBalanced(list[0]);
    ASSERT_EQ(list[0].Lines.size(), 2u);
    EXPECT_EQ(list[0].Lines[0].Discount, c.discount);
    EXPECT_EQ(list[0].Dist[2], -c.discount);
  }
}

// A line takes its date and due date from its invoice's first row in key
// order (reference in byte order, then date, then type), whatever order the
// rows were written in, and that due date decides the discount of every row
// of the invoice. Supplier discount 2 %, window 1 to 31 March.
TEST_P(ChequeListTest, TheFirstRowInKeyOrderGivesTheLineItsDates) {
  struct Row {
    const char* invoice;
    QString ref;
    const char* amount;
    QDate date, due;
  };
  struct Line {
    const char* invoice;
    QDate date, due;
    const char* amount;
    const char* discount;
  };
  struct Case {
    const char* name;
    std::vector<Row> rows;  // in the order written
    std::vector<Line> lines;
  };
  const QDate jan5(2024, 1, 5), jan10(2024, 1, 10), feb20(2024, 2, 20), mar15(2024, 3, 15);
  const std::vector<Case> cases = {
      {"the earlier date first",
       {{"100", "", "500", jan10, mar15}, {"100", "", "100", jan5, feb20}},
       {{"100", jan5, feb20, "600", "0"}}},
      {"the shorter reference first",
       {{"100", "AB", "500", jan5, mar15}, {"100", "A", "100", jan10, feb20}},
       {{"100", jan10, feb20, "600", "0"}}},
      {"a reference before one that adds a control character",
       {{"100", QStringLiteral("A\t"), "100", jan5, feb20}, {"100", "A", "500", jan10, mar15}},
       {{"100", jan10, mar15, "600", "12"}}},
      {"the type breaks a tie",
       {{"100", "", "-100", jan10, feb20}, {"100", "", "500", jan10, mar15}},
       {{"100", jan10, mar15, "400", "8"}}},
      {"invoices sharing a reference",
       {{"200", "R", "300", jan5, feb20}, {"100", "R", "500", jan10, mar15}},
       {{"100", jan10, mar15, "500", "10"}, {"200", jan5, feb20, "300", "0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Query(*db_, QStringLiteral("DELETE FROM sup")).ExecSql();
    Query(*db_, QStringLiteral("DELETE FROM cap")).ExecSql();
    AddChequeSupplier(*db_, QStringLiteral("ACME"), 1000, 2);
    for (const Row& r : c.rows)
      AddCapRow(*db_, QStringLiteral("ACME"), QString::fromLatin1(r.invoice), r.ref, C(r.amount), r.due, r.date);
    Build(SampleRequest());
    const auto list = ReadChequeList(*db_);
    ASSERT_EQ(list.size(), 1u);
    ExpectBalanced(list[0]);
    ASSERT_EQ(list[0].Lines.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const TListedLine& got = list[0].Lines[i];
      const Line& want = c.lines[i];
      EXPECT_EQ(got.Invoice, QString::fromLatin1(want.invoice));
      EXPECT_EQ(got.Date, want.date);
      EXPECT_EQ(got.DueDate, want.due);
      EXPECT_EQ(got.Amount, C(want.amount));
      EXPECT_EQ(got.Discount, C(want.discount));
    }
  }
}

// Invoices that net to 0 give no line and their supplier no cheque; a
// supplier owed money overall gets a negative cheque, which is removed with
// its lines; the old list is gone.
TEST_P(ChequeListTest, ZeroAndNegativeChequesAreNotKept) {
  for (const char* code : {"ACME", "BOLT", "CRED", "DUNN"}) AddChequeSupplier(*db_, QString::fromLatin1(code), 1000, 0);
  AddCapRow(*db_, QStringLiteral("BOLT"), QStringLiteral("1"), QStringLiteral("A"), C("100"), QDate(2024, 3, 5));
  AddCapRow(*db_, QStringLiteral("BOLT"), QStringLiteral("1"), QStringLiteral("B"), C("-100"), QDate(2024, 3, 5));
  AddCapRow(*db_, QStringLiteral("CRED"), QStringLiteral("2"), QString(), C("40"), QDate(2024, 3, 5));
  AddCapRow(*db_, QStringLiteral("CRED"), QStringLiteral("3"), QString(), C("-90"), QDate(2024, 3, 5));
  AddCapRow(*db_, QStringLiteral("DUNN"), QStringLiteral("4"), QString(), C("70"), QDate(2024, 3, 5));
  EXPECT_EQ(Build(SampleRequest()), 1);
  const auto list = ReadChequeList(*db_);
  EXPECT_EQ(Suppliers(list), QStringList{QStringLiteral("DUNN")});
  Query lines(*db_, QStringLiteral("SELECT COUNT(*) AS n FROM apchqd WHERE apchqd_fou <> 'DUNN'"));
  lines.Open();
  EXPECT_EQ(lines.AsInteger(QStringLiteral("n")), 0);
}

TEST_P(ChequeListTest, ARebuildReplacesTheOldListNumberedFromOne) {
  for (const char* code : {"ACME", "BOLT", "CRED"}) {
    AddChequeSupplier(*db_, QString::fromLatin1(code), 1000, 0);
    AddCapRow(*db_, QString::fromLatin1(code), QStringLiteral("9"), QString(), C("25"), QDate(2024, 3, 5));
  }
  // An old list with numbers of its own and a line without a cheque.
  Query(*db_, QStringLiteral("INSERT INTO apchqh (apchqh_seq, apchqh_fou) VALUES (4, 'OLD'), (7, 'OLD')")).ExecSql();
  Query(*db_, QStringLiteral("INSERT INTO apchqd (apchqd_seq, apchqd_fou) VALUES (4, 'OLD'), (12, 'OLD')")).ExecSql();
  Build(SampleRequest());
  TChequeListRequest second = SampleRequest();
  second.PrintingDate = QDate(2024, 3, 2);
  EXPECT_EQ(Build(second), 3);
  const auto list = ReadChequeList(*db_);
  EXPECT_EQ(Suppliers(list), QStringList({"ACME", "BOLT", "CRED"}));
  ExpectNumbered(list);
  for (const TListedCheque& c : list) EXPECT_EQ(c.PrintingDate, QDate(2024, 3, 2));
  Query lines(*db_, QStringLiteral("SELECT COUNT(*) AS n FROM apchqd"));
  lines.Open();
  EXPECT_EQ(lines.AsInteger(QStringLiteral("n")), 3);
}

// Suppliers that get no line take no number: one whose invoice nets to 0,
// one whose only row is due after the date. The others' cheques and lines
// run 1 to n in code order.
TEST_P(ChequeListTest, SuppliersWithoutALineTakeNoNumber) {
  for (const char* code : {"ACME", "BOLT", "CRED", "DUNN", "EVAN"})
    AddChequeSupplier(*db_, QString::fromLatin1(code), 1000, 0);
  AddCapRow(*db_, QStringLiteral("ACME"), QStringLiteral("1"), QString(), C("10"), QDate(2024, 3, 5));
  AddCapRow(*db_, QStringLiteral("BOLT"), QStringLiteral("2"), QStringLiteral("A"), C("100"), QDate(2024, 3, 5));
  AddCapRow(*db_, QStringLiteral("BOLT"), QStringLiteral("2"), QStringLiteral("B"), C("-100"), QDate(2024, 3, 5));
  AddCapRow(*db_, QStringLiteral("CRED"), QStringLiteral("3"), QString(), C("30"), QDate(2024, 4, 1));
  AddCapRow(*db_, QStringLiteral("DUNN"), QStringLiteral("4"), QString(), C("40"), QDate(2024, 3, 5));
  AddCapRow(*db_, QStringLiteral("DUNN"), QStringLiteral("5"), QString(), C("50"), QDate(2024, 3, 6));
  AddCapRow(*db_, QStringLiteral("EVAN"), QStringLiteral("6"), QString(), C("60"), QDate());
  EXPECT_EQ(Build(SampleRequest()), 3);
  const auto list = ReadChequeList(*db_);
  EXPECT_EQ(Suppliers(list), QStringList({"ACME", "DUNN", "EVAN"}));
  ExpectNumbered(list);
  for (const TListedCheque& c : list) {
    ASSERT_FALSE(c.Lines.empty()) << c.Supplier.toStdString();
    for (const TListedLine& l : c.Lines) EXPECT_EQ(l.Seq, c.Seq) << c.Supplier.toStdString();
  }
}

// Rows due after the last date stay out; a row without a due date is in.
TEST_P(ChequeListTest, OnlyRowsDueUpToTheDateArePaid) {
  AddChequeSupplier(*db_, QStringLiteral("ACME"), 1000, 0);
  AddCapRow(*db_, QStringLiteral("ACME"), QStringLiteral("1"), QString(), C("10"), QDate(2024, 3, 31));
  AddCapRow(*db_, QStringLiteral("ACME"), QStringLiteral("2"), QString(), C("20"), QDate(2024, 4, 1));
  AddCapRow(*db_, QStringLiteral("ACME"), QStringLiteral("3"), QString(), C("30"), QDate());
  Build(SampleRequest());
  const auto list = ReadChequeList(*db_);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Amount, C("40"));
}

struct TFilterCase {
  const char* name;
  QString from, to;
  QStringList list;
  int bank;
  QStringList expected;
};

TEST_P(ChequeListTest, TheSupplierFilterKeepsTheChosenSuppliersOfTheBank) {
  // Byte order: upper case before lower case ("C4" < "b3").
  for (const char* code : {"A1", "B2", "C4", "b3"}) AddChequeSupplier(*db_, QString::fromLatin1(code), 1000, 0);
  AddChequeSupplier(*db_, QStringLiteral("B9"), 1020, 0);
  for (const char* code : {"A1", "B2", "C4", "b3", "B9"})
    AddCapRow(*db_, QString::fromLatin1(code), QStringLiteral("1"), QString(), C("10"), QDate(2024, 3, 5));
  const std::vector<TFilterCase> cases = {
      {"from and to", QStringLiteral("B"), QStringLiteral("C9"), {}, 1000, {"B2", "C4"}},
      {"from only", QStringLiteral("C4"), QString(), {}, 1000, {"C4", "b3"}},
      {"to only", QString(), QStringLiteral("B2"), {}, 1000, {"A1", "B2"}},
      {"the list", QString(), QString(), {"b3", "A1", "B9"}, 1000, {"A1", "b3"}},
      {"the list and a range", QStringLiteral("B"), QString(), {"b3", "A1"}, 1000, {"b3"}},
      {"another bank", QString(), QString(), {}, 1020, {"B9"}},
      {"a bank no supplier uses", QString(), QString(), {}, 1030, {}},
  };
  for (const TFilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    TChequeListRequest r = SampleRequest();
    r.FromSupplier = c.from;
    r.ToSupplier = c.to;
    r.Suppliers = c.list;
    r.Bank.Account = c.bank;
    Build(r);
    EXPECT_EQ(Suppliers(ReadChequeList(*db_)), c.expected);
  }
}

// Recurring cheques of the bank account join the list under the next
// numbers: every header field but the number, every line field but the
// row number and the cheque number.
TEST_P(ChequeListTest, RecurringChequesOfTheBankAreCopied) {
  AddChequeSupplier(*db_, QStringLiteral("ACME"), 1000, 0);
  AddChequeSupplier(*db_, QStringLiteral("ZED"), 1000, 0);
  AddCapRow(*db_, QStringLiteral("ACME"), QStringLiteral("1"), QString(), C("10"), QDate(2024, 3, 5));
  Table rech(*db_, QStringLiteral("recchqh")), recd(*db_, QStringLiteral("recchqd"));
  rech.Open();
  recd.Open();
  struct R {
    int seq;
    const char* supplier;
    int bank;
  };
  // 1: blank supplier, bank 1000 (in); 2: a supplier outside the filter
  // (out); 3: blank supplier, another bank (out); 4: ACME, in the filter.
  for (const R& r : {R{1, "", 1000}, R{2, "ZED", 1000}, R{3, "", 1020}, R{4, "ACME", 1000}}) {
    rech.Append();
    for (int i = 0; i < rech.FieldCount(); ++i) {
      TField& f = rech.Fields(i);
      switch (f.DataType()) {
        case TFieldType::Long: f.SetAsInteger(r.seq * 100 + i); break;
        case TFieldType::Money: f.SetMoneyCount((r.seq * 100 + i) * 10'000 + 1234); break;
        case TFieldType::Date: f.SetAsDate(QDate(2024, 1, 1).addDays(r.seq * 10 + i)); break;
        case TFieldType::Text: f.SetAsString(QStringLiteral("T%1").arg(r.seq * 100 + i)); break;
        default: break;
      }
    }
    rech.FieldByName(QStringLiteral("Apchqh_seq")).SetAsInteger(r.seq);
    rech.FieldByName(QStringLiteral("Apchqh_fou")).SetAsString(QString::fromLatin1(r.supplier));
    rech.FieldByName(QStringLiteral("Apchqh_accnt2")).SetAsInteger(r.bank);
    rech.Post();
    for (int line = 0; line < 2; ++line) {
      recd.Append();
      recd.FieldByName(QStringLiteral("Apchqd_seq")).SetAsInteger(r.seq);
      recd.FieldByName(QStringLiteral("Apchqd_fou")).SetAsString(QStringLiteral("F%1").arg(line));
      recd.FieldByName(QStringLiteral("Apchqd_invoice")).SetAsString(QStringLiteral("RENT%1-%2").arg(r.seq).arg(line));
      recd.FieldByName(QStringLiteral("Apchqd_date")).SetAsDate(QDate(2024, 2, 1 + line));
      recd.FieldByName(QStringLiteral("Apchqd_du_date")).SetAsDate(QDate(2024, 2, 10 + line));
      recd.FieldByName(QStringLiteral("Apchqd_montant")).SetAsCurrency(C("600"));
      recd.FieldByName(QStringLiteral("Apchqd_esc")).SetAsCurrency(C("1.5"));
      recd.FieldByName(QStringLiteral("Apchqd_payment")).SetAsCurrency(C("598.5"));
      recd.Post();
    }
  }
  TChequeListRequest r = SampleRequest();
  r.FromSupplier = QStringLiteral("A");
  r.ToSupplier = QStringLiteral("B");
  r.IncludeRecurring = true;
  EXPECT_EQ(Build(r), 3);
  const auto list = ReadChequeList(*db_);
  ASSERT_EQ(list.size(), 3u);
  ExpectNumbered(list);
  EXPECT_EQ(list[0].Supplier, QStringLiteral("ACME"));

  // Cheques 2 and 3 are the recurring cheques 1 and 4, field by field.
  Table apch(*db_, QStringLiteral("apchqh")), apcd(*db_, QStringLiteral("apchqd"));
  apch.Open();
  apcd.Open();
  apcd.SetIndexName(QStringLiteral("BySeq"));
  recd.SetIndexName(QStringLiteral("BySeq"));
  for (const auto& [copy, from] : {std::pair{2, 1}, std::pair{3, 4}}) {
    SCOPED_TRACE(copy);
    ASSERT_TRUE(apch.FindKey({copy}));
    ASSERT_TRUE(rech.FindKey({from}));
    for (int i = 1; i < apch.FieldCount(); ++i)
      EXPECT_EQ(apch.Fields(i).Value(), rech.Fields(i).Value()) << apch.Fields(i).FieldName().toStdString();
    apcd.SetRange({copy}, {copy});
    recd.SetRange({from}, {from});
    int lines = 0;
    for (apcd.First(), recd.First(); !apcd.Eof(); apcd.Next(), recd.Next(), ++lines) {
      ASSERT_FALSE(recd.Eof());
      for (int i = 2; i < apcd.FieldCount(); ++i)
        EXPECT_EQ(apcd.Fields(i).Value(), recd.Fields(i).Value()) << apcd.Fields(i).FieldName().toStdString();
    }
    EXPECT_EQ(lines, 2);
  }
  // Without the box, no recurring cheque.
  r.IncludeRecurring = false;
  EXPECT_EQ(Build(r), 1);
}

// A refused request and a failure inside the write leave the old list.
TEST_P(ChequeListTest, AFailedBuildLeavesTheOldListWhole) {
  AddChequeSupplier(*db_, QStringLiteral("ACME"), 1000, 0);
  AddChequeSupplier(*db_, QStringLiteral("BOLT"), 1000, 0);
  AddCapRow(*db_, QStringLiteral("ACME"), QStringLiteral("1"), QString(), C("10"), QDate(2024, 3, 5));
  Build(SampleRequest());
  AddCapRow(*db_, QStringLiteral("BOLT"), QStringLiteral("2"), QString(), C("20"), QDate(2024, 3, 5));
  const auto before = ReadChequeList(*db_);
  ASSERT_EQ(before.size(), 1u);

  TChequeListRequest badDate = SampleRequest();
  badDate.DueBefore = QDate();
  TChequeListRequest noBank = SampleRequest();
  noBank.Bank = TBankAccount();
  for (const TChequeListRequest& r : {badDate, noBank}) {
    TTestWait wait;
    EXPECT_THROW(TChequeListBuilder(*db_).Create_cheque_list(r, wait), EChequeListRefused);
    EXPECT_EQ(Suppliers(ReadChequeList(*db_)), QStringList{QStringLiteral("ACME")});
  }

  for (TChequeListStep failAt : {TChequeListStep::Emptied, TChequeListStep::LinesWritten, TChequeListStep::ChequesWritten,
                                 TChequeListStep::NegativesRemoved}) {
    TTestWait wait;
    TChequeListBuilder builder(*db_);
    builder.StepHook = [&](TChequeListStep step) {
      if (step == failAt) throw Exception(QStringLiteral("injected"));
    };
    EXPECT_THROW(builder.Create_cheque_list(SampleRequest(), wait), Exception);
    const auto after = ReadChequeList(*db_);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].Supplier, QStringLiteral("ACME"));
    EXPECT_EQ(after[0].Lines.size(), 1u);
  }
}

// Two stations build at once over an old list, each with its own printing
// date and staying inside its write a while: the list is one of the two
// builds, whole and numbered from 1.
TEST_P(ChequeListTest, TwoStationsBuildingAtOnceLeaveOneWholeList) {
  constexpr int kSuppliers = 40;
  for (int s = 0; s < kSuppliers; ++s) {
    const QString code = QStringLiteral("S%1").arg(s, 3, 10, QLatin1Char('0'));
    AddChequeSupplier(*db_, code, 1000, 1);
    for (int i = 0; i < 3; ++i)
      AddCapRow(*db_, code, QStringLiteral("I%1").arg(i), QString(), C("100") * (s + i + 1), QDate(2024, 3, 5));
  }
  Build(SampleRequest());
  const QString backend = GetParam() == TDbBackend::SQLite ? QStringLiteral("sqlite") : QStringLiteral("pg");
  TTestStations stations;
  std::vector<QProcess*> peers;
  for (const char* day : {"2", "3"})
    peers.push_back(stations.Start(QStringLiteral("chqduelist_test_peer"), {backend, dir_.path(), QString::fromLatin1(day)}));
  for (QProcess* p : peers) ASSERT_TRUE(TTestStations::WaitForLine(p, "ready"));
  for (QProcess* p : peers) p->write("go\n");
  for (QProcess* p : peers) ASSERT_TRUE(p->waitForBytesWritten(30000));
  for (QProcess* p : peers) ASSERT_TRUE(TTestStations::WaitForLine(p, "built 40"));

  const auto list = ReadChequeList(*db_);
  ASSERT_EQ(list.size(), static_cast<size_t>(kSuppliers));
  ExpectNumbered(list);
  QSet<QDate> dates;
  for (const TListedCheque& c : list) {
    dates.insert(c.PrintingDate);
    EXPECT_EQ(c.Lines.size(), 3u);
    ExpectBalanced(c);
  }
  EXPECT_EQ(dates.size(), 1);
  Query lines(*db_, QStringLiteral("SELECT COUNT(*) AS n FROM apchqd"));
  lines.Open();
  EXPECT_EQ(lines.AsInteger(QStringLiteral("n")), 3 * kSuppliers);
}

// The report: each cheque's sums after its lines, reset for the next; the
// total and the count; amounts in the currency of the chosen entry's slot.
TEST_P(ChequeListTest, TheReportSumsEachChequeAndTheList) {
  // The first control bank account is not in the chart: the list's first
  // entry is the account of slot 2, whose currency is 1.
  Query(*db_, QStringLiteral("UPDATE ctrl SET ctrl_bank_accnt1 = 999, ctrl_bank_accnt2 = 1010")).ExecSql();
  Query(*db_, QStringLiteral("INSERT INTO glm (glm_account, glm_description, glm_currency) VALUES (1010, 'US bank', 1)")).ExecSql();
  Table ctrl(*db_, QStringLiteral("ctrl")), glm(*db_, QStringLiteral("glm"));
  ctrl.Open();
  glm.Open();
  const QList<TBankAccount> banks = BankAccounts(ctrl, glm);
  ASSERT_FALSE(banks.isEmpty());
  EXPECT_EQ(banks[0].Account, 1010);
  EXPECT_EQ(banks[0].Slot, 2);

  AddChequeSupplier(*db_, QStringLiteral("ACME"), 1010, 0);
  AddChequeSupplier(*db_, QStringLiteral("BOLT"), 1010, 0);
  AddCapRow(*db_, QStringLiteral("ACME"), QStringLiteral("1"), QString(), C("100"), QDate(2024, 3, 5));
  AddCapRow(*db_, QStringLiteral("ACME"), QStringLiteral("2"), QString(), C("20.5"), QDate(2024, 3, 5));
  AddCapRow(*db_, QStringLiteral("BOLT"), QStringLiteral("3"), QString(), C("7"), QDate(2024, 3, 5));
  TChequeListRequest r = SampleRequest();
  r.Bank = banks[0];
  Build(r);

  const auto symbols = CurrencySymbols;
  CurrencySymbols = {QStringLiteral("$"), QStringLiteral("US$"), QStringLiteral("E"), QStringLiteral("L"), QStringLiteral("Y")};
  const TFormatSettings formats = FormatSettings();
  FormatSettings().CurrencyFormat = 0;
  Table cheques(*db_, QStringLiteral("apchqh")), lines(*db_, QStringLiteral("apchqd"));
  cheques.Open();
  lines.Open();
  Tchqduelist_qrfrm report;
  report.SetTables(cheques, lines);
  TChequeReportHeading h;
  h.DueLine = QStringLiteral("Due up to: ");
  h.DueText = QStringLiteral("31/03/2024");
  h.CurrencySlot = r.Bank.Slot;
  report.QuickRep1BeforePrint(h);
  const auto pages = LayoutPages(*report.QuickRep1);
  CurrencySymbols = symbols;
  FormatSettings() = formats;

  ASSERT_EQ(pages.size(), 1u);
  auto texts = [&](const QString& item) {
    QStringList t;
    for (const TPageText& p : pages[0].texts)
      if (p.item == item) t << p.text;
    return t;
  };
  EXPECT_EQ(texts(QStringLiteral("Sum_Apchqd_montant")), QStringList({"US$120.50", "US$7.00"}));
  EXPECT_EQ(texts(QStringLiteral("Sum_Apchqd_payment")), QStringList({"US$120.50", "US$7.00"}));
  EXPECT_EQ(texts(QStringLiteral("TotalAmount")), QStringList{QStringLiteral("US$127.50")});
  EXPECT_EQ(texts(QStringLiteral("ChequeCount")), QStringList{QStringLiteral("2")});
  EXPECT_EQ(texts(QStringLiteral("Apchqd_invoice")), QStringList({"1", "2", "3"}));
  EXPECT_EQ(texts(QStringLiteral("DueCaption")), QStringList{QStringLiteral("Due up to: 31/03/2024")});
}

}  // namespace
