// The pending cheque list and the tables of its layout, on both backends.

#include <QDate>

#include "payables/common/amount_words.h"
#include "payables/common/cheque_tables.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/db/table.h"
#include "runtime/report/report.h"
#include "runtime/report/report_items.h"
#include "runtime/report/report_layout.h"
#include "runtime/report/report_table_source.h"
#include "runtime/db/work_table.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

// Creates the payables books on each backend; the tests then work directly on the cheque tables
// and their copies.
class ChequeTablesTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // When DbTest opened no database, no books are created.
    if (db_) CreatePayablesBooks(*db_);
  }

  // Gives every field of the record in insert a value of its own, derived
  // from `seed`, so that a field copied to the wrong place shows.
  static void FillEveryField(Table& t, int seed) {
    // Each value is seed × 100 + field index. With seed 1, the header's field 32 becomes "T132".
    // Autoincrement fields are left alone.
    for (int i = 0; i < t.FieldCount(); ++i) {
      TField& f = t.Fields(i);
      const int v = seed * 100 + i;
      switch (f.DataType()) {
        case TFieldType::Autoinc: break;
        case TFieldType::Long: f.SetAsInteger(v); break;
        // Money counts are in ten-thousandths: v = 111 gives 1111234, that is 111.1234.
        case TFieldType::Money: f.SetMoneyCount(v * 10'000 + 1234); break;
        case TFieldType::Date: f.SetAsDate(QDate(2024, 1, 1).addDays(v)); break;
        case TFieldType::Text: f.SetAsString(QStringLiteral("T%1").arg(v)); break;
        // Any other field type fails the test. FAIL returns only from this helper, so the caller
        // carries on.
        default: FAIL() << f.FieldName().toStdString();
      }
    }
  }
};
HB_DB_TEST_SUITE(ChequeTablesTest);

// The names of a definition list, in order.
QStringList FieldNames(const QList<TFieldDef>& fields) {
  QStringList names;
  for (const TFieldDef& f : fields) names << f.Name;
  return names;
}

TEST_P(ChequeTablesTest, EveryTableOfALayoutHasItsFieldsInOneOrder) {
  // A session table is named after its base table with the session number appended: apchqh and 7
  // give apchqh7.
  const QString printHeader = PrepareSessionTable(*db_, QStringLiteral("apchqh"), 7, ChequePrintHeaderDesign());
  const QString printLines = PrepareSessionTable(*db_, QStringLiteral("apchqd"), 7, ChequePrintLineDesign());
  EXPECT_EQ(printHeader, QStringLiteral("apchqh7"));
  const QList<TFieldDef> header = db_->TableDef(QStringLiteral("apchqh")).Fields;
  // The header has 33 fields. Index 11 is the money amount, indices 21 and 22 end the account list
  // and start the distribution list, and the last is the 240-character words text.
  ASSERT_EQ(header.size(), 33);
  EXPECT_EQ(header[0].Name, QStringLiteral("Apchqh_seq"));
  EXPECT_EQ(header[11], (TFieldDef{QStringLiteral("Apchqh_Montant"), TFieldType::Money, 0}));
  EXPECT_EQ(header[21].Name, QStringLiteral("Apchqh_accnt10"));
  EXPECT_EQ(header[22].Name, QStringLiteral("Apchqh_dist1"));
  EXPECT_EQ(header[32], (TFieldDef{QStringLiteral("Apchqh_desc"), TFieldType::Text, 240}));
  // The recurring header and the session's print header must match the header definition field for
  // field.
  EXPECT_EQ(db_->TableDef(QStringLiteral("recchqh")).Fields, header);
  EXPECT_EQ(db_->TableDef(printHeader).Fields, header);

  const QList<TFieldDef> lines = db_->TableDef(QStringLiteral("apchqd")).Fields;
  EXPECT_EQ(FieldNames(lines), QStringList({"Apchqd_seq", "Apchqd_inc", "Apchqd_fou", "Apchqd_invoice", "Apchqd_date",
                                            "Apchqd_du_date", "Apchqd_montant", "Apchqd_esc", "Apchqd_payment"}));
  EXPECT_EQ(db_->TableDef(QStringLiteral("recchqd")).Fields, lines);
  const QList<TFieldDef> print = db_->TableDef(printLines).Fields;
  // The print lines table begins with the line fields, in order, and adds six print fields, the
  // last of Number type.
  EXPECT_EQ(print.mid(0, lines.size()), lines);
  EXPECT_EQ(FieldNames(print.mid(lines.size())),
            QStringList({"ChequeNum", "SuppCode", "SuppName", "ChequeDate", "CompName", "ChequeAmt"}));
  EXPECT_EQ(print.last().Type, TFieldType::Number);
}

