/*
 * Implements the two-backend fixture. Each case takes its configuration from TestConfig and opens
 * a Database in the temporary folder only when the case was neither skipped nor failed. On
 * tear-down it closes that session before removing its PostgreSQL schema.
 */
#include "tests/runtime/db/db_fixture.h"

void UseTestBackend(TDbBackend backend, TDbConfig& config) {
  QString missing;
  // TestConfig makes a new data set name only when this variable is empty, so clearing it gives
  // the next call a fresh one.
  qunsetenv("HOLLENBY_TEST_PG_DATASET");  // each case its own data set
  config = TestConfig(backend, &missing);
  if (missing.isEmpty()) return;
  if (qEnvironmentVariable("HOLLENBY_TEST_NO_PG") == QLatin1String("1")) GTEST_SKIP() << missing.toStdString();
  FAIL() << missing.toStdString();
}

bool TestCaseStopped() { return ::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure(); }

void DbTest::SetUp() {
  UseTestBackend(GetParam(), config_);
  // GTEST_SKIP and FAIL inside UseTestBackend only return from that function, so the fixture must
  // check here before going on.
  if (TestCaseStopped()) return;
  ASSERT_TRUE(dir_.isValid());
  db_ = std::make_unique<Database>(config_, dir_.path());
}

void DbTest::TearDown() {
  // db_ is null when set-up stopped early; then no schema was made and nothing is dropped.
  if (!db_) return;
  // The session is closed first, as DropTestSchema opens its own Database to learn the schema
  // name.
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
