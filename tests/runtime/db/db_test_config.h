#pragma once
// The backends of the data-layer tests, from the environment that
// scripts/test.sh sets (HOLLENBY_TEST_PG_*).

#include <QString>
#include <QStringList>
#include <functional>

#include "runtime/db/db_config.h"

// The configuration of a backend for tests; `missing` says what is missing
// (empty when the backend is usable). On PostgreSQL the data set comes from
// HOLLENBY_TEST_PG_DATASET, which is set to a new name when it is empty, so
// the programs a test starts work in the same data set.
TDbConfig TestConfig(TDbBackend backend, QString* missing);

// The same for a program's argument, "sqlite" or "pg"; raises an Exception
// that says what is missing.
TDbConfig TestConfig(const QString& backendName);

// Runs `run` on each named backend ("sqlite", "pg"), as the benchmark
// programs do; a backend that fails is reported on stderr and the others
// still run. Returns the program's exit status: 0 when every one ran.
int RunOnBackends(const QStringList& backendNames, const std::function<void(const TDbConfig&)>& run);

// Reads a benchmark's "--key value" pairs: --backend (sqlite, pg or both)
// into `backends` and --folder into `folder`; `option` takes every other key
// and returns false for one it does not know. Prints `usage` and returns
// false for an unknown key.
bool ReadBenchArguments(const QStringList& args, QStringList& backends, QString& folder,
                        const std::function<bool(const QString& key, const QString& value)>& option, const char* usage);

// Removes what a test left on the server for a folder (PostgreSQL schema).
void DropTestSchema(const TDbConfig& config, const QString& folder);
