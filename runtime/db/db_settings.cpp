#include "runtime/db/db_settings.h"

#include "runtime/settings/settings_store.h"

TDbConfig DbConfigFromSettings(TSettingsStore& store) {
  static const QString kSection = QStringLiteral("Database");
  TDbConfig config;
  const QString backend = store.ReadString(kSection, QStringLiteral("Backend"), QStringLiteral("SQLite")).trimmed();
  if (backend.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0 ||
      backend.compare(QLatin1String("pg"), Qt::CaseInsensitive) == 0)
    config.Backend = TDbBackend::PostgreSQL;
  config.PgHost = store.ReadString(kSection, QStringLiteral("Host"), QString()).trimmed();
  config.PgPort = store.ReadInteger(kSection, QStringLiteral("Port"), 5432);
  config.PgDatabase = store.ReadString(kSection, QStringLiteral("Name"), QString()).trimmed();
  config.PgUser = store.ReadString(kSection, QStringLiteral("User"), QString()).trimmed();
  config.PgDataSet = store.ReadString(kSection, QStringLiteral("DataSet"), QString()).trimmed();
  const bool localSocket = config.PgHost.isEmpty() || config.PgHost.startsWith(QLatin1Char('/'));
  config.PgSslMode = store.ReadString(kSection, QStringLiteral("SslMode"),
                                      localSocket ? QStringLiteral("disable") : QStringLiteral("verify-full"))
                         .trimmed()
                         .toLower();
  return config;
}

TDbConfig DbConfigFromSettings() { return DbConfigFromSettings(TSettingsStore::Machine()); }
