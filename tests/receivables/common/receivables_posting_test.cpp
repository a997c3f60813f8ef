// Posting of sales documents under the receivables profile, without a
// window, on both backends.

#include <functional>
#include <tuple>

#include "ledger/entry.h"
#include "payables/common/payables_profile.h"
#include "receivables/common/month_close.h"
#include "receivables/common/receivables_profile.h"
#include "runtime/db/db_error.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/link/linku.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/receivables/common/receivables_fixture.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Parses decimal text into a Currency, so the tests write amounts as text, such as C("99.9999").
Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

class SalesPostingTest : public DbTest {
 protected:
  // When the base fixture yields no database, nothing is built. Each test below otherwise starts
  // on a fresh company posted under the receivables profile.
  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    CreateReceivablesCompany(*db_);
    // The user name is global link state; the posted receivables row records it as Car_user.
    LinkSection.UserName = QStringLiteral("ALICE");
    posting_ = std::make_unique<TEntryPosting>(*db_, ReceivablesProfile());
  }
  void TearDown() override {
    // The posting is dropped before the global link section is reset, so no later test sees the
    // name "ALICE".
    posting_.reset();
    LinkSection = TLinkSection{};
    DbTest::TearDown();
  }

  // Returns the row count of the named table, read through an aliased COUNT(*).
  int Count(const char* table) {
    Query q(*db_, QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table)));
    q.Open();
    return static_cast<int>(q.AsInteger(QStringLiteral("n")));
  }

  // The client's balance and sales fields, and the date of its last sale.
  struct TClient {
    Currency balance, last, month, year;
    QDate lastDate;
    // The defaulted comparison checks all five members, so a single EXPECT_EQ covers the balance,
    // all three sales figures and the date.
    bool operator==(const TClient&) const = default;
  };
  // Finds the client by its code. EXPECT_TRUE records a failure if the code is missing, but the
  // values are still read from the current row.
  TClient Client(const char* code) {
    Table t(*db_, QStringLiteral("cli"));
    t.Open();
    EXPECT_TRUE(t.FindKey({QString::fromLatin1(code)}));
    const auto m = [&](const char* f) { return t.FieldByName(QString::fromLatin1(f)).AsCurrency(); };
    return {m("Cli_current_bal"), m("Cli_last_sale"), m("Cli_sales_mth"), m("Cli_sales_ytd"),
            t.FieldByName(QStringLiteral("Cli_date_last_sale")).AsDate()};
  }

  // Everything the books hold, to show that a refused document changed nothing.
  QString Books() {
    // Row counts of the journal lines, journal headers, receivables rows and documents, plus the
    // client balance and year-to-date totals, joined by '/'. Any write to these tables changes the
    // string.
    QStringList parts;
    for (const char* sql : {"SELECT COUNT(*) AS n FROM tjld", "SELECT COUNT(*) AS n FROM tjlh", "SELECT COUNT(*) AS n FROM car",
                            "SELECT COUNT(*) AS n FROM arori", "SELECT SUM(cli_current_bal) AS n FROM cli",
                            "SELECT SUM(cli_sales_ytd) AS n FROM cli"}) {
      Query q(*db_, QString::fromLatin1(sql));
      q.Open();
      parts << q.AsString(QStringLiteral("n"));
    }
    return parts.join(QLatin1Char('/'));
  }

  std::unique_ptr<TEntryPosting> posting_;
  TTestWait wait_{2};
};
// Instantiates the parameterised suite, so every TEST_P below runs once per configured backend.
HB_DB_TEST_SUITE(SalesPostingTest);

