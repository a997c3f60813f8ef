// The pending cheque list and the tables of its layout, on both backends.

#include <QDate>

#include "payables/common/cheque_tables.h"
#include "runtime/db/table.h"
#include "runtime/db/work_table.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

class ChequeTablesTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (db_) CreatePayablesBooks(*db_);
  }

  // Gives every field of the record in insert a value of its own, derived
  // from `seed`, so that a field copied to the wrong place shows.
  static void FillEveryField(Table& t, int seed) {
    for (int i = 0; i < t.FieldCount(); ++i) {
      TField& f = t.Fields(i);
      const int v = seed * 100 + i;
      switch (f.DataType()) {
        case TFieldType::Autoinc: break;
        case TFieldType::Long: f.SetAsInteger(v); break;
        case TFieldType::Money: f.SetMoneyCount(v * 10'000 + 1234); break;
        case TFieldType::Date: f.SetAsDate(QDate(2024, 1, 1).addDays(v)); break;
        case TFieldType::Text: f.SetAsString(QStringLiteral("T%1").arg(v)); break;
        default: FAIL() << f.FieldName().toStdString();
      }
    }
  }
};
HB_DB_TEST_SUITE(ChequeTablesTest);

QStringList FieldNames(const QList<TFieldDef>& fields) {
  QStringList names;
  for (const TFieldDef& f : fields) names << f.Name;
  return names;
}

TEST_P(ChequeTablesTest, EveryTableOfALayoutHasItsFieldsInOneOrder) {
  const QString printHeader = PrepareSessionTable(*db_, QStringLiteral("apchqh"), 7, ChequePrintHeaderDesign());
  const QString printLines = PrepareSessionTable(*db_, QStringLiteral("apchqd"), 7, ChequePrintLineDesign());
  EXPECT_EQ(printHeader, QStringLiteral("apchqh7"));
  const QList<TFieldDef> header = db_->TableDef(QStringLiteral("apchqh")).Fields;
  ASSERT_EQ(header.size(), 33);
  EXPECT_EQ(header[0].Name, QStringLiteral("Apchqh_seq"));
  EXPECT_EQ(header[11], (TFieldDef{QStringLiteral("Apchqh_Montant"), TFieldType::Money, 0}));
  EXPECT_EQ(header[21].Name, QStringLiteral("Apchqh_accnt10"));
  EXPECT_EQ(header[22].Name, QStringLiteral("Apchqh_dist1"));
  EXPECT_EQ(header[32], (TFieldDef{QStringLiteral("Apchqh_desc"), TFieldType::Text, 240}));
  EXPECT_EQ(db_->TableDef(QStringLiteral("recchqh")).Fields, header);
  EXPECT_EQ(db_->TableDef(printHeader).Fields, header);

  const QList<TFieldDef> lines = db_->TableDef(QStringLiteral("apchqd")).Fields;
  EXPECT_EQ(FieldNames(lines), QStringList({"Apchqd_seq", "Apchqd_inc", "Apchqd_fou", "Apchqd_invoice", "Apchqd_date",
                                            "Apchqd_du_date", "Apchqd_montant", "Apchqd_esc", "Apchqd_payment"}));
  EXPECT_EQ(db_->TableDef(QStringLiteral("recchqd")).Fields, lines);
  const QList<TFieldDef> print = db_->TableDef(printLines).Fields;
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
  rech.Append();
  FillEveryField(rech, 1);
  rech.FieldByName(QStringLiteral("Apchqh_seq")).SetAsInteger(5);
  rech.Post();
  for (int line = 0; line < 2; ++line) {
    recd.Append();
    FillEveryField(recd, 2 + line);
    recd.FieldByName(QStringLiteral("Apchqd_seq")).SetAsInteger(5);
    recd.Post();
  }
  apch.Append();  // a cheque already on the list
  apch.FieldByName(QStringLiteral("Apchqh_seq")).SetAsInteger(1);
  apch.Post();

  apch.Append();
  CopyChequeRecord(rech, apch, true);
  apch.FieldByName(QStringLiteral("Apchqh_seq")).SetAsInteger(2);
  apch.Post();
  recd.SetIndexName(QStringLiteral("BySeq"));
  recd.SetRange({5}, {5});
  for (recd.First(); !recd.Eof(); recd.Next()) {
    apcd.Append();
    CopyChequeRecord(recd, apcd, true);
    apcd.FieldByName(QStringLiteral("Apchqd_seq")).SetAsInteger(2);
    apcd.Post();
  }

  ASSERT_TRUE(apch.FindKey({2}));
  for (int i = 1; i < apch.FieldCount(); ++i)
    EXPECT_EQ(apch.Fields(i).Value(), rech.Fields(i).Value()) << apch.Fields(i).FieldName().toStdString();
  apcd.SetIndexName(QStringLiteral("BySeq"));
  apcd.SetRange({2}, {2});
  recd.First();
  int copied = 0;
  for (apcd.First(); !apcd.Eof(); apcd.Next(), recd.Next(), ++copied) {
    ASSERT_FALSE(recd.Eof());
    EXPECT_NE(apcd.FieldByName(QStringLiteral("Apchqd_inc")).AsInteger(), 0);
    for (int i = 2; i < apcd.FieldCount(); ++i)
      EXPECT_EQ(apcd.Fields(i).Value(), recd.Fields(i).Value()) << apcd.Fields(i).FieldName().toStdString();
  }
  EXPECT_EQ(copied, 2);

  // Into the print tables: the header with its number, the print fields of
  // a line left blank.
  const QString printHeader = PrepareSessionTable(*db_, QStringLiteral("apchqh"), 3, ChequePrintHeaderDesign());
  const QString printLines = PrepareSessionTable(*db_, QStringLiteral("apchqd"), 3, ChequePrintLineDesign());
  Table ph(*db_, printHeader), pd(*db_, printLines);
  ph.Open();
  pd.Open();
  ph.Append();
  CopyChequeRecord(apch, ph, false);
  ph.Post();
  EXPECT_EQ(ph.FieldByName(QStringLiteral("Apchqh_seq")).AsInteger(), 2);
  EXPECT_EQ(ph.FieldByName(QStringLiteral("Apchqh_desc")).AsString(), QStringLiteral("T132"));
  apcd.First();
  pd.Append();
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
  lines.SetIndexName(QStringLiteral("BySeq"));
  auto invoicesOf = [&](int seq) {
    QStringList invoices;
    lines.SetRange({seq}, {seq});
    for (lines.First(); !lines.Eof(); lines.Next()) invoices << lines.FieldByName(QStringLiteral("Apchqd_invoice")).AsString();
    return invoices;
  };
  EXPECT_EQ(invoicesOf(1), QStringList({"M5", "B2", "A0"}));
  EXPECT_EQ(invoicesOf(2), QStringList({"Z9", "A1", "K3"}));
}

}  // namespace
