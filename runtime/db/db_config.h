#pragma once
// Where the databases live: the backend and its connection. The caller fills
// it (from the settings); the password is never logged or shown.

#include <QString>

enum class TDbBackend { SQLite, PostgreSQL };

struct TDbConfig {
  TDbBackend Backend = TDbBackend::SQLite;
  // SQLite: the database file that each folder holds.
  QString SqliteFileName = QStringLiteral("hollenby.sqlite");
  // PostgreSQL: one schema per folder in this database. A host that starts
  // with "/" is the folder of the server's local socket.
  QString PgHost;
  int PgPort = 5432;
  QString PgDatabase;
  QString PgUser;
  QString PgPassword;
  // The group role that owns the schemas: every connection acts as it
  // (SET ROLE), so that every member works on the same tables. Empty: the
  // user's own role.
  QString PgRole;
  // libpq's sslmode (disable, allow, prefer, require, verify-ca,
  // verify-full); empty: libpq's default.
  QString PgSslMode;
};

// The connection in words, without the password (for messages and logs).
QString DescribeDbConfig(const TDbConfig& config);
