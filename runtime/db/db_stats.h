#pragma once
// What the process's sessions have cost the backend, for benchmarks.

#include <QtGlobal>

// Connections the process has opened. A session that ends leaves its
// connection to the next session on the same folder (the process keeps a
// few), so opening a folder again costs no new connection.
qint64 DbConnectionsOpened();
// Statements all the process's sessions have sent (each a round trip on
// PostgreSQL; prepares counted there too).
qint64 DbStatementsSent();
// Closes the connections kept for later sessions.
void DbDropKeptConnections();
