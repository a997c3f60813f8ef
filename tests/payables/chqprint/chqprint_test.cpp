// Cheque printing and update, on both backends: the paging of the print
// tables by the layout, the posting of a cheque and of the special ones,
// a failure in the middle of a run, two sessions on one list, and the
// answers a run takes (periods, typed numbers).

#include <QTemporaryDir>

#include "payables/chqduelist/chqduelist_dm.h"
#include "payables/chqprint/chqprint_dm.h"
#include "payables/common/cheque_tables.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/db/work_table.h"
#include "runtime/forms/dialogs.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_page.h"
#include "runtime/settings/currency.h"
#include "tests/payables/chqduelist/chqduelist_fixture.h"
#include "tests/payables/chqprint/chqprint_fixture.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

// Every request runs under this session number. SessionTableName builds from it the per-session
// apchqh and apchqd print tables that Sheets reads.
constexpr int kSession = 5;
// These are the two month lists TChequePeriods matches against Periods.period_mth.
// TheSecondMonthListWinsAndNoPeriodsGiveZero shows the French list winning when both match.
const QStringList kEnglish{"January", "February", "March", "April", "May", "June",
                           "July", "August", "September", "October", "November", "December"};
const QStringList kFrench{"Janvier", "Février", "Mars", "Avril", "Mai", "Juin",
                          "Juillet", "Août", "Septembre", "Octobre", "Novembre", "Décembre"};

// Answers the period question from a list, counting the questions.
class TAnswers : public TChequePeriodQuestion {
 public:
  // Each call is recorded in asked and runs onAsk before answering. An exhausted list or
  // "<cancel>" returns false and leaves answer as it was; any other entry is handed out once, in
  // order.
  bool Ask(const QDate& date, QString& answer) override {
    asked << date;
    if (onAsk) onAsk();
    if (answers.isEmpty()) return false;
    const QString a = answers.takeFirst();
    if (a == QLatin1String("<cancel>")) return false;
    answer = a;
    return true;
  }
  QStringList answers;
  QList<QDate> asked;
  std::function<void()> onAsk;
};

// Three lines on 2100 (payables), 1000 (the bank) and 4200 (discount).
TPendingCheque Cheque(int seq, const char* supplier, const char* total, const char* discount, int lines = 1) {
  // Builds a balanced cheque: 2100 is debited the total t, bank 1000 is credited t - d and 4200 is
  // credited d. For example, 500 with 20 off gives 500, -480 and -20, and an amount of 480.
  TPendingCheque c;
  c.seq = seq;
  c.supplier = QString::fromLatin1(supplier);
  const Currency t = C(total), d = C(discount);
  c.amount = t - d;
  c.dist = {{2100, t}, {1000, -(t - d)}, {4200, -d}};
  // At most eight lines, by the names table; the discount rides on the first line only.
  for (int i = 0; i < lines; ++i) {
    static const char* names[] = {"I1", "I2", "I3", "I4", "I5", "I6", "I7", "I8"};
    // The first line takes t less the other lines' shares, so the lines add up to t whatever t /
    // lines gives; 10 on 5 lines is 2 each.
    const Currency share = i == 0 ? t - (t / lines) * (lines - 1) : t / lines;
    c.lines.push_back({names[i], share, i == 0 ? d : Currency()});
  }
  return c;
}

class ChequePrintTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (!db_) return;
    CreateChequePrintCompany(*db_);
    AddChequeSupplier(*db_, "ACME", 1000, 2);
    AddChequeSupplier(*db_, "EURO2", 1020, 0, 2);
    // Cheque in part 1 (3.5 in), stubs of 1 inch (4 rows each): room 1 inch.
    WriteChequeLayout(*db_, {5.5, 8.5, 3.5, 1, 1}, {0, 1, 1}, 1, 1, {{"02", "1", 1, 1}});
    // Every dialog raised during a test is answered with a default TDialogAnswer, so none waits
    // for a user.
    SetDialogHook([](const TDialogRequest&) { return TDialogAnswer{}; });
  }
  void TearDown() override {
    SetDialogHook({});
    DbTest::TearDown();
  }

  // The defaults are the home bank's: first number 1001, account 1000 in slot 1.
  TChequePrintRequest Request(const char* first = "1001", int bank = 1000, int slot = 1) {
    TChequePrintRequest r;
    r.Bank = TBankAccount{QStringLiteral("Bank"), bank, slot};
    r.FirstNumber = QString::fromLatin1(first);
    r.SessionNo = kSession;
    r.CompanyName = QStringLiteral("Sample Company");
    return r;
  }
  // Numbers and pages the pending list with Prepare_cheque_pages, on db_ or on another session's
  // database when one is given.
  TChequeNumbering Number(const TChequePrintRequest& r, Database* db = nullptr) {
    TTestWait wait;
    return TChequePrinter(db ? *db : *db_).Prepare_cheque_pages(r, wait);
  }
  TChequeUpdateResult Update(const TChequeNumbering& n, int bank = 1000, int slot = 1, bool typed = false,
                             Database* db = nullptr, TRetryWait* wait = nullptr,
                             const std::function<void(const QString&, TChequeStep)>& hook = {}) {
    // This period answerer holds no answers, so any period question asked through Update is
    // refused.
    TAnswers none;
    TChequePeriods periods(db ? *db : *db_, kEnglish, kFrench, none);
    TChequeUpdate update(db ? *db : *db_);
    // The hook is called with each cheque's number and step. Throwing from it lets a test make the
    // run fail at that step.
    update.StepHook = hook;
    TTestWait defaultWait;
    return update.update_data_records({TBankAccount{QStringLiteral("Bank"), bank, slot}, n, typed}, periods,
                                      wait ? *wait : defaultWait);
  }
  // Gives one number per pending header, in seq order. An unnumbered cheque reads as an empty
  // string, so a single untouched cheque gives {""}.
  QStringList ListNumbers() {
    QStringList numbers;
    Query q(*db_, QStringLiteral("SELECT apchqh_cheque FROM apchqh ORDER BY apchqh_seq"));
    q.Open();
    for (; !q.Eof(); q.Next()) numbers << q.AsString(QStringLiteral("apchqh_cheque"));
    return numbers;
  }
  // The sheets: number, amount null, words; and the rows per sheet.
  struct TSheetRow {
    QString number;
    bool amount;
    QString words;
    int rows;
  };
  // Gives one row per printed sheet from this session's tables, in seq order, with its detail rows
  // counted by seq. amount is false where the sheet's amount is null.
  std::vector<TSheetRow> Sheets() {
    std::vector<TSheetRow> sheets;
    const QString h = SessionTableName("apchqh", kSession), d = SessionTableName("apchqd", kSession);
    Query q(*db_, QStringLiteral("SELECT h.apchqh_cheque AS n, h.apchqh_montant AS m, h.apchqh_desc AS w,"
                                 " (SELECT COUNT(*) FROM %2 d WHERE d.apchqd_seq = h.apchqh_seq) AS r"
                                 " FROM %1 h ORDER BY h.apchqh_seq").arg(h, d));
    q.Open();
    for (; !q.Eof(); q.Next())
      sheets.push_back({q.AsString("n"), !q.IsNull("m"), q.AsString("w"), static_cast<int>(q.AsInteger("r"))});
    return sheets;
  }
  // The next number kept in the ctrl record.
  qint64 NextNumberStored() { return IntOf(*db_, "SELECT ctrl_ap_chqno1 FROM ctrl"); }
};
HB_DB_TEST_SUITE(ChequePrintTest);

// ---- Paging