TEST_P(SalesPostingTest, SaleWritesJournalClientReceivablesRowAndDocument) {
  TEntryDocument doc = SampleSale(QStringLiteral("S150"), C("150"));
  doc.Comments = QStringLiteral("Counter sale");
  posting_->Post(doc, wait_);
  Table tjlh(*db_, QStringLiteral("tjlh"));
  tjlh.Open();
  // The header key is built from the sample's period 9, the value 1, the invoice and the document
  // date.
  ASSERT_TRUE(tjlh.FindKey({9, 1, QStringLiteral("S150"), QDate(2024, 3, 15)}));
  EXPECT_EQ(tjlh.FieldByName(QStringLiteral("Tjlh_tot_debit")).AsCurrency(), C("150"));
  EXPECT_EQ(tjlh.FieldByName(QStringLiteral("Tjlh_tot_credit")).AsCurrency(), C("150"));
  // The memo is the client's name, a carriage return, and then the document's comments.
  EXPECT_EQ(tjlh.FieldByName(QStringLiteral("Tjlh_memo")).AsString(), QStringLiteral("Bowen Hardware\rCounter sale"));
  EXPECT_EQ(Count("tjld"), 2);
  // A first sale of 150 sets the balance, last sale, month and year to 150, and the last-sale date
  // to the document date.
  EXPECT_EQ(Client("BOWEN"), (TClient{C("150"), C("150"), C("150"), C("150"), QDate(2024, 3, 15)}));
  Table car(*db_, QStringLiteral("car"));
  car.Open();
  ASSERT_EQ(car.RecordCount(), 1);
  car.First();
  const auto s = [&](const char* f) { return car.FieldByName(QString::fromLatin1(f)).AsString(); };
  EXPECT_EQ(s("Car_client"), QStringLiteral("BOWEN"));
  // Type "1" marks a sale; a sale's receivables row carries an empty reference.
  EXPECT_EQ(s("Car_type"), QStringLiteral("1"));
  EXPECT_EQ(s("Car_ref"), QString());
  // Amounts compare by value, so "150.0000" equals "150".
  EXPECT_EQ(car.FieldByName(QStringLiteral("Car_amount")).AsCurrency(), C("150.0000"));
  EXPECT_EQ(s("Car_slsm"), QStringLiteral("R1"));
  EXPECT_EQ(car.FieldByName(QStringLiteral("Car_pro_tax")).AsCurrency(), Currency());
  EXPECT_EQ(car.FieldByName(QStringLiteral("Car_fed_tax")).AsCurrency(), Currency());
  // The tax fields are written as zero rather than left null.
  EXPECT_FALSE(car.FieldByName(QStringLiteral("Car_pro_tax")).IsNull());
  EXPECT_EQ(car.FieldByName(QStringLiteral("Car_du_date")).AsDate(), QDate(2024, 4, 14));
  EXPECT_EQ(s("Car_user"), QStringLiteral("ALICE"));
  // The first eight fields by position, as the client inquiry reads them.
  EXPECT_EQ(car.Fields(5).FieldName().toLower(), QStringLiteral("car_seq"));
  EXPECT_EQ(car.Fields(7).FieldName().toLower(), QStringLiteral("car_amount"));
  Table ori(*db_, QStringLiteral("arori"));
  ori.Open();
  ASSERT_EQ(ori.RecordCount(), 1);
  ori.First();
  EXPECT_EQ(ori.FieldByName(QStringLiteral("Client")).AsString(), QStringLiteral("BOWEN"));
  EXPECT_FALSE(ori.FieldByName(QStringLiteral("Direct_cash_sale")).AsBoolean());
  EXPECT_FALSE(ori.FieldByName(QStringLiteral("DebitCredit")).AsBoolean());
  // Builds a slot field name from a stem and a number, for example ("Debit", 3) gives "Debit3".
  const auto slot = [&](const char* stem, int k) { return ori.FieldByName(QStringLiteral("%1%2").arg(QLatin1String(stem)).arg(k)); };
  EXPECT_EQ(slot("Account", 1).AsInteger(), 1200);
  EXPECT_EQ(slot("Debit", 1).AsCurrency(), C("150"));
  EXPECT_EQ(slot("Credit", 2).AsCurrency(), C("150"));
  // Only the two lines the sample fills carry amounts; slots 3 to 15 must all be zero.
  for (int k = 3; k <= 15; ++k) {
    EXPECT_EQ(slot("Debit", k).AsCurrency(), Currency()) << k;
    EXPECT_EQ(slot("Credit", k).AsCurrency(), Currency()) << k;
  }
  EXPECT_EQ(slot("Account", 3).AsInteger(), 0);  // the sample's lines 3 to 11 carry no account
  EXPECT_EQ(slot("Account", 12).AsInteger(), 0);
}