// A recurring cheque with two lines goes into the list under the next
// number: every other field as it was, the lines under the new number.
TEST_P(ChequeTablesTest, ARecurringChequeIsCopiedWithItsLinesByPosition) {
  Table rech(*db_, QStringLiteral("recchqh")), recd(*db_, QStringLiteral("recchqd"));
  Table apch(*db_, QStringLiteral("apchqh")), apcd(*db_, QStringLiteral("apchqd"));
  for (Table* t : {&rech, &recd, &apch, &apcd}) t->Open();
  // Recurring cheque 5 gets every field from seed 1; then its seq is set.
  rech.Append();
  FillEveryField(rech, 1);
  rech.FieldByName(QStringLiteral("Apchqh_seq")).SetAsInteger(5);
  rech.Post();
  // Two recurring lines of cheque 5 from seeds 2 and 3, so the two lines differ in every field.
  for (int line = 0; line < 2; ++line) {
    recd.Append();
    FillEveryField(recd, 2 + line);
    recd.FieldByName(QStringLiteral("Apchqd_seq")).SetAsInteger(5);
    recd.Post();
  }
  // Cheque 1 already exists, so the copy goes under the next number, 2.
  apch.Append();  // a cheque already on the list
  apch.FieldByName(QStringLiteral("Apchqh_seq")).SetAsInteger(1);
  apch.Post();

  apch.Append();
  // The copy is made with true, and then the new number overwrites the copied seq.
  CopyChequeRecord(rech, apch, true);
  apch.FieldByName(QStringLiteral("Apchqh_seq")).SetAsInteger(2);
  apch.Post();
  recd.SetIndexName(QStringLiteral("BySeq"));
  // A range on BySeq limits the read to cheque 5's lines.
  recd.SetRange({5}, {5});
  for (recd.First(); !recd.Eof(); recd.Next()) {
    apcd.Append();
    CopyChequeRecord(recd, apcd, true);
    apcd.FieldByName(QStringLiteral("Apchqd_seq")).SetAsInteger(2);
    apcd.Post();
  }

  ASSERT_TRUE(apch.FindKey({2}));
  // Compared from field 1 on, since seq (field 0) is meant to differ.
  for (int i = 1; i < apch.FieldCount(); ++i)
    EXPECT_EQ(apch.Fields(i).Value(), rech.Fields(i).Value()) << apch.Fields(i).FieldName().toStdString();
  apcd.SetIndexName(QStringLiteral("BySeq"));
  apcd.SetRange({2}, {2});
  // The range on cheque 5 is still in force, so First rereads its two lines in the order they were
  // copied.
  recd.First();
  int copied = 0;
  for (apcd.First(); !apcd.Eof(); apcd.Next(), recd.Next(), ++copied) {
    ASSERT_FALSE(recd.Eof());
    // The line counter in field 1 only has to be set. From field 2 on, every value must equal its
    // source line's.
    EXPECT_NE(apcd.FieldByName(QStringLiteral("Apchqd_inc")).AsInteger(), 0);
    for (int i = 2; i < apcd.FieldCount(); ++i)
      EXPECT_EQ(apcd.Fields(i).Value(), recd.Fields(i).Value()) << apcd.Fields(i).FieldName().toStdString();
  }
  // The ASSERT on Eof rules out more copies than source lines, and this count rules out fewer.
  EXPECT_EQ(copied, 2);

  // Into the print tables: the header with its number, the print fields of
  // a line left blank.
  const QString printHeader = PrepareSessionTable(*db_, QStringLiteral("apchqh"), 3, ChequePrintHeaderDesign());
  // Session 3's print tables, separate from session 7's.
  const QString printLines = PrepareSessionTable(*db_, QStringLiteral("apchqd"), 3, ChequePrintLineDesign());
  Table ph(*db_, printHeader), pd(*db_, printLines);
  ph.Open();
  pd.Open();
  ph.Append();
  // A print copy, made with false, of cheque 2's header: its seq 2 and the seed-1 words "T132" (1
  // × 100 + field 32) carry over.
  CopyChequeRecord(apch, ph, false);
  ph.Post();
  EXPECT_EQ(ph.FieldByName(QStringLiteral("Apchqh_seq")).AsInteger(), 2);
  EXPECT_EQ(ph.FieldByName(QStringLiteral("Apchqh_desc")).AsString(), QStringLiteral("T132"));
  apcd.First();
  pd.Append();
  // With the range still on cheque 2, First gives its first line. Its invoice, field 3 of seed 2,
  // is "T203", while the print fields stay blank and ChequeAmt stays null.
  CopyChequeRecord(apcd, pd, false);
  pd.Post();
  EXPECT_EQ(pd.FieldByName(QStringLiteral("Apchqd_seq")).AsInteger(), 2);
  EXPECT_EQ(pd.FieldByName(QStringLiteral("Apchqd_invoice")).AsString(), QStringLiteral("T203"));
  EXPECT_TRUE(pd.FieldByName(QStringLiteral("ChequeNum")).AsString().isEmpty());
  EXPECT_TRUE(pd.FieldByName(QStringLiteral("ChequeAmt")).IsNull());
}