TEST_P(ChequePrintTest, EverySheetTakesTheNextNumberAndTheListKeepsEachChequesFirst) {
  struct Case {
    const char* name;
    TLayoutPage page;
    std::array<int, 3> flags;
    int headings;
    int lines;  // of the first cheque; the second has one
    std::vector<int> rows;  // per sheet, heading lines included
    QStringList list;        // the two cheques' numbers
    const char* next;
  };
  // Trace of the first case. With one heading and five lines, sheet 1001 holds a heading and three
  // lines (4 rows) and 1002 a heading and two lines (3 rows). The second cheque's heading and line
  // make 1003 (2 rows), so the list keeps 1001 and 1003, and 1004 comes next.
  const Case cases[] = {
      // The described case: sheets 1 and 2 for the first cheque.
      {"room 1 inch, one heading", {5.5, 8.5, 3.5, 1, 1}, {0, 1, 1}, 1, 5, {4, 3, 2}, {"1001", "1003"}, "1004"},
      // 0.5 + 2 x 0.25 reaches the room: two invoice lines a sheet.
      {"two headings", {5.5, 8.5, 3.5, 1, 1}, {0, 1, 1}, 2, 5, {4, 4, 3, 3}, {"1001", "1004"}, "1005"},
      // Cheque in part 2: the room is part 1 (1 inch).
      {"cheque in part 2", {6.5, 8.5, 1, 3.5, 2}, {1, 0, 1}, 1, 5, {4, 3, 2}, {"1001", "1003"}, "1004"},
      // A second stub of 0.75 inch (72 pixels: 3 rows) in a room of 2 inches.
      {"second stub shorter", {6.25, 8.5, 3.5, 2, 0.75}, {0, 1, 1}, 1, 5, {3, 3, 2, 2}, {"1001", "1004"}, "1005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both lists are emptied so that every case numbers from 1001 again.
    db_->EmptyTable("apchqh");
    db_->EmptyTable("apchqd");
    WriteChequeLayout(*db_, c.page, c.flags, c.headings, 1, {{"02", "1", 1, 1}});
    AddPendingCheque(*db_, Cheque(1, "ACME", "500", "0", c.lines));
    AddPendingCheque(*db_, Cheque(2, "ACME", "60", "0", 1));
    const TChequeNumbering n = Number(Request());
    EXPECT_EQ(ListNumbers(), c.list);
    EXPECT_EQ(n.NextNumber, QString::fromLatin1(c.next));
    ASSERT_EQ(n.Cheques.size(), 2);
    EXPECT_EQ(n.Cheques[1].Number, c.list[1]);
    const auto sheets = Sheets();
    ASSERT_EQ(sheets.size(), c.rows.size());
    for (size_t i = 0; i < sheets.size(); ++i) {
      SCOPED_TRACE(i);
      // Sheets take consecutive numbers in seq order, continuations included.
      EXPECT_EQ(sheets[i].number, QString::number(1001 + static_cast<int>(i)));
      EXPECT_EQ(sheets[i].rows, c.rows[i]);
      // Only a middle sheet is a continuation here, since the second cheque always fits on the
      // last sheet. Continuations have no amount and carry the words NON NEGOCIABLE.
      const bool continuation = i > 0 && i + 1 < sheets.size();
      EXPECT_EQ(sheets[i].amount, !continuation);
      if (continuation) {
        EXPECT_EQ(sheets[i].words, "NON NEGOCIABLE");
      }
    }
  }
  // The continuation's heading line carries its number and no amount.
  EXPECT_TRUE(IntOf(*db_, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE chequenum = '1002' AND chequeamt IS NULL")
                              .arg(SessionTableName("apchqd", kSession))) == 1);
}

TEST_P(ChequePrintTest, ALayoutThatCannotPrintRefusesTheRunAndNumbersNothing) {
  struct Case {
    const char* name;
    TLayoutPage page;
    std::array<int, 3> flags;
    int headings;
    TChequePrintCheck check;
  };
  const Case cases[] = {
      {"a stub of 0.1 inch", {4.6, 8.5, 3.5, 1, 0.1}, {0, 1, 1}, 1, TChequePrintCheck::NoLayout},
      {"stubs too short for four headings", {5.5, 8.5, 3.5, 1, 1}, {0, 1, 1}, 4, TChequePrintCheck::NoLayout},
      {"no part holds the cheque", {5.5, 8.5, 3.5, 1, 1}, {1, 1, 1}, 1, TChequePrintCheck::NoLayout},
      {"no page size", {0, 8.5, 3.5, 1, 1}, {0, 1, 1}, 1, TChequePrintCheck::NoLayout},
  };
  // One two-line cheque stays pending through every case, so each refusal is checked against a
  // real list.
  AddPendingCheque(*db_, Cheque(1, "ACME", "500", "0", 2));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteChequeLayout(*db_, c.page, c.flags, c.headings, 1, {});
    // Check and a numbering run must agree. Prepare_cheque_pages throws EChequePrintRefused
    // carrying the same check, and reaching ADD_FAILURE means it numbered the list instead.
    EXPECT_EQ(TChequePrinter(*db_).Check(Request()), c.check);
    try {
      Number(Request());
      ADD_FAILURE() << "numbered";
    } catch (const EChequePrintRefused& e) {
      EXPECT_EQ(e.Check, c.check);
    }
    // A refused run leaves the cheque unnumbered.
    EXPECT_EQ(ListNumbers(), QStringList{""});
  }
  // With ApchqFrm4 emptied, Check still answers NoLayout.
  db_->EmptyTable("ApchqFrm4");
  EXPECT_EQ(TChequePrinter(*db_).Check(Request()), TChequePrintCheck::NoLayout);
  // The other refusals, in order.
  EXPECT_EQ(TChequePrinter(*db_).Check(Request("10a1")), TChequePrintCheck::NumberNotWhole);
  EXPECT_EQ(TChequePrinter(*db_).Check(Request("1001", 1020, 3)), TChequePrintCheck::NoCheques);
  EXPECT_EQ(ListNumbers(), QStringList{""});
}

// Through the sheet: a second stub shorter than the room never runs past
// its part; a sheet without lines with the cheque in part 2 prints it.
TEST_P(ChequePrintTest, TheSheetsKeepEveryRowInsideItsPart) {
  // The page is 6.25 in tall: the cheque takes 3.5 in, the first stub 2 in (ending at 5.5 in) and
  // the second stub 0.75 in (ending at 6.25 in). Each stub holds an invoice item.
  WriteChequeLayout(*db_, {6.25, 8.5, 3.5, 2, 0.75}, {0, 1, 1}, 1, 1,
                    {{"02", "1", 1, 1}, {"09", "2", 0, 0.5}, {"09", "3", 0, 0.5}});
  AddPendingCheque(*db_, Cheque(1, "ACME", "500", "0", 7));
  // Numbering fills the session tables that the sheet reads.
  Number(Request());
  TChequeSheetRun run{kSession, TBankAccount{"Bank", 1000, 1}, ChequeLayoutFieldNames(), ChequeLayoutSourceNames(), "none"};
  Tchqprint_qrfrm1 sheet(*db_, *db_, run);
  // QuickRep1BeforePrint must succeed before the report can be laid out.
  ASSERT_TRUE(sheet.QuickRep1BeforePrint());
  TLayoutResult result;
  const std::vector<TReportPage> pages = LayoutPages(sheet.Report(), &result);
  ASSERT_TRUE(result.ok);
  ASSERT_EQ(pages.size(), 4u);  // 7 lines, two a sheet
  // The items of the two stubs' rows, named by their layout index.
  const qint64 first = IntOf(*db_, "SELECT MIN(apchqfrm_index) FROM apchqfrm");
  const QString stub1 = QStringLiteral("Item%1").arg(first + 1), stub2 = QStringLiteral("Item%1").arg(first + 2);
  int rows = 0;
  for (const TReportPage& page : pages)
    for (const TPageText& t : page.texts) {
      if (t.item != stub1 && t.item != stub2) continue;
      // At 96 pixels an inch, a row must start at least 10 px above 528 for stub 1 and above 600
      // for stub 2.
      const double end = t.item == stub1 ? 5.5 * 96 : 6.25 * 96;  // the end of the item's part
      EXPECT_LT(t.box.top(), end - 10) << t.text.toStdString();
      ++rows;
    }
  EXPECT_EQ(rows, 2 * 7);  // every invoice, in both stubs
}