// Documents after one another, each with what it must change.
TEST_P(SalesPostingTest, EachKindOfDocumentMovesWhatItMust) {
  // One document per case, with the client's expected state after it and the journal every one of
  // its lines must land on.
  struct TCase {
    const char* what;
    std::function<TEntryDocument()> doc;
    const char* client;
    TClient after;
    // The journal of its lines, and its receivables row ("" when none).
    int journal;
    const char* carType;
    const char* carAmount;
  };
  const QDate d(2024, 3, 15);
  // Returns a generator that captures the texts by value, so the case list can be built before any
  // document is made.
  const auto sale = [](const char* invoice, const char* amount) {
    return [=] { return SampleSale(QString::fromLatin1(invoice), C(amount)); };
  };
  const std::vector<TCase> cases = {
      {"a sale of 120", sale("S1", "120"), "BOWEN", {C("120"), C("120"), C("120"), C("120"), d}, 1, "1", "120"},
      {"a sale of 80 after it: last sale replaced, month added", sale("S2", "80"), "BOWEN",
       {C("200"), C("80"), C("200"), C("200"), d}, 1, "1", "80"},
      {"a credit note of 30: sales totals unchanged",
       [] {
         TEntryDocument doc = SampleSale(QStringLiteral("S1"), C("30"));
         doc.Type = TEntryType::Credit;
         doc.Reference = QStringLiteral("CN1");
         std::swap(doc.Lines[0].Debit, doc.Lines[0].Credit);
         std::swap(doc.Lines[1].Debit, doc.Lines[1].Credit);
         return doc;
       },
       "BOWEN", {C("170"), C("80"), C("200"), C("200"), d}, 1, "5", "-30"},
      {"two receivables lines: the client moves once",
       [] {
         TEntryDocument doc = SampleSale(QStringLiteral("S3"), C("100"));
         doc.Lines[0].Debit = C("60");
         doc.Lines[2] = {1200, QStringLiteral("Receivables again"), C("40"), Currency()};
         return doc;
       },
       "BOWEN", {C("230"), C("60"), C("260"), C("260"), d}, 1, "1", "60"},
      {"a client in currency 3: journal 14",
       [] {
         TEntryDocument doc = SampleSale(QStringLiteral("T1"), C("10"));
         doc.PartyCode = QStringLiteral("TRIC");
         doc.Lines[0].Account = 1204;
         return doc;
       },
       "TRIC", {C("10"), C("10"), C("10"), C("10"), d}, 14, "1", "10"},
  };
  // The cases run in order on the same books, so each expected state for the "BOWEN" client builds
  // on the previous case.
  for (const TCase& c : cases) {
    const TEntryDocument doc = c.doc();
    const int carBefore = Count("car");
    posting_->Post(doc, wait_);
    EXPECT_EQ(Client(c.client), c.after) << c.what;
    // Taking the MIN and MAX of the journal over the invoice's lines shows that all of them went
    // to the same journal.
    Query j(*db_, QStringLiteral("SELECT MIN(tjld_journal) AS lo, MAX(tjld_journal) AS hi FROM tjld WHERE tjld_reference = :r"));
    j.SetParam(QStringLiteral("r"), doc.Invoice);
    j.Open();
    EXPECT_EQ(j.AsInteger(QStringLiteral("lo")), c.journal) << c.what;
    EXPECT_EQ(j.AsInteger(QStringLiteral("hi")), c.journal) << c.what;
    EXPECT_EQ(Count("car"), carBefore + 1) << c.what;
    Table car(*db_, QStringLiteral("car"));
    car.Open();
    // The receivables key carries an empty reference for a sale and the note's own reference
    // otherwise, together with the client, invoice, date and type.
    const QString ref = doc.Type == TEntryType::Purchase ? QString() : doc.Reference;
    ASSERT_TRUE(car.FindKey({doc.PartyCode, doc.Invoice, ref, doc.Date, QString::fromLatin1(c.carType)})) << c.what;
    EXPECT_EQ(car.FieldByName(QStringLiteral("Car_amount")).AsCurrency(), C(c.carAmount)) << c.what;
  }
}

