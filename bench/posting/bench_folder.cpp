/*
 * Gives one backend's benchmark run a temporary folder of its own and, for PostgreSQL, drops that
 * folder's schema on destruction; construction throws if the folder cannot be made.
 */
#include "bench/posting/bench_folder.h"

#include <QDir>
#include <cstdio>
#include <stdexcept>

#include "tests/runtime/db/db_test_config.h"

TBenchFolder::TBenchFolder(const TDbConfig& config, const QString& parent, const char* prefix)
    : config_(config), dir_(QDir(parent).filePath(QLatin1String(prefix) + QLatin1String("-XXXXXX"))) {
  if (!dir_.isValid()) throw std::runtime_error("cannot create the temporary folder");
}

TBenchFolder::~TBenchFolder() {
  if (config_.Backend != TDbBackend::PostgreSQL) return;
  // A throwing destructor would end the program, so a failed drop is only reported on stderr.
  try {
    DropTestSchema(config_, dir_.path());
  } catch (...) {
    std::fprintf(stderr, "the schema of %s was not dropped\n", qPrintable(dir_.path()));
  }
}

const char* TBenchFolder::BackendName() const { return config_.Backend == TDbBackend::SQLite ? "sqlite" : "pg"; }