TEST_P(ChequePrintTest, ASheetWithoutLinesPrintsItsChequeInPartTwo) {
  // The flags {1, 0, 1} put the cheque in part 2, with no headings. The cheque has no supplier and
  // no lines, so the one sheet holds the cheque alone.
  WriteChequeLayout(*db_, {6.5, 8.5, 1, 3.5, 2}, {1, 0, 1}, 0, 0, {{"02", "2", 1, 1}, {"17", "2", 1, 6}});
  TPendingCheque c = Cheque(1, "", "321.5", "0", 0);
  c.payee = QStringLiteral("City Properties");
  AddPendingCheque(*db_, c);
  Number(Request());
  // The currency symbols are global. They are saved, set for the sheet and for the expected money
  // text, and put back right after.
  const std::array<QString, 5> savedSymbols = CurrencySymbols;
  CurrencySymbols = {"$", "US$", "€", "£", "¥"};
  TChequeSheetRun run{kSession, TBankAccount{"Bank", 1000, 1}, ChequeLayoutFieldNames(), ChequeLayoutSourceNames(), "none"};
  Tchqprint_qrfrm1 sheet(*db_, *db_, run);
  ASSERT_TRUE(sheet.QuickRep1BeforePrint());
  TLayoutResult result;
  const std::vector<TReportPage> pages = LayoutPages(sheet.Report(), &result);
  // The amount is formatted while the test symbols are in place, so it matches what the sheet
  // printed.
  const QString money = FormatCurrency(C("321.5"));  // in the sheet's currency, "$" on its side
  CurrencySymbols = savedSymbols;
  ASSERT_EQ(pages.size(), 1u);
  QStringList texts;
  for (const TPageText& t : pages[0].texts) texts << t.text;
  EXPECT_TRUE(texts.contains("City Properties")) << texts.join('|').toStdString();
  EXPECT_TRUE(money.contains("$") && money.contains("321.50"));
  EXPECT_TRUE(texts.contains(money)) << texts.join('|').toStdString();  // as money
}

// ---- Posting