// A direct cash sale posts on journal 1 whatever client the posting's
// cursor last held (here one in currency 2), without a client.
TEST_P(SalesPostingTest, CashSaleGoesToJournalOneWithoutClient) {
  TEntryDocument euro = SampleSale(QStringLiteral("E1"), C("5"));
  euro.PartyCode = QStringLiteral("EUROC");
  euro.Lines[0].Account = 1203;
  // A check alone posts nothing, but it leaves the posting's client cursor on EUROC.
  ASSERT_TRUE(posting_->Check(euro, false).Ok());  // the cursor rests on EUROC
  const TClient euroBefore = Client("EUROC"), bowenBefore = Client("BOWEN");
  TEntryDocument cash = SampleSale(QStringLiteral("C1"), C("25"));
  cash.PartyCode.clear();
  cash.Direct = true;
  cash.Comments = QStringLiteral("Till");
  // The cash sale replaces the receivables line with account 1000, and its empty party code names
  // no client.
  cash.Lines[0].Account = 1000;
  posting_->Post(cash, wait_);
  // Only the first distinct journal is read; it must be 1.
  Query j(*db_, QStringLiteral("SELECT DISTINCT tjld_journal AS j FROM tjld"));
  j.Open();
  EXPECT_EQ(j.AsInteger(QStringLiteral("j")), 1);
  EXPECT_EQ(Count("car"), 0);
  Query ori(*db_, QStringLiteral("SELECT client AS c, direct_cash_sale AS d FROM arori"));
  ori.Open();
  EXPECT_EQ(ori.AsString(QStringLiteral("c")), QString());
  EXPECT_TRUE(ori.AsBoolean(QStringLiteral("d")));
  // Neither the client the cursor held nor the sample's usual client changed.
  EXPECT_EQ(Client("EUROC"), euroBefore);
  EXPECT_EQ(Client("BOWEN"), bowenBefore);
}

// Every refusal leaves every table as it was; the order of the checks is
// the sales entry's.
TEST_P(SalesPostingTest, RefusedDocumentsWriteNothing) {
  // Two documents are posted first, a sale S1 for "BOWEN" and X9 for EUROC, so the note and
  // duplicate-number cases have something to find.
  posting_->Post(SampleSale(QStringLiteral("S1"), C("100")), wait_);
  TEntryDocument other = SampleSale(QStringLiteral("X9"), C("10"));  // another client's sale
  other.PartyCode = QStringLiteral("EUROC");
  other.Lines[0].Account = 1203;
  posting_->Post(other, wait_);
  const QString books = Books();
  using R = TEntryRefusal;
  // Turns the sale into a note of the given type, with reference N1 and the debit and credit
  // swapped on both lines.
  const auto note = [](TEntryType type, const char* invoice) {
    return [=](TEntryDocument& d) {
      d.Type = type;
      d.Invoice = QString::fromLatin1(invoice);
      d.Reference = QStringLiteral("N1");
      std::swap(d.Lines[0].Debit, d.Lines[0].Credit);
      std::swap(d.Lines[1].Debit, d.Lines[1].Credit);
    };
  };
  const auto cash = [](TEntryDocument& d) {
    d.Direct = true;
    d.PartyCode.clear();
    d.Invoice = QStringLiteral("C1");
  };
  struct TCase {
    const char* what;
    std::function<void(TEntryDocument&)> change;
    TEntryCheck expected;
    // Passed to Check as the user's answer about missing comments. When it is false, the case is
    // only checked, never posted.
    bool confirmed = true;  // the answer to the question on comments
  };
  const std::vector<TCase> cases = {
      {"totals 0.0001 apart", [](TEntryDocument& d) { d.Lines[1].Credit = C("99.9999"); }, {R::TotalsDiffer}},
      {"a note without its reference",
       [&](TEntryDocument& d) {
         note(TEntryType::Credit, "S1")(d);
         d.Reference.clear();
       },
       {R::ReferenceRequired}},
      {"unequal totals and no reference: the totals first",
       [&](TEntryDocument& d) {
         note(TEntryType::Debit, "S1")(d);
         d.Reference.clear();
         d.Lines[1].Debit = C("1");
       },
       {R::TotalsDiffer}},
      {"a cash sale with a receivables line",
       [&](TEntryDocument& d) {
         cash(d);
         d.Comments = QStringLiteral("till");
       },
       {R::ControlAccountOnDirect, 1}},
      {"a cash sale without comments, before its receivables line", cash, {R::DirectWithoutComments}, false},
      {"an account missing from the chart", [](TEntryDocument& d) { d.Lines[1].Account = 4999; }, {R::AccountNotInChart, 2}},
      {"a sale number already used", [](TEntryDocument& d) { d.Invoice = QStringLiteral("s1 "); }, {R::InvoiceExists}},
      {"a note for a sale the client never had", note(TEntryType::Credit, "NEVER"), {R::NoSuchInvoice}},
      {"a note for another client's sale", note(TEntryType::Debit, "X9"), {R::NoSuchInvoice}},
      {"a client on credit hold", [](TEntryDocument& d) { d.PartyCode = QStringLiteral("HELD"); }, {R::PartyOnHold}},
  };
  for (const TCase& c : cases) {
    TEntryDocument doc = SampleSale(QStringLiteral("NEW"), C("100"));
    c.change(doc);
    // The invoice number is trimmed and upper-cased after each change, so the check sees the
    // normalised number.
    doc.Invoice = doc.Invoice.trimmed().toUpper();
    const TEntryCheck check = posting_->Check(doc, c.confirmed);
    EXPECT_EQ(check.Refusal, c.expected.Refusal) << c.what;
    EXPECT_EQ(check.Line, c.expected.Line) << c.what;
    // Post must throw EEntryRefused with the same refusal; a normal return is recorded as a
    // failure.
    if (c.confirmed) {
      try {
        posting_->Post(doc, wait_);
        ADD_FAILURE() << c.what << ": posted";
      } catch (const EEntryRefused& e) {
        EXPECT_EQ(e.Check.Refusal, c.expected.Refusal) << c.what;
      }
    }
    // After every case, the books must match the snapshot taken after the two setup postings.
    EXPECT_EQ(Books(), books) << c.what;
  }
  // An adjustment for a number the client never had passes.
  TEntryDocument adjustment = SampleSale(QStringLiteral("NEVER"), C("3"));
  adjustment.Type = TEntryType::Adjustment;
  adjustment.Reference = QStringLiteral("AJ1");
  EXPECT_TRUE(posting_->Check(adjustment, true).Ok());
  // The cash sale without comments posts once the user says No to the question.
  TEntryDocument cashSale = SampleSale(QStringLiteral("C1"), C("4"));
  cash(cashSale);
  cashSale.Lines[0].Account = 1000;
  EXPECT_EQ(posting_->Check(cashSale, false).Refusal, R::DirectWithoutComments);
  EXPECT_TRUE(posting_->Check(cashSale, true).Ok());
  posting_->Post(cashSale, wait_);
  // Three documents: S1, X9 and the cash sale C1.
  EXPECT_EQ(Count("arori"), 3);
}

