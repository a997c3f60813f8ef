#include "tests/runtime/db/db_test_config.h"

#include <cstdio>
#include <exception>

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "runtime/db/database.h"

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
  // A data set of the test's own, which the programs it starts inherit.
  if (qEnvironmentVariableIsEmpty("HOLLENBY_TEST_PG_DATASET"))
    qputenv("HOLLENBY_TEST_PG_DATASET",
            "t" + QByteArray::number(QRandomGenerator::system()->generate64() & 0xffffffffffffULL, 36));
  config.PgDataSet = qEnvironmentVariable("HOLLENBY_TEST_PG_DATASET");
  return config;
}

TDbConfig TestConfig(const QString& backendName) {
  QString missing;
  const TDbConfig config =
      TestConfig(backendName == QLatin1String("pg") ? TDbBackend::PostgreSQL : TDbBackend::SQLite, &missing);
  if (!missing.isEmpty()) throw Exception(missing);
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
    if (c.open()) {
      QSqlQuery(c).exec(QStringLiteral("SET client_min_messages TO warning"));
      QSqlQuery(c).exec(QStringLiteral("DROP SCHEMA \"%1\" CASCADE").arg(schema));
    }
    c.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("hb_test_cleanup"));
}

int RunOnBackends(const QStringList& backendNames, const std::function<void(const TDbConfig&)>& run) {
  int status = 0;
  for (const QString& b : backendNames) {
    try {
      run(TestConfig(b));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", qPrintable(b), e.what());
      status = 1;
    }
  }
  return status;
}

bool ReadBenchArguments(const QStringList& args, QStringList& backends, QString& folder,
                        const std::function<bool(const QString& key, const QString& value)>& option, const char* usage) {
  for (int i = 1; i + 1 < args.size(); i += 2) {
    const QString& k = args[i];
    const QString& v = args[i + 1];
    if (k == QLatin1String("--backend")) {
      if (v != QLatin1String("both")) backends = QStringList{v};
    } else if (k == QLatin1String("--folder")) {
      folder = v;
    } else if (!option(k, v)) {
      std::fprintf(stderr, "%s\n", usage);
      return false;
    }
  }
  return true;
}
