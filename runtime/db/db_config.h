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
  // PostgreSQL: the data set, the same on every workstation. Each folder's
  // schema is named from it and the folder's own name ("books_data",
  // "books_data1", "books_languages"), never from the local path, so every
  // workstation finds the same books. Required on PostgreSQL: letters,
  // digits and "_", at most 30, case ignored.
  QString PgDataSet;
  // PostgreSQL: libpq's sslmode (disable, allow, prefer, require,
  // verify-ca, verify-full; another value is refused). From the settings'
  // SslMode; by default "verify-full" (encrypted, the server's certificate
  // and name checked) for a server reached over the network, "disable" for a
  // local socket. Empty: libpq's default.
  QString PgSslMode;
  // A database that programs only read (the language tables of the install
  // tree): opened read-only, so its folder and file need no write access,
  // and it takes no locks and opens no lock file; a write is refused by the
  // engine.
  bool ReadOnly = false;
  // SQLite: written in the rollback-journal mode instead of WAL, so that
  // read-only sessions can read it without creating files beside it.
  bool RollbackJournal = false;
};

// The connection in words, without the password (for messages and logs).
QString DescribeDbConfig(const TDbConfig& config);