TEST_P(ChequeTablesTest, TheLinesOfAChequeComeBackInTheOrderTheyWereAdded) {
  Table lines(*db_, QStringLiteral("apchqd"));
  lines.Open();
  // Two cheques' lines added in turn, their invoices in no order.
  const std::pair<int, const char*> added[] = {{2, "Z9"}, {1, "M5"}, {2, "A1"}, {1, "B2"}, {2, "K3"}, {1, "A0"}};
  for (const auto& [seq, invoice] : added) {
    lines.Append();
    lines.FieldByName(QStringLiteral("Apchqd_seq")).SetAsInteger(seq);
    lines.FieldByName(QStringLiteral("Apchqd_invoice")).SetAsString(QLatin1String(invoice));
    lines.Post();
  }
  // BySeq is expected to keep insert order within a seq: M5, B2, A0 for cheque 1, not A0, B2, M5.
  lines.SetIndexName(QStringLiteral("BySeq"));
  auto invoicesOf = [&](int seq) {
    QStringList invoices;
    // Each call sets its own range before reading, so the two calls are independent.
    lines.SetRange({seq}, {seq});
    for (lines.First(); !lines.Eof(); lines.Next()) invoices << lines.FieldByName(QStringLiteral("Apchqd_invoice")).AsString();
    return invoices;
  };
  EXPECT_EQ(invoicesOf(1), QStringList({"M5", "B2", "A0"}));
  EXPECT_EQ(invoicesOf(2), QStringList({"Z9", "A1", "K3"}));
}

// ---- The amount in words

const TCurrencyWords kWords{{"Dollars", "US Dollars", "Euros", "Pounds", "Yen"},
                            {"Cents", "US Cents", "Euro Cents", "Pence", "Sen"}};

// Parses the text as a Currency amount.
Currency C(const char* text) { return Currency::Parse(QString::fromLatin1(text)); }