TEST_P(ChequePrintTest, ACreatedChequeIsPostedWholeAndLeavesTheList) {
  struct Case {
    const char* name;
    const char* supplier;
    int bank, slot;
    int journal;
  };
  // Each case posts through a different bank and slot, and journal is the tjlh_journal that case
  // must get.
  const Case cases[] = {{"home bank", "ACME", 1000, 1, 4}, {"bank in currency 2", "EURO2", 1020, 3, 43}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every table the run reads or writes is emptied, so each case counts only its own rows.
    for (const char* t : {"apchqh", "apchqd", "cap", "concil", "tjlh", "tjld", "cdorihdr", "cdoridet"}) db_->EmptyTable(t);
    // Period 3 is named March so that a March posting date finds period 3 in the English list.
    Query(*db_, "UPDATE periods SET period_mth = 'March' WHERE period_no = 3").ExecSql();
    const QString sup = QString::fromLatin1(c.supplier);
    // Two open invoices of 300 and 200, and a balance of 500 to match them.
    AddCapRow(*db_, sup, "INV-1", "", C("300"), QDate(2024, 3, 20));
    AddCapRow(*db_, sup, "INV-2", "", C("200"), QDate(2024, 3, 5));
    {
      Query bal(*db_, "UPDATE sup SET sup_current_bal = :b WHERE sup_code = :s");
      bal.SetParam("b", db_->Dialect().MoneyValue(C("500").Count()));
      bal.SetParam("s", sup);
      bal.ExecSql();
    }
    TTestWait wait;
    TChequeListRequest list = SampleRequest();
    list.Bank = TBankAccount{"Bank", c.bank, c.slot};
    // The list builder must create exactly one cheque from these invoices.
    ASSERT_EQ(TChequeListBuilder(*db_).Create_cheque_list(list, wait), 1);
    // These are read before the update, which removes the header.
    const Currency dist1 = MoneyOf(*db_, "SELECT apchqh_dist1 AS m FROM apchqh");
    const Currency amount = MoneyOf(*db_, "SELECT apchqh_montant AS m FROM apchqh");
    // The list is numbered from 2001 on the same bank and slot, then updated.
    const TChequeUpdateResult r = Update(Number(Request("2001", c.bank, c.slot)), c.bank, c.slot);
    EXPECT_EQ(r.Posted, QStringList{"2001"});
    EXPECT_TRUE(r.StoppedAt.isEmpty());
    // The journal: one header balanced by its lines.
    EXPECT_EQ(IntOf(*db_, "SELECT COUNT(*) FROM tjlh"), 1);
    EXPECT_EQ(IntOf(*db_, "SELECT tjlh_journal FROM tjlh"), c.journal);
    EXPECT_EQ(TextOf(*db_, "SELECT tjlh_memo FROM tjlh"), "Supplier " + sup);
    EXPECT_EQ(IntOf(*db_, "SELECT tjlh_period FROM tjlh"), 3);  // March, in the month list
    const Currency debit = MoneyOf(*db_, "SELECT SUM(tjld_debit) AS m FROM tjld");
    EXPECT_EQ(debit, MoneyOf(*db_, "SELECT SUM(tjld_credit) AS m FROM tjld"));
    EXPECT_EQ(debit, MoneyOf(*db_, "SELECT tjlh_tot_debit AS m FROM tjlh"));
    // The journal's debits, its credits and its header total all equal slot 1's amount.
    EXPECT_EQ(debit, dist1);
    // The concil row holds the cheque amount negated, on the bank account.
    EXPECT_EQ(MoneyOf(*db_, "SELECT concil_montant AS m FROM concil"), -amount);
    EXPECT_EQ(IntOf(*db_, "SELECT concil_account FROM concil"), c.bank);
    // The document: a slot per posted distribution line, lines on its Seq.
    EXPECT_EQ(IntOf(*db_, "SELECT account1 FROM cdorihdr"), 2100 + (c.slot == 1 ? 0 : 3));
    EXPECT_EQ(MoneyOf(*db_, "SELECT debit1 AS m FROM cdorihdr"), dist1);
    EXPECT_EQ(IntOf(*db_, "SELECT account2 FROM cdorihdr"), c.bank);
    EXPECT_EQ(MoneyOf(*db_, "SELECT credit2 AS m FROM cdorihdr"), amount);
    EXPECT_EQ(IntOf(*db_, "SELECT COUNT(*) FROM cdoridet d JOIN cdorihdr h ON d.header_seq = h.seq"), 2);
    // A payment row per line: the whole invoice, its due date.
    EXPECT_EQ(IntOf(*db_, "SELECT COUNT(*) FROM cap WHERE cap_type = '2' AND cap_ref = '2001'"), 2);
    EXPECT_EQ(MoneyOf(*db_, "SELECT cap_amount AS m FROM cap WHERE cap_type = '2' AND cap_invoice = 'INV-1'"), C("-300"));
    EXPECT_EQ(TextOf(*db_, "SELECT cap_du_date FROM cap WHERE cap_type = '2' AND cap_invoice = 'INV-1'").left(10), "2024-03-20");
    Query s(*db_, "SELECT 1 AS k, sup_date_last_pmt AS d FROM sup WHERE sup_code = :s");
    s.SetParam("s", sup);
    s.Open();
    EXPECT_EQ(s.AsDate("d"), QDate(2024, 3, 1));
    // The balance falls by slot 1's amount: 500 less dist1.
    EXPECT_EQ(MoneyOf(*db_, QStringLiteral("SELECT sup_current_bal AS m FROM sup WHERE sup_code = '%1'").arg(sup)),
              C("500") - dist1);
    // Posted cheques leave both list tables.
    EXPECT_EQ(IntOf(*db_, "SELECT COUNT(*) FROM apchqh"), 0);
    EXPECT_EQ(IntOf(*db_, "SELECT COUNT(*) FROM apchqd"), 0);
  }
}

