#pragma once
// Connections opened ahead of the sessions that will need them.

#include <QString>

#include "runtime/db/db_config.h"

// PostgreSQL: makes sure that the next `sessions` sessions opened on this
// thread at once (each holding its own connection) find a connection kept
// or being opened, and opens those that lack in the background: the
// server's start of a process for each and the sign-in overlap what the
// thread does meanwhile, and a session waits only for what is left. A
// connection that fails is closed, and its session connects itself (and
// says why). Nothing on SQLite.
// `folder`: the sessions will be on that folder. Connections opened now
// are set on its schema and read its table definitions meanwhile, so that
// the first session on each reads none; a definition that a session of
// this process changes before then is read again.
void PrepareConnections(const TDbConfig& config, int sessions, const QString& folder = QString());
