#pragma once
// The backends of the data-layer tests, from the environment that
// scripts/test.sh sets (HOLLENBY_TEST_PG_*).

#include <QString>
#include <QStringList>
#include <functional>

#include "runtime/db/db_config.h"

// The configuration of a backend for tests; `missing` says what is missing
// (empty when the backend is usable).
TDbConfig TestConfig(TDbBackend backend, QString* missing);

// The same for a program's argument, "sqlite" or "pg"; raises an Exception
// that says what is missing.
TDbConfig TestConfig(const QString& backendName);

// Runs `run` on each named backend ("sqlite", "pg"), as the benchmark
// programs do; a backend that fails is reported on stderr and the others
// still run. Returns the program's exit status: 0 when every one ran.
int RunOnBackends(const QStringList& backendNames, const std::function<void(const TDbConfig&)>& run);

// Removes what a test left on the server for a folder (PostgreSQL schema).
void DropTestSchema(const TDbConfig& config, const QString& folder);
