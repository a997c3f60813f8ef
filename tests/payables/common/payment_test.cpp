// The payment engine under the payables profile, without a window, on both
// backends: the cash tables, the work tables and the posting of
// disbursements.

#include "ledger/cash_documents.h"
#include "payables/common/payables_tables.h"
#include "runtime/books/company_tables.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "tests/payables/common/payables_fixture.h"
#include "tests/runtime/db/db_fixture.h"

namespace {

class CashTablesTest : public DbTest {};
HB_DB_TEST_SUITE(CashTablesTest);

QStringList FieldNames(const TTableDef& def) {
  QStringList names;
  for (const TFieldDef& f : def.Fields) names << f.Name;
  return names;
}

// A company whose chart was written before accounts had a currency gets
// the field, its rows reading 0; the cash tables are there with their
// fields in order and the indexes their readers use.
TEST_P(CashTablesTest, CompanyTablesHoldTheCashTablesAndTheAccountsCurrency) {
  TTableDef olderGlm = GlmTableDef();
  olderGlm.Fields.removeLast();
  db_->CreateTable(olderGlm);
  {
    Table glm(*db_, QStringLiteral("glm"));
    glm.Open();
    glm.Append();
    glm.FieldByName(QStringLiteral("Glm_account")).SetAsInteger(1000);
    glm.Post();
  }
  CreateCompanyTables(*db_);
  Table glm(*db_, QStringLiteral("glm"));
  glm.Open();
  ASSERT_TRUE(glm.FindKey({1000}));
  EXPECT_EQ(glm.FieldByName(QStringLiteral("Glm_currency")).AsInteger(), 0);

  const TTableDef concil = db_->TableDef(QStringLiteral("concil"));
  EXPECT_EQ(FieldNames(concil), (QStringList{"Concil_type", "Concil_reference", "Concil_seq", "Concil_fou_cli_emp", "Concil_nom",
                                             "Concil_date", "Concil_montant", "Concil_tag", "Concil_account"}));
  EXPECT_EQ(concil.PrimaryKey, QStringList{"Concil_seq"});
  EXPECT_EQ(concil.Fields[4].Size, 40);

  const TTableDef header = db_->TableDef(QStringLiteral("cdorihdr"));
  const QStringList headerFields = FieldNames(header);
  EXPECT_EQ(headerFields.mid(0, 6), (QStringList{"Reference", "Supplier", "Date", "Seq", "Not_to_sup", "Comments"}));
  EXPECT_EQ(headerFields.mid(6, 1), QStringList{"Account1"});
  EXPECT_EQ(headerFields.mid(25, 2), (QStringList{"Account20", "Debit1"}));
  EXPECT_EQ(headerFields.mid(headerFields.size() - 3), (QStringList{"Credit20", "Stamp", "User"}));
  EXPECT_EQ(headerFields.size(), 6 + 3 * kCashDocumentSlots + 2);
  ASSERT_NE(header.FindIndex(QStringLiteral("ByDocument")), nullptr);
  EXPECT_EQ(header.FindIndex(QStringLiteral("ByDocument"))->Fields, (QStringList{"Reference", "Supplier", "Date"}));

  const TTableDef lines = db_->TableDef(QStringLiteral("cdoridet"));
  EXPECT_EQ(FieldNames(lines), (QStringList{"Reference", "Supplier", "Date", "Header_seq", "Seq", "Invoice", "Invoice_date",
                                            "Invoice_due_date", "Invoice_amount", "Invoice_payment"}));
  ASSERT_NE(lines.FindIndex(QStringLiteral("ByHeader")), nullptr);
  EXPECT_EQ(lines.FindIndex(QStringLiteral("ByHeader"))->Fields, (QStringList{"Reference", "Supplier", "Date", "Header_seq"}));

  // The receipts' pair takes its partner field and its two flags.
  const auto [crorihdr, croridet] = CashDocumentTableDefs(QStringLiteral("crorihdr"), QStringLiteral("croridet"),
                                                          QStringLiteral("Client"),
                                                          {QStringLiteral("Not_from_cli"), QStringLiteral("Nsf_cheque")});
  EXPECT_EQ(FieldNames(crorihdr).mid(0, 7),
            (QStringList{"Reference", "Client", "Date", "Seq", "Not_from_cli", "Nsf_cheque", "Comments"}));
  EXPECT_EQ(croridet.FindIndex(QStringLiteral("ByHeader"))->Fields, (QStringList{"Reference", "Client", "Date", "Header_seq"}));
}

}  // namespace