// Each case sends its whole amount from bank 1000 to 5100. The amount and supplier decide the
// concil rows and the not_to_sup flag, and whether cap, cdoridet and the balance are touched.
TEST_P(ChequePrintTest, SpecialChequesPostAsTheirAmountAndSupplierSay) {
  struct Case {
    const char* name;
    const char* supplier;
    const char* amount;  // of the cheque, all on the bank slot against 5100
    int concilRows;
    bool toSupplier;
  };
  // A negative amount writes no concil row. An empty supplier sets not_to_sup and writes no cap or
  // cdoridet row. An unknown supplier still goes to the supplier but changes no balance.
  const Case cases[] = {
      {"amount 0", "ACME", "0", 1, true},
      {"negative", "ACME", "-40", 0, true},
      {"no supplier", "", "75", 1, false},
      {"supplier not in the file", "GONE", "80", 1, true},
  };
  int number = 3000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* t : {"apchqh", "apchqd", "cap", "concil", "cdorihdr", "cdoridet"}) db_->EmptyTable(t);
    // All balances are reset to 0 so that the sum at the end shows this case alone.
    Query reset(*db_, "UPDATE sup SET sup_current_bal = :z");
    reset.SetParam("z", db_->Dialect().MoneyValue(0));
    reset.ExecSql();
    TPendingCheque p;
    p.seq = 1;
    p.supplier = QString::fromLatin1(c.supplier);
    p.amount = C(c.amount);
    p.dist = {{5100, C(c.amount)}, {1000, -C(c.amount)}};
    p.lines = {{"X1", C(c.amount), Currency()}};
    AddPendingCheque(*db_, p);
    // Numbers run 3000, 3001 and on, one per case.
    const TChequeUpdateResult r = Update(Number(Request(QByteArray::number(number).constData())));
    const QString n = QString::number(number++);
    EXPECT_EQ(r.Posted, QStringList{n});
    EXPECT_EQ(IntOf(*db_, "SELECT COUNT(*) FROM concil"), c.concilRows);
    if (c.concilRows) {
      EXPECT_EQ(MoneyOf(*db_, "SELECT concil_montant AS m FROM concil"), -C(c.amount));
    }
    EXPECT_EQ(IntOf(*db_, "SELECT COUNT(*) FROM cdorihdr"), 1);
    Query h(*db_, "SELECT not_to_sup FROM cdorihdr");
    h.Open();
    EXPECT_EQ(h.AsBoolean("not_to_sup"), !c.toSupplier);
    EXPECT_EQ(IntOf(*db_, "SELECT COUNT(*) FROM cap"), c.toSupplier ? 1 : 0);
    EXPECT_EQ(IntOf(*db_, "SELECT COUNT(*) FROM cdoridet"), c.toSupplier ? 1 : 0);
    // Only ACME's balance moves, by minus the amount, so the -40 case leaves +40.
    EXPECT_EQ(MoneyOf(*db_, "SELECT SUM(sup_current_bal) AS m FROM sup"),
              std::string(c.supplier) == "ACME" ? -C(c.amount) : Currency());
    EXPECT_EQ(IntOf(*db_, "SELECT COUNT(*) FROM apchqh"), 0);
  }
}

// A journal that would not balance: the cheque stays, named, and the run
// goes on with the next.
TEST_P(ChequePrintTest, AChequeWhoseJournalWouldNotBalanceStaysInTheList) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, Currency>> dist;
    TChequeRefusal refusal;
    int account;
  };
  // In "amount without account", the reported account 3 is the amountless slot's place in dist. In
  // "dist do not add up", 50 - 40 leaves 10 unplaced, reported with account 0.
  const Case cases[] = {
      {"account not in the chart", {{2100, C("50")}, {1000, C("-40")}, {9999, C("-10")}}, TChequeRefusal::AccountMissing, 9999},
      {"amount without account", {{2100, C("50")}, {1000, C("-40")}, {0, C("-10")}}, TChequeRefusal::NoAccount, 3},
      {"dist do not add up", {{2100, C("50")}, {1000, C("-40")}}, TChequeRefusal::Unbalanced, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* t : {"apchqh", "apchqd", "cap", "concil", "tjlh", "tjld", "cdorihdr", "cdoridet"}) db_->EmptyTable(t);
    // The bad cheque comes first, so the run must go on past it.
    TPendingCheque bad = Cheque(1, "ACME", "50", "0");
    bad.dist = c.dist;
    AddPendingCheque(*db_, bad);
    AddPendingCheque(*db_, Cheque(2, "ACME", "70", "0"));
    // The bad cheque gets 4001 and the good one 4002.
    const TChequeUpdateResult r = Update(Number(Request("4001")));
    ASSERT_EQ(r.Refused.size(), 1);
    EXPECT_EQ(r.Refused[0].Number, "4001");
    EXPECT_EQ(r.Refused[0].Refusal, c.refusal);
    EXPECT_EQ(r.Refused[0].Account, c.account);
    EXPECT_EQ(r.Posted, QStringList{"4002"});
    // The refused cheque stays listed with its number.
    EXPECT_EQ(ListNumbers(), QStringList{"4001"});
    // Nothing was written for 4001; each table is searched on its own reference column.
    for (const char* t : {"tjlh", "concil", "cdorihdr"})
      EXPECT_EQ(IntOf(*db_, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = '4001'")
                                .arg(t, t == std::string("tjlh") ? "tjlh_reference" : t == std::string("concil") ? "concil_reference" : "reference")),
                0) << t;
  }
}

