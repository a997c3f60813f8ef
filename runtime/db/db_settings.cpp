/*
 * Builds a TDbConfig from section "Database" of a settings store. The backend name is matched
 * without case, and the PostgreSQL fields are read and trimmed. SslMode gets a default that
 * depends on whether Host names a local socket. A backend name or SslMode outside the known lists
 * throws EDBEngineError with kDbConnectFailed, and no config is returned. The overload without a
 * store reads the machine's settings.
 */
#include "runtime/db/db_settings.h"

#include <QStringList>

#include "runtime/db/db_error.h"
#include "runtime/settings/settings_store.h"

TDbConfig DbConfigFromSettings(TSettingsStore& store) {
  static const QString kSection = QStringLiteral("Database");
  TDbConfig config;
  const QString backend = store.ReadString(kSection, QStringLiteral("Backend"), QString()).trimmed();
  // A blank value, or "SQLite" in any case, leaves config.Backend as TDbConfig constructs it; only
  // PostgreSQL is set here.
  if (backend.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0) {
    config.Backend = TDbBackend::PostgreSQL;
  } else if (!backend.isEmpty() && backend.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0) {
    // A misspelt name must not fall back to a local database of its own.
    throw EDBEngineError(kDbConnectFailed,
                         QStringLiteral("Unknown database backend \"%1\" (settings section Database, key Backend): "
                                        "use SQLite or PostgreSQL.")
                             .arg(backend));
  }
  config.PgHost = store.ReadString(kSection, QStringLiteral("Host"), QString()).trimmed();
  // Read as given, with no range check; 5432 is the default passed to the store.
  config.PgPort = store.ReadInteger(kSection, QStringLiteral("Port"), 5432);
  config.PgDatabase = store.ReadString(kSection, QStringLiteral("Name"), QString()).trimmed();
  config.PgUser = store.ReadString(kSection, QStringLiteral("User"), QString()).trimmed();
  config.PgRole = store.ReadString(kSection, QStringLiteral("Role"), QString()).trimmed();
  config.PgDataSet = store.ReadString(kSection, QStringLiteral("DataSet"), QString()).trimmed();
  // By default encrypted with the server's certificate and name checked for
  // a server reached over the network; no SSL over a local socket.
  const bool localSocket = config.PgHost.isEmpty() || config.PgHost.startsWith(QLatin1Char('/'));
  // The default is passed to the store for when it has no value. A stored value is lower-cased, so
  // "Verify-Full" passes the check below.
  config.PgSslMode = store.ReadString(kSection, QStringLiteral("SslMode"),
                                      localSocket ? QStringLiteral("disable") : QStringLiteral("verify-full"))
                         .trimmed()
                         .toLower();
  static const QStringList kSslModes{QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                     QStringLiteral("require"), QStringLiteral("verify-ca"),
                                     QStringLiteral("verify-full")};
  // An empty SslMode, meaning the key is present but blank, gets through the check and stays
  // empty.
  if (!config.PgSslMode.isEmpty() && !kSslModes.contains(config.PgSslMode))
    throw EDBEngineError(kDbConnectFailed, QStringLiteral("Unknown SslMode \"%1\" (settings section Database): use one of %2.")
                                               .arg(config.PgSslMode, kSslModes.join(QStringLiteral(", "))));
  return config;
}

TDbConfig DbConfigFromSettings() { return DbConfigFromSettings(TSettingsStore::Machine()); }