// Exact texts: single blanks, none at either end, the words capitalised as
// the cheque prints them, French in its traditional spelling.
TEST(AmountInWords, EnglishAndFrenchWordsOfEachAmount) {
  struct TCase {
    const char* amount;
    const char* english;
    const char* french;
  };
  // In English, "and" follows Hundred only in the last group and only when its tens are 20 or more
  // (125, 280; not 101 or 203). In French, the s of Quatre-vingts and Cents drops when a number or
  // Mille follows. "de" comes before the unit only when Million or Millions ends the amount.
  const TCase cases[] = {
      {"0", "", ""},
      {"0.01", "1 Cent", "1 Cent"},
      {"0.45", "45 Cents", "45 Cents"},
      {"1", "One Dollar", "Un Dollar"},
      {"1.01", "One Dollar and 1 Cent", "Un Dollar et 1 Cent"},
      {"21", "Twenty-one Dollars", "Vingt et Un Dollars"},
      {"71", "Seventy-one Dollars", "Soixante et Onze Dollars"},
      {"77", "Seventy-seven Dollars", "Soixante-dix-sept Dollars"},
      {"80", "Eighty Dollars", "Quatre-vingts Dollars"},
      {"81", "Eighty-one Dollars", "Quatre-vingt-un Dollars"},
      {"91", "Ninety-one Dollars", "Quatre-vingt-onze Dollars"},
      {"100", "One Hundred Dollars", "Cent Dollars"},
      {"101", "One Hundred One Dollars", "Cent Un Dollars"},
      {"125.45", "One Hundred and Twenty-five Dollars and 45 Cents", "Cent Vingt-cinq Dollars et 45 Cents"},
      {"200", "Two Hundred Dollars", "Deux Cents Dollars"},
      {"203", "Two Hundred Three Dollars", "Deux Cent Trois Dollars"},
      {"280", "Two Hundred and Eighty Dollars", "Deux Cent Quatre-vingts Dollars"},
      {"1000", "One Thousand Dollars", "Mille Dollars"},
      {"1005", "One Thousand Five Dollars", "Mille Cinq Dollars"},
      {"1200.80", "One Thousand Two Hundred Dollars and 80 Cents", "Mille Deux Cents Dollars et 80 Cents"},
      {"20000.05", "Twenty Thousand Dollars and 5 Cents", "Vingt Mille Dollars et 5 Cents"},
      {"21000", "Twenty-one Thousand Dollars", "Vingt et Un Mille Dollars"},
      {"80000", "Eighty Thousand Dollars", "Quatre-vingt Mille Dollars"},
      {"101000", "One Hundred One Thousand Dollars", "Cent Un Mille Dollars"},
      {"200000", "Two Hundred Thousand Dollars", "Deux Cent Mille Dollars"},
      {"1000000", "One Million Dollars", "Un Million de Dollars"},
      {"1000001", "One Million One Dollars", "Un Million Un Dollars"},
      {"2000000", "Two Million Dollars", "Deux Millions de Dollars"},
      {"80000000", "Eighty Million Dollars", "Quatre-vingts Millions de Dollars"},
      {"200000000", "Two Hundred Million Dollars", "Deux Cents Millions de Dollars"},
      {"999999999.99",
       "Nine Hundred Ninety-nine Million Nine Hundred Ninety-nine Thousand Nine Hundred and Ninety-nine Dollars and 99 "
       "Cents",
       "Neuf Cent Quatre-vingt-dix-neuf Millions Neuf Cent Quatre-vingt-dix-neuf Mille Neuf Cent Quatre-vingt-dix-neuf "
       "Dollars et 99 Cents"},
  };
  // Currency 0 and no bank entry: Dollars and Cents.
  const TChequeCurrency home{true, 0, nullptr};
  for (const TCase& c : cases) {
    // Language 1 is English and 2 is French; each case is checked in both.
    for (int language : {1, 2}) {
      const QString words = AmountInWords(TChequeWordsCopy::Edit, C(c.amount), language, kWords, home);
      EXPECT_EQ(words, QString::fromUtf8(language == 2 ? c.french : c.english)) << c.amount << " " << language;
    }
  }
  // Cents only for a supplier in currency 2: its cent word in English, the
  // fixed word in French; the singular of a unit word without a plural s
  // is the word itself.
  const TChequeCurrency euro{true, 2, nullptr}, yen{true, 4, nullptr};
  // "Euro Cents" loses its final s for one cent.
  EXPECT_EQ(AmountInWords(TChequeWordsCopy::Edit, C("0.01"), 1, kWords, euro), QStringLiteral("1 Euro Cent"));
  EXPECT_EQ(AmountInWords(TChequeWordsCopy::Edit, C("0.02"), 2, kWords, euro), QStringLiteral("2 Cents"));
  // "Yen" has no final s, so the singular is the word itself.
  EXPECT_EQ(AmountInWords(TChequeWordsCopy::Edit, C("1"), 1, kWords, yen), QStringLiteral("One Yen"));
}

