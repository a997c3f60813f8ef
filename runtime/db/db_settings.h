#pragma once
// The database backend and connection, from section "Database" of the
// machine's settings:
//   Backend   "SQLite" (default) or "PostgreSQL"; any other name is refused
//             with kDbConnectFailed
//   Host      PostgreSQL server, or the folder of its local socket
//   Port      default 5432
//   Name      the PostgreSQL database
//   User      the PostgreSQL role
//   Role      the group role that owns the schemas (optional; see TDbConfig)
//   SslMode   libpq's sslmode (optional; another value is refused)
// No password is kept in the settings: libpq takes it from the user's
// password file (~/.pgpass, or the file PGPASSFILE names).

#include "runtime/db/db_config.h"

class TSettingsStore;

TDbConfig DbConfigFromSettings(TSettingsStore& store);
TDbConfig DbConfigFromSettings();  // the machine's settings
