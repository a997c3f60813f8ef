// The data layer's PostgreSQL driver for Qt's SQL classes, on libpq: each
// prepared statement is prepared once on the server and run with its
// values as parameters; a forward-only query reads its rows one by one.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QTime>

// The server's numbers of the column types the layer reads (a reply's
// PQftype), as in the server's catalogue.
inline constexpr unsigned int kPgTypeBool = 16, kPgTypeBytea = 17, kPgTypeInt8 = 20, kPgTypeInt2 = 21, kPgTypeInt4 = 23,
                              kPgTypeText = 25, kPgTypeOid = 26, kPgTypeFloat4 = 700, kPgTypeFloat8 = 701,
                              kPgTypeDate = 1082, kPgTypeTime = 1083, kPgTypeTimestamp = 1114, kPgTypeTimestampTz = 1184,
                              kPgTypeTimeTz = 1266, kPgTypeNumeric = 1700;

// A new connection of the given name on the data layer's PostgreSQL driver
// (to be configured and opened like any QSqlDatabase).
QSqlDatabase AddPgDatabase(const QString& connectionName);

// The placeholders of a statement's text ("?") numbered for the server
// ($1, $2...); *count gets how many. A "?" in what the server reads as no
// code stays as it is: quoted strings (E'...' with its backslash escapes)
// and names, "--" and nested "/* */" comments, dollar-quoted strings.
QByteArray PgNumberPlaceholders(const QString& sql, int* count);

// libpq's connection keywords and values of a connect-options string
// ("key=value;key='quoted value'", a quote escaped by a backslash).
QList<std::pair<QByteArray, QByteArray>> PgConnectOptionPairs(const QString& options);

// The server's text of a date ("YYYY-MM-DD"), a time ("HH:MM:SS", then
// decimals, read to the millisecond) and a timestamp without a zone (the
// two with a space between), as the session's ISO date style gives them:
// the value, or an invalid one for any other text.
QDate PgDateText(const char* s, int n);
QTime PgTimeText(const char* s, int n);
QDateTime PgTimestampText(const char* s, int n);
