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