TEST_P(ChequePrintTest, AFailureStopsTheRunAtItsChequeAndANewRunPostsTheRestOnce) {
  // Three cheques of 100 with 2 off, so each credits the bank 98 and debits 2100 by 100.
  for (int seq = 1; seq <= 3; ++seq) AddPendingCheque(*db_, Cheque(seq, "ACME", "100", "2"));
  // The hook fails the run at 5002, after its Written step.
  const TChequeUpdateResult r = Update(Number(Request("5001")), 1000, 1, false, nullptr, nullptr,
                                       [](const QString& number, TChequeStep step) {
                                         if (number == "5002" && step == TChequeStep::Written)
                                           throw EDBEngineError(kDbInvalidRequest, "disk full");
                                       });
  EXPECT_EQ(r.Posted, QStringList{"5001"});
  EXPECT_EQ(r.StoppedAt, "5002");
  EXPECT_EQ(r.StopReason, "disk full");
  // The failing cheque and the one after it stay listed with their numbers.
  EXPECT_EQ(ListNumbers(), QStringList({"5002", "5003"}));
  // Nothing the failing cheque wrote remains: every posting table holds 5001 only.
  for (const char* sql : {"SELECT COUNT(*) FROM tjlh WHERE tjlh_reference <> '5001'",
                          "SELECT COUNT(*) FROM concil WHERE concil_reference <> '5001'",
                          "SELECT COUNT(*) FROM cdorihdr WHERE reference <> '5001'",
                          "SELECT COUNT(*) FROM cdoridet WHERE reference <> '5001'",
                          "SELECT COUNT(*) FROM cap WHERE cap_type = '2' AND cap_ref <> '5001'"})
    EXPECT_EQ(IntOf(*db_, sql), 0) << sql;
  // Only 5001 moved the balance; -100 is its slot 1 amount.
  EXPECT_EQ(MoneyOf(*db_, "SELECT sup_current_bal AS m FROM sup WHERE sup_code = 'ACME'"), C("-100"));
  // A new run numbers the two cheques left from 5004 and posts each once, for three journals in
  // all and a balance of -300.
  const TChequeUpdateResult again = Update(Number(Request("5004")));
  EXPECT_EQ(again.Posted, QStringList({"5004", "5005"}));
  EXPECT_EQ(IntOf(*db_, "SELECT COUNT(*) FROM tjlh"), 3);
  EXPECT_EQ(IntOf(*db_, "SELECT COUNT(*) FROM concil"), 3);
  EXPECT_EQ(MoneyOf(*db_, "SELECT sup_current_bal AS m FROM sup WHERE sup_code = 'ACME'"), C("-300"));
  EXPECT_EQ(IntOf(*db_, "SELECT COUNT(*) FROM apchqh"), 0);
}

// ---- Two sessions on one list

TEST_P(ChequePrintTest, TwoRunsOnOneListPostEachChequeOnceByTheRunWhoseNumberItCarries) {
  AddPendingCheque(*db_, Cheque(1, "ACME", "100", "0"));
  AddPendingCheque(*db_, Cheque(2, "ACME", "200", "0"));
  // Opens a second session on the same database.
  auto other = OpenSession();
  const TChequeNumbering first = Number(Request("6001"));
  // The second session renumbers the same two cheques, so the list now carries 7001 and 7002.
  const TChequeNumbering second = Number(Request("7001"), other.get());
  // A cheque added after both prints.
  AddPendingCheque(*db_, Cheque(3, "ACME", "300", "0"));
  // The first run's numbers no longer match the list, so it skips both cheques and posts nothing.
  const TChequeUpdateResult stale = Update(first);
  EXPECT_TRUE(stale.Posted.isEmpty());
  EXPECT_EQ(stale.Skipped, QStringList({"6001", "6002"}));
  // The session whose numbers the list carries posts both cheques.
  const TChequeUpdateResult owner = Update(second, 1000, 1, false, other.get());
  EXPECT_EQ(owner.Posted, QStringList({"7001", "7002"}));
  EXPECT_EQ(IntOf(*db_, "SELECT COUNT(*) FROM tjlh"), 2);
  EXPECT_EQ(IntOf(*db_, "SELECT COUNT(*) FROM concil"), 2);
  // The balance is -300: 100 and 200, each once.
  EXPECT_EQ(MoneyOf(*db_, "SELECT sup_current_bal AS m FROM sup WHERE sup_code = 'ACME'"), C("-300"));
  EXPECT_EQ(ListNumbers(), QStringList{""});  // the cheque added later stays pending
}

TEST_P(ChequePrintTest, AHeldSupplierIsWaitedForOutsideTheWriteThenPosted) {
  AddPendingCheque(*db_, Cheque(1, "ACME", "100", "0"));
  const TChequeNumbering n = Number(Request("8001"));
  // Another session holds ACME's supplier row in edit.
  auto other = OpenSession();
  Table sup(*other, "sup");
  sup.Open();
  ASSERT_TRUE(sup.FindKey({"ACME"}));
  sup.Edit();
  TTestWait wait;
  bool writtenWhileHeld = false;
  // Runs at each wait: it notes whether a journal was already written, then releases the row so
  // the run can go on.
  wait.onPause = [&](int) {
    writtenWhileHeld = IntOf(*db_, "SELECT COUNT(*) FROM tjlh") > 0;
    if (sup.State() == dsEdit) sup.Cancel();
  };
  const TChequeUpdateResult r = Update(n, 1000, 1, false, nullptr, &wait);
  // At least one wait happened and no journal existed at that point, so the wait comes before the
  // write.
  EXPECT_GE(wait.pauses, 1);
  EXPECT_FALSE(writtenWhileHeld);
  EXPECT_EQ(r.Posted, QStringList{"8001"});
  EXPECT_EQ(MoneyOf(*db_, "SELECT sup_current_bal AS m FROM sup WHERE sup_code = 'ACME'"), C("-100"));
}