// Once a month end removed a settled sale from the ledger, a note against
// it is refused, by the check and by the posting under the client's lock,
// and writes nothing; its number still cannot be used for a new sale.
TEST_P(SalesPostingTest, ASaleTheMonthEndRemovedTakesNoNoteAndKeepsItsNumber) {
  // The sale of 100 followed by a credit note of 100 leaves it fully settled.
  posting_->Post(SampleSale(QStringLiteral("S1"), C("100")), wait_);
  const auto note = [](TEntryType type, const char* reference, const char* amount) {
    TEntryDocument d = SampleSale(QStringLiteral("S1"), C(amount));
    d.Type = type;
    d.Reference = QLatin1String(reference);
    std::swap(d.Lines[0].Debit, d.Lines[0].Credit);
    std::swap(d.Lines[1].Debit, d.Lines[1].Credit);
    return d;
  };
  // Before the month end the sale takes a note, which settles it.
  posting_->Post(note(TEntryType::Credit, "N1", "100"), wait_);
  TMonthClose close(*db_);
  // Closing at the month's end purges the settled invoice, so no receivables rows remain.
  ASSERT_EQ(close.Run(QDate(2024, 3, 31), wait_).PurgedInvoices, 1);
  ASSERT_EQ(Count("car"), 0);
  const QString books = Books();
  using R = TEntryRefusal;
  struct Case {
    const char* what;
    TEntryDocument doc;
    R refusal;
  };
  // Both kinds of note are refused because the invoice is gone, and the old number is still taken
  // for a new sale.
  const Case cases[] = {
      {"a credit note", note(TEntryType::Credit, "N2", "10"), R::NoSuchInvoice},
      {"a debit note", note(TEntryType::Debit, "N3", "10"), R::NoSuchInvoice},
      {"a new sale of the same number", SampleSale(QStringLiteral("S1"), C("10")), R::InvoiceExists},
  };
  for (const Case& c : cases) {
    // Check and Post must give the same refusal, and the refused Post must leave the books
    // unchanged.
    EXPECT_EQ(posting_->Check(c.doc, true).Refusal, c.refusal) << c.what;
    try {
      posting_->Post(c.doc, wait_);
      ADD_FAILURE() << c.what << ": posted";
    } catch (const EEntryRefused& e) {
      EXPECT_EQ(e.Check.Refusal, c.refusal) << c.what;
    }
    EXPECT_EQ(Books(), books) << c.what;
  }
}

