#pragma once
// What the office's administrator sets up once on a PostgreSQL server so
// that the workstations need no superuser: the group role that owns the
// books, its rights on the database, and its members.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "runtime/db/db_config.h"

// Connected as `config.PgUser` (a role that may create roles, such as the
// server's superuser; `config.PgRole` is the group, not taken), in one
// transaction:
// - creates the group role `config.PgRole` (NOLOGIN) when it is missing;
// - grants it CONNECT, CREATE and TEMPORARY on the database, so that the
//   first workstation can create the data set's schemas;
// - gives it every schema of the data set `config.PgDataSet` that exists
//   already (made before the group, by another role), with its tables;
// - makes each of `members` a member of the group, creating a login role
//   that is missing with the password that `passwordFor(name)` gives
//   (stored as a SCRAM-SHA-256 verifier: the password itself never reaches
//   the server); an existing role keeps its password.
// `dataFolder` is the data folder of the settings (its schema is made when
// missing). Names must be plain (letters, digits, "_"). Returns what was
// done, one line each. Raises EDBEngineError (nothing changed) when the
// server refuses.
QStringList SetUpPgGroup(const TDbConfig& config, const QString& dataFolder, const QStringList& members,
                         const std::function<QString(const QString& member)>& passwordFor);

// The SCRAM-SHA-256 verifier of `password` with `salt` and `iterations`, as
// the server stores it ("SCRAM-SHA-256$iterations:salt$storedkey:serverkey").
QString ScramSha256Verifier(const QString& password, const QByteArray& salt, int iterations = 4096);
