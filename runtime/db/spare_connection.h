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
// What a connection opened ahead does before a session takes it. A session
// that needs it before it is done waits for it.
enum class TAheadReads {
  // Nothing: a session that will need it soon (the server's start of a
  // process and the sign-in are what it saves).
  None,
  // One catalogue read, so that the new server process has filled its
  // caches; for a folder, its table definitions too, so that the first
  // session on it reads none (a definition that a session of this process
  // changes before then is read again).
  Definitions,
  // That, and the first row of every table of the folder, so that the
  // server has loaded each table's description before a session asks.
  FirstRows,
};

// `folder`: the sessions will be on that folder; connections opened now
// are set on its schema.
void PrepareConnections(const TDbConfig& config, int sessions, const QString& folder = QString(),
                        TAheadReads reads = TAheadReads::FirstRows);