TEST_P(ChequePrintTest, CancelOnAHeldSupplierStopsTheRunThere) {
  // The first cheque has no supplier and posts without touching the held row; the second needs
  // ACME.
  AddPendingCheque(*db_, Cheque(1, "", "50", "0"));
  AddPendingCheque(*db_, Cheque(2, "ACME", "100", "0"));
  const TChequeNumbering n = Number(Request("8101"));
  auto other = OpenSession();
  Table sup(*other, "sup");
  sup.Open();
  ASSERT_TRUE(sup.FindKey({"ACME"}));
  sup.Edit();
  TTestWait wait;
  // cancelAt makes the double cancel the wait on ACME, so the run stops at 8102 and that cheque
  // stays listed.
  wait.cancelAt = 1;
  const TChequeUpdateResult r = Update(n, 1000, 1, false, nullptr, &wait);
  EXPECT_EQ(r.Posted, QStringList{"8101"});
  EXPECT_EQ(r.StoppedAt, "8102");
  EXPECT_EQ(ListNumbers(), QStringList{"8102"});
  // Releases the row held by the other session.
  sup.Cancel();
}

// ---- Answers

TEST_P(ChequePrintTest, ThirteenPeriodsAskOncePerDateBeforeAnyWrite) {
  // With thirteen periods, the run asks for the period.
  Query(*db_, "UPDATE ctrl SET ctrl_periods = 13").ExecSql();
  for (int seq = 1; seq <= 3; ++seq) AddPendingCheque(*db_, Cheque(seq, "ACME", "10", "0"));
  const TChequeNumbering n = Number(Request("9001"));
  TAnswers answers;
  // The answers are refused, 14, x and finally 13. The three cheques share one date, so that date
  // is asked four times: a refusal or a bad answer asks again rather than stopping the run.
  answers.answers = {"<cancel>", "14", "x", "13"};
  int writtenBefore = 0;
  // Counts journals at each question; a total of 0 means every question comes before any write.
  answers.onAsk = [&] { writtenBefore += static_cast<int>(IntOf(*db_, "SELECT COUNT(*) FROM tjlh")); };
  TChequePeriods periods(*db_, kEnglish, kFrench, answers);
  TTestWait wait;
  const TChequeUpdateResult r = TChequeUpdate(*db_).update_data_records({TBankAccount{"Bank", 1000, 1}, n, false}, periods, wait);
  EXPECT_EQ(r.Posted.size(), 3);
  EXPECT_EQ(answers.asked.size(), 4);  // one date, asked until 13 came
  EXPECT_EQ(writtenBefore, 0);
  // All three cheques post in period 13.
  EXPECT_EQ(IntOf(*db_, "SELECT COUNT(*) FROM tjlh WHERE tjlh_period = 13"), 3);
}

TEST_P(ChequePrintTest, TheSecondMonthListWinsAndNoPeriodsGiveZero) {
  TAnswers none;
  struct Case {
    std::vector<std::pair<int, const char*>> rows;
    int period;
  };
  // In the first case, March matches the English list as 3 and "mars 2024" matches the French list
  // as 7, and the French match wins.
  const Case cases[] = {
      {{{0, "Opening"}, {3, "March"}, {7, "mars 2024"}}, 7},  // both match: the French list's
      {{{2, "Opening"}, {3, "MARCH"}}, 3},                   // case ignored
      {{{2, "Opening"}, {3, "Period 3"}}, 2},                // none: the first row's
      {{}, 0},
  };
  for (const Case& c : cases) {
    // Periods is emptied and refilled for each case; the last case leaves it empty.
    db_->EmptyTable("Periods");
    Table p(*db_, "Periods");
    p.Open();
    for (const auto& [no, name] : c.rows) {
      p.Append();
      p.FieldByName("Period_no").SetAsInteger(no);
      p.FieldByName("Period_mth").SetAsString(QString::fromUtf8(name));
      p.Post();
    }
    TChequePeriods periods(*db_, kEnglish, kFrench, none);
    EXPECT_EQ(periods.Get_period_number(QDate(2024, 3, 15)), c.period);
  }
  // None of these lookups asked a question.
  EXPECT_TRUE(none.asked.isEmpty());
}

TEST_P(ChequePrintTest, TheNextNumberIsStoredUnlessTheFirstWasTyped) {
  Query(*db_, "UPDATE ctrl SET ctrl_ap_chqno1 = 1001").ExecSql();
  // Five lines make two sheets, numbered 1001 and 1002, while the list keeps 1001.
  AddPendingCheque(*db_, Cheque(1, "ACME", "10", "0", 5));  // two sheets
  // Numbered and printed, then Cancel: the numbers stay, the control record too.
  TChequeNumbering n = Number(Request("1001"));
  EXPECT_EQ(ListNumbers(), QStringList{"1001"});
  // Numbering alone does not store the next number.
  EXPECT_EQ(NextNumberStored(), 1001);
  // The list is renumbered from 1001 and posted with typed = true.
  n = Number(Request("1001"));
  Update(n, 1000, 1, true);
  EXPECT_EQ(NextNumberStored(), 1001);  // typed: left alone
  AddPendingCheque(*db_, Cheque(2, "ACME", "10", "0"));
  // Cheque 2 alone is numbered 1101 and not typed, so the stored next number becomes 1102.
  Update(Number(Request("1101")));
  EXPECT_EQ(NextNumberStored(), 1102);
}

}  // namespace