TEST(AmountInWords, EachCopyWithItsOwnRules) {
  const TBankAccount slot2{QStringLiteral("US bank"), 1020, 2};  // the first entry of a list whose slot 1 is 0
  const TChequeCurrency home{true, 0, nullptr};
  // No supplier, with the bank entry of slot 2: slot 2 gives index 1, so US Dollars and US Cents.
  const TChequeCurrency noSupplier{false, 0, &slot2};
  const TChequeCurrency supplierOnSlot2{true, 3, &slot2};
  const TChequeCurrency euro{true, 2, &slot2};
  const TChequeCurrency currency7{true, 7, &slot2};
  const TChequeCurrency noBank{false, 0, nullptr};
  using enum TChequeWordsCopy;
  struct TCase {
    TChequeWordsCopy copy;
    const char* amount;
    int language;
    TChequeCurrency currency;
    const char* words;
  };
  // Zero prints nothing in Edit and Recurring, but the due list prints the not-negotiable text.
  // 0.004 rounds to 0, so it counts as zero.
  const TCase cases[] = {
      {Edit, "0", 1, home, ""},
      {Recurring, "0", 1, noSupplier, ""},
      {DueList, "0", 1, home, "Non-Negotiable"},
      {DueList, "0.004", 2, home, "Non Négociable"},
      {Edit, "-5", 1, home, "Non-Negotiable"},
      {Recurring, "-5", 2, noSupplier, "Non Négociable"},
      {DueList, "-5", 1, home, "Non-Negotiable"},
      // Rounded to cents, halves away from zero, in every copy.
      {Edit, "12.996", 1, home, "Thirteen Dollars"},
      {Recurring, "12.996", 1, noSupplier, "Thirteen US Dollars"},
      {DueList, "12.996", 1, home, "Thirteen Dollars"},
      {Edit, "12.994", 1, home, "Twelve Dollars and 99 Cents"},
      {Recurring, "12.994", 2, noSupplier, "Douze US Dollars et 99 US Cents"},
      {DueList, "12.994", 1, home, "Twelve Dollars and 99 Cents"},
      // Beyond the words: not negotiable.
      {Edit, "1000000000", 1, home, "Non-Negotiable"},
      {Recurring, "1000000000", 2, noSupplier, "Non Négociable"},
      {DueList, "1000000000", 1, home, "Non-Negotiable"},
      {Edit, "999999999.996", 1, home, "Non-Negotiable"},
      // A currency outside 0 to 4, or no bank entry: no currency word.
      {Edit, "5.25", 1, currency7, "Five and 25"},
      {DueList, "5", 1, currency7, "Five"},
      {Edit, "5", 1, noBank, "Five"},
      {Recurring, "5", 1, noBank, "Five"},
      // Without a supplier, the currency of the bank entry's slot.
      {Edit, "5", 1, noSupplier, "Five US Dollars"},
      {Recurring, "5", 1, noSupplier, "Five US Dollars"},
      // With a supplier, its currency; the recurring copy always the bank's.
      {Edit, "5", 1, supplierOnSlot2, "Five Pounds"},
      {Recurring, "5", 1, supplierOnSlot2, "Five US Dollars"},
      {DueList, "5", 1, supplierOnSlot2, "Five Pounds"},
      // Cents only: entry 0 without a supplier in English; the due list's
      // French text takes the supplier's cent word.
      {Edit, "0.45", 1, noSupplier, "45 Cents"},
      {Recurring, "0.45", 1, supplierOnSlot2, "45 Pence"},
      {Edit, "0.45", 2, euro, "45 Cents"},
      {DueList, "0.45", 2, euro, "45 Euro Cents"},
  };
  // On failure the message shows the copy as its number and the amount text.
  for (const TCase& c : cases)
    EXPECT_EQ(AmountInWords(c.copy, C(c.amount), c.language, kWords, c.currency), QString::fromUtf8(c.words))
        << static_cast<int>(c.copy) << " " << c.amount;
}

