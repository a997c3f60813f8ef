#include "tests/runtime/db/db_fixture.h"

#include <QSqlDatabase>
#include <QSqlQuery>

TDbConfig TestConfig(TDbBackend backend, QString* missing) {
  TDbConfig config;
  config.Backend = backend;
  missing->clear();
  if (backend == TDbBackend::SQLite) return config;
  const QString host = qEnvironmentVariable("HOLLENBY_TEST_PG_HOST");
  const QString port = qEnvironmentVariable("HOLLENBY_TEST_PG_PORT");
  const QString user = qEnvironmentVariable("HOLLENBY_TEST_PG_USER");
  const QString name = qEnvironmentVariable("HOLLENBY_TEST_PG_DB");
  if (host.isEmpty() || port.isEmpty() || user.isEmpty() || name.isEmpty()) {
    *missing = QStringLiteral(
        "PostgreSQL test variables missing: set HOLLENBY_TEST_PG_HOST, HOLLENBY_TEST_PG_PORT, HOLLENBY_TEST_PG_USER and "
        "HOLLENBY_TEST_PG_DB (scripts/test.sh starts a cluster and sets them), or HOLLENBY_TEST_NO_PG=1 to skip.");
    return config;
  }
  config.PgHost = host;
  config.PgPort = port.toInt();
  config.PgUser = user;
  config.PgDatabase = name;
  config.PgPassword = qEnvironmentVariable("HOLLENBY_TEST_PG_PASSWORD");
  return config;
}

void DropTestSchema(const TDbConfig& config, const QString& folder) {
  if (config.Backend != TDbBackend::PostgreSQL) return;
  QString schema;
  {
    Database db(config, folder);
    schema = db.SchemaName();
  }
  {
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("hb_test_cleanup"));
    c.setHostName(config.PgHost);
    c.setPort(config.PgPort);
    c.setDatabaseName(config.PgDatabase);
    c.setUserName(config.PgUser);
    c.setPassword(config.PgPassword);
    if (c.open()) QSqlQuery(c).exec(QStringLiteral("DROP SCHEMA \"%1\" CASCADE").arg(schema));
    c.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("hb_test_cleanup"));
}

void DbTest::SetUp() {
  QString missing;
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
