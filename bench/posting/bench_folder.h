#pragma once
// What every benchmark's run on a backend needs around its measures: a
// folder of its own, whose PostgreSQL schema goes with it.

#include <QString>
#include <QTemporaryDir>

#include "runtime/db/db_config.h"

// A temporary folder "<prefix>-XXXXXX" under `parent` for one backend's
// run; when it goes, the folder's PostgreSQL schema is dropped (after a
// failure too). Declared before the run's Database, it outlives it.
class TBenchFolder {
 public:
  TBenchFolder(const TDbConfig& config, const QString& parent, const char* prefix);
  ~TBenchFolder();
  TBenchFolder(const TBenchFolder&) = delete;
  TBenchFolder& operator=(const TBenchFolder&) = delete;

  QString Path() const { return dir_.path(); }
  QString FilePath(const QString& file) const { return dir_.filePath(file); }
  // The backend as the printed lines begin: "sqlite" or "pg".
  const char* BackendName() const;

 private:
  TDbConfig config_;
  QTemporaryDir dir_;
};
