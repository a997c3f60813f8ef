// The data layer's PostgreSQL driver for Qt's SQL classes, on libpq: each
// prepared statement is prepared once on the server and run with its
// values as parameters; a forward-only query reads its rows one by one.
#pragma once

#include <QSqlDatabase>
#include <QString>

// A new connection of the given name on the data layer's PostgreSQL driver
// (to be configured and opened like any QSqlDatabase).
QSqlDatabase AddPgDatabase(const QString& connectionName);

// The placeholders of a statement's text ("?", outside quoted strings and
// names) numbered for the server ($1, $2...); *count gets how many.
QByteArray PgNumberPlaceholders(const QString& sql, int* count);

// libpq's connection keywords and values of a connect-options string
// ("key=value;key='quoted value'", a quote escaped by a backslash).
QList<std::pair<QByteArray, QByteArray>> PgConnectOptionPairs(const QString& options);
