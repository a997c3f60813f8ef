#include "tests/runtime/db/db_fixture.h"

void DbTest::SetUp() {
  QString missing;
  qunsetenv("HOLLENBY_TEST_PG_DATASET");  // each case its own data set
  config_ = TestConfig(GetParam(), &missing);
  if (!missing.isEmpty()) {
    if (qEnvironmentVariable("HOLLENBY_TEST_NO_PG") == QLatin1String("1")) GTEST_SKIP() << missing.toStdString();
    FAIL() << missing.toStdString();
  }
  ASSERT_TRUE(dir_.isValid());
  db_ = std::make_unique<Database>(config_, dir_.path());
}

void DbTest::TearDown() {
  if (!db_) return;
  db_.reset();
  DropTestSchema(config_, dir_.path());
}

std::string BackendName(const ::testing::TestParamInfo<TDbBackend>& info) {
  return info.param == TDbBackend::SQLite ? "SQLite" : "PostgreSQL";
}

TTableDef TestAccountsDef() {
  TTableDef def;
  def.Name = QStringLiteral("acct");
  def.Fields = {{QStringLiteral("Code"), TFieldType::Text, 10, true}, {QStringLiteral("Balance"), TFieldType::Money}};
  def.PrimaryKey = {QStringLiteral("Code")};
  return def;
}

void AddAccounts(Database& db, const QStringList& codes) {
  db.CreateTable(TestAccountsDef());
  Table t(db, QStringLiteral("acct"));
  t.Open();
  for (const QString& code : codes) {
    t.Append();
    t.FieldByName(QStringLiteral("Code")).SetAsString(code);
    t.Post();
  }
}