// The same unequal note without its reference under the purchases order
// is refused for its reference.
TEST_P(SalesPostingTest, PurchasesOrderRefusesTheReferenceFirst) {
  // Same shape as the receivables case above: a note with unequal totals (10 against 9) and no
  // reference. The payables profile reports the missing reference instead.
  TEntryDocument doc = SamplePurchase(QStringLiteral("A1"), C("10"));
  doc.Type = TEntryType::Debit;
  doc.Lines[1].Debit = C("9");
  EXPECT_EQ(TEntryPosting(*db_, PayablesProfile()).Check(doc, true).Refusal, TEntryRefusal::ReferenceRequired);
}

// A hold set after the screen checked the client (another station, or a
// client reached through the picker and never checked) refuses the
// document inside the posting, under the client's lock.
TEST_P(SalesPostingTest, AClientPutOnHoldIsRefusedUnderItsLock) {
  TEntryDocument doc = SampleSale(QStringLiteral("S1"), C("100"));
  // The check passes before the hold exists.
  ASSERT_TRUE(posting_->Check(doc, true).Ok());
  {
    // A separate cursor sets the hold after the check, the way another station would.
    Table cli(*db_, QStringLiteral("cli"));
    cli.Open();
    ASSERT_TRUE(cli.FindKey({QStringLiteral("BOWEN")}));
    cli.Edit();
    cli.FieldByName(QStringLiteral("Cli_credit_hold")).SetAsBoolean(true);
    cli.Post();
  }
  const QString books = Books();
  try {
    posting_->Post(doc, wait_);
    ADD_FAILURE() << "posted";
  } catch (const EEntryRefused& e) {
    EXPECT_EQ(e.Check.Refusal, TEntryRefusal::PartyOnHold);
  }
  EXPECT_EQ(Books(), books);
}

// A client's receivables rows come in invoice order (ties by the key)
// through "ByClient"; the history keeps rows of one key moved in different
// months apart by their row number.
TEST_P(SalesPostingTest, ReceivablesRowsByClientAndHistoryRowsByNumber) {
  // Writes the same field names into `car` or `carh`, so one helper serves both tables. Car_seq is
  // set only when seq is nonzero.
  const auto append = [&](const char* table, const char* client, const char* invoice, const char* ref, int seq) {
    Table t(*db_, QString::fromLatin1(table));
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("Car_client")).SetAsString(QString::fromLatin1(client));
    t.FieldByName(QStringLiteral("Car_invoice")).SetAsString(QString::fromLatin1(invoice));
    t.FieldByName(QStringLiteral("Car_ref")).SetAsString(QString::fromLatin1(ref));
    t.FieldByName(QStringLiteral("Car_date")).SetAsDate(QDate(2024, 3, 15));
    t.FieldByName(QStringLiteral("Car_type")).SetAsString(QStringLiteral("1"));
    if (seq) t.FieldByName(QStringLiteral("Car_seq")).SetAsInteger(seq);
    t.Post();
  };
  // Three rows for "BOWEN" are inserted out of invoice order, and one for EUROC lies outside the
  // range.
  for (const auto& [client, invoice, ref] : {std::tuple{"BOWEN", "B2", ""}, std::tuple{"EUROC", "A0", ""},
                                             std::tuple{"BOWEN", "A1", "CN1"}, std::tuple{"BOWEN", "A1", ""}})
    append("car", client, invoice, ref, 0);
  Table car(*db_, QStringLiteral("car"));
  car.Open();
  car.SetIndexName(QStringLiteral("ByClient"));
  // Limits the "ByClient" index to a single client, so EUROC's A0 is skipped.
  car.SetRange({QStringLiteral("BOWEN")}, {QStringLiteral("BOWEN")});
  QStringList rows;
  for (car.First(); !car.Eof(); car.Next())
    rows << car.FieldByName(QStringLiteral("Car_invoice")).AsString() + QLatin1Char('/') +
                car.FieldByName(QStringLiteral("Car_ref")).AsString();
  // A1 comes before B2, and for the same invoice the empty reference comes before CN1.
  EXPECT_EQ(rows, (QStringList{QStringLiteral("A1/"), QStringLiteral("A1/CN1"), QStringLiteral("B2/")}));
  // Two history rows that differ only in the row number (7 and 9) are both accepted.
  append("carh", "BOWEN", "A1", "", 7);
  append("carh", "BOWEN", "A1", "", 9);
  // Repeating row number 9 violates the key, and the failed insert leaves the count at 2.
  EXPECT_EQ(HB_DB_ERROR_CODE(append("carh", "BOWEN", "A1", "", 9)), kDbKeyViolation);
  EXPECT_EQ(Count("carh"), 2);
}

}  // namespace