TEST_P(ChequeTablesTest, GetAmtDescWritesTheWordsOfTheHeaderInEdit) {
  Table ctrl(*db_, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.Edit();
  // The control record's unit and cent words, numbered 1 to 5, come from kWords indexes 0 to 4.
  for (int k = 0; k < 5; ++k) {
    ctrl.FieldByName(QStringLiteral("Ctrl_dollars%1").arg(k + 1)).SetAsString(kWords.Units[static_cast<size_t>(k)]);
    ctrl.FieldByName(QStringLiteral("Ctrl_cents%1").arg(k + 1)).SetAsString(kWords.Cents[static_cast<size_t>(k)]);
  }
  ctrl.Post();
  const TBankAccount slot2{QStringLiteral("US bank"), 1020, 2};
  Table header(*db_, QStringLiteral("apchqh"));
  header.Open();
  header.Append();
  header.FieldByName(QStringLiteral("Apchqh_seq")).SetAsInteger(1);
  header.FieldByName(QStringLiteral("Apchqh_Montant")).SetAsCurrency(C("125.45"));
  // With no supplier and the slot 2 bank in English, index 1 gives "US Dollars" and "US Cents".
  // The words go into the header before Post.
  GetAmtDesc(TChequeWordsCopy::Edit, header, ctrl, 3, &slot2, 1);
  EXPECT_EQ(header.FieldByName(QStringLiteral("Apchqh_desc")).AsString(),
            QStringLiteral("One Hundred and Twenty-five US Dollars and 45 US Cents"));
  header.Post();
  header.Edit();
  header.FieldByName(QStringLiteral("Apchqh_fou")).SetAsString(QStringLiteral("ACME"));
  header.FieldByName(QStringLiteral("Apchqh_Montant")).SetAsCurrency(C("0"));
  // A zero amount in the Edit copy leaves the words empty.
  GetAmtDesc(TChequeWordsCopy::Edit, header, ctrl, 3, &slot2, 2);
  header.Post();
  EXPECT_EQ(header.FieldByName(QStringLiteral("Apchqh_desc")).AsString(), QString());
  header.Edit();
  header.FieldByName(QStringLiteral("Apchqh_Montant")).SetAsCurrency(C("21"));
  // The due list with no bank entry, in French: 21 gives "Vingt et Un" followed by the control
  // record's index 3 word, Pounds.
  GetAmtDesc(TChequeWordsCopy::DueList, header, ctrl, 3, nullptr, 2);
  header.Post();
  EXPECT_EQ(header.FieldByName(QStringLiteral("Apchqh_desc")).AsString(), QStringLiteral("Vingt et Un Pounds"));
}

// ---- The cheques as a report reads them

// Three cheques, the second without lines, their lines added in turn: each
// cheque prints with its own lines in the order they were added, in both
// stubs (the second stub prints also without lines).
TEST_P(ChequeTablesTest, TheReportSourceReadsChequesAsMasterAndTheirLinesAsDetail) {
  Table header(*db_, QStringLiteral("apchqh")), lineTable(*db_, QStringLiteral("apchqd"));
  header.Open();
  lineTable.Open();
  const char* payees[] = {"Acme", "Bolt", "Cogs"};
  // Headers are appended as seq 3, 2, 1, with Acme, Bolt and Cogs as seq 1, 2 and 3. The printed
  // order below runs by seq.
  for (int seq = 3; seq >= 1; --seq) {
    header.Append();
    header.FieldByName(QStringLiteral("Apchqh_seq")).SetAsInteger(seq);
    header.FieldByName(QStringLiteral("Apchqh_nom")).SetAsString(QLatin1String(payees[seq - 1]));
    header.Post();
  }
  // Lines of cheques 3 and 1 are interleaved, and cheque 2 gets none.
  const std::pair<int, const char*> added[] = {{3, "C1"}, {1, "A1"}, {3, "C2"}, {1, "A2"}, {1, "A3"}};
  // Money counts are in ten-thousandths: 1000 × 100 + 5 = 100005, that is 10.0005, rising by 1 per
  // line. So C1 is 10.0005, A1 11.0005, C2 12.0005, A2 13.0005 and A3 14.0005.
  int cents = 1000;
  for (const auto& [seq, invoice] : added) {
    lineTable.Append();
    lineTable.FieldByName(QStringLiteral("Apchqd_seq")).SetAsInteger(seq);
    lineTable.FieldByName(QStringLiteral("Apchqd_invoice")).SetAsString(QLatin1String(invoice));
    lineTable.FieldByName(QStringLiteral("Apchqd_payment")).SetMoneyCount(cents * 100 + 5);  // 10.0005, 11.0005...
    lineTable.Post();
    cents += 100;
  }

  TTableDataSource cheques(header);
  TTableDataSource lines(lineTable);
  // The lines follow the cheque source, found through the BySeq index by the cheque's Apchqh_seq.
  lines.SetMasterLink(&cheques, QStringLiteral("Apchqh_seq"), QStringLiteral("BySeq"));
  TReport report;
  report.SetDataSource(&cheques);
  TReportBand* cheque = report.AddBand(TBandType::Detail, QStringLiteral("ChequeBand"), 30);
  new TReportField(cheque, QStringLiteral("Payee"), &cheques, QStringLiteral("Apchqh_nom"));
  TReportBand* stub1 = report.AddSubDetail(cheque, &lines, QStringLiteral("Stub1Band"), 20);
  new TReportField(stub1, QStringLiteral("Invoice"), &lines, QStringLiteral("Apchqd_invoice"));
  auto* payment = new TReportField(stub1, QStringLiteral("Payment"), &lines, QStringLiteral("Apchqd_payment"));
  // Four decimals, so the ten-thousandths show in the printed text.
  payment->SetDesignMask(QStringLiteral("0.0000"));
  payment->SetLeft(200);
  TReportBand* stub2 = report.AddSubDetail(cheque, &lines, QStringLiteral("Stub2Band"), 20);
  // Stub 2 prints even with no lines, yet for Bolt it adds no text, as the expected list shows.
  stub2->SetPrintIfEmpty(true);
  new TReportField(stub2, QStringLiteral("Invoice2"), &lines, QStringLiteral("Apchqd_invoice"));

  TLayoutResult result;
  const auto pages = LayoutPages(report, &result);
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  ASSERT_EQ(pages.size(), 1u);
  QStringList printed;
  for (const TPageText& text : pages[0].texts) printed << text.item + QLatin1Char('=') + text.text;
  // For each cheque the expected order is the payee, then stub 1's rows, then stub 2's rows; Bolt
  // shows only its payee.
  EXPECT_EQ(printed, QStringList({"Payee=Acme", "Invoice=A1", "Payment=11.0005", "Invoice=A2", "Payment=13.0005",
                                  "Invoice=A3", "Payment=14.0005", "Invoice2=A1", "Invoice2=A2", "Invoice2=A3",
                                  "Payee=Bolt", "Payee=Cogs", "Invoice=C1", "Payment=10.0005",
                                  "Invoice=C2", "Payment=12.0005", "Invoice2=C1", "Invoice2=C2"}));
}

// A list read in order: the lines' cursor already stands on the next
// cheque's lines, so the detail set searches once and reads its rows in
// windows, not one search per cheque (the statements are counted).
TEST_P(ChequeTablesTest, ChequesReadInOrderCostTheirLinesNoSearchEach) {
  // 300 cheques, of which 60 (every fifth) have no lines.
  constexpr int kCheques = 300;
  {
    // All inserts go through one atomic write, committed at the end, before any statement is
    // counted.
    TAtomicWrite scope(*db_);
    Table header(*db_, QStringLiteral("apchqh")), lineTable(*db_, QStringLiteral("apchqd"));
    header.Open();
    lineTable.Open();
    for (int seq = 1; seq <= kCheques; ++seq) {
      header.Append();
      header.FieldByName(QStringLiteral("Apchqh_seq")).SetAsInteger(seq);
      header.Post();
      for (int l = 0; l < (seq % 5 == 0 ? 0 : 2); ++l) {  // every fifth cheque without lines
        lineTable.Append();
        lineTable.FieldByName(QStringLiteral("Apchqd_seq")).SetAsInteger(seq);
        lineTable.Post();
      }
    }
    scope.Commit();
  }
  Table header(*db_, QStringLiteral("apchqh")), lineTable(*db_, QStringLiteral("apchqd"));
  header.Open();
  lineTable.Open();
  TTableDataSource cheques(header), lines(lineTable);
  lines.SetMasterLink(&cheques, QStringLiteral("Apchqh_seq"), QStringLiteral("BySeq"));
  // Counting starts here, so the setup writes are left out.
  const qint64 before = db_->StatementCount();
  int read = 0, linesRead = 0;
  for (cheques.First(); !cheques.Eof(); cheques.Next(), ++read)
    for (lines.First(); !lines.Eof(); lines.Next(), ++linesRead)
      EXPECT_EQ(lines.Value(QStringLiteral("Apchqd_seq")).toInt(), cheques.Value(QStringLiteral("Apchqh_seq")).toInt());
  EXPECT_EQ(read, kCheques);
  // 240 cheques with two lines each: 300 / 5 × 4 × 2 = 480.
  EXPECT_EQ(linesRead, kCheques / 5 * 4 * 2);
  // The cheques without lines cost a search each (60); everything else a
  // few windows.
  EXPECT_LT(db_->StatementCount() - before, kCheques / 5 + 30);
}

}  // namespace
