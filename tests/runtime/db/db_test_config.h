#pragma once
// The backends of the data-layer tests, from the environment that
// scripts/test.sh sets (HOLLENBY_TEST_PG_*).

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

#include "runtime/db/db_config.h"
#include "runtime/db/retry_wait.h"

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

// The main of a benchmark: the Qt application (offscreen unless
// QT_QPA_PLATFORM says otherwise), its arguments read by ReadBenchArguments,
// then `beforeRuns` (a heading, checks of the options) and `run` on each
// backend (RunOnBackends). Returns the exit status (2 for an unknown key).
int BenchMain(int argc, char** argv, QStringList& backends, QString& folder,
              const std::function<bool(const QString& key, const QString& value)>& option, const char* usage,
              const std::function<void(const TDbConfig&)>& run, const std::function<void()>& beforeRuns = {});

// The main of a station process of the multi-process tests: the Qt
// application (offscreen unless QT_QPA_PLATFORM says otherwise), then
// `body` with the program's arguments (its name first) when at least
// `minArguments` follow the name (else `usage` on stderr and status 2). An
// exception ends the station with its message on stderr and status 1.
int TestPeerMain(int argc, char** argv, int minArguments, const char* usage,
                 const std::function<int(const QStringList& args)>& body);
// A station's line on standard output, flushed at once for the test that
// waits for it.
void PeerSay(const QByteArray& text);
// Waits for a line on the station's standard input; false at its end.
bool PeerWaitForLine();

// The options of benchmarks run at several sizes: --sizes N,N,... (each at
// least 1) and --repeat N (at least 1); false for any other key.
bool ReadSizesOption(const QString& key, const QString& value, QList<int>& sizes, int& repeat);

// The process's memory for benchmarks (Linux): ResetPeakMemory starts the
// peak anew; MemoryKb reads a line of /proc/self/status ("VmRSS:" now,
// "VmHWM:" the peak since the reset) in kB, -1 when it cannot be read.
void ResetPeakMemory();
long MemoryKb(const char* key);
// The milliseconds that `step` takes.
double TimeMs(const std::function<void()>& step);
// The seconds since `t` started.
double Seconds(const QElapsedTimer& t);

// The lock wait of tests, test stations and benchmarks (no window): counts
// its pauses, runs `onPause` at each, sleeps `sleepMs`, and answers Cancel at
// pause number `cancelAt` (0: never).
class TTestWait : public TRetryWait {
 public:
  explicit TTestWait(int sleepMs = 0) : sleepMs(sleepMs) {}
  bool Pause() override;
  int sleepMs;
  int pauses = 0;
  int cancelAt = 0;
  std::function<void(int)> onPause;
};

// The error reporting of tests' retry loops (no window): a record lock is
// tried again, any other failure goes on to the caller.
class TTestRetryErrors : public TRetryErrors {
 public:
  void Failed(const std::exception_ptr& failure) override;
};

// A connection of its own, under the Qt connection name `name`, to what a
// folder's session works on: its database file (SQLite, with the data
// layer's busy timeout) or the server (PostgreSQL, with the search path set
// to `schema` when one is given); for the raw side of comparisons and for
// what an older program would have written. Both backends go through the
// drivers the data layer uses (Qt's SQLite driver, the layer's own
// PostgreSQL driver), so that a comparison with the layer times the layer,
// not another driver. Throws std::runtime_error when it cannot be opened;
// the caller removes the connection by its name.
QSqlDatabase OpenRawConnection(const TDbConfig& config, const QString& folder, const QString& schema, const QString& name);

// PostgreSQL: VACUUM (ANALYZE) of `table` (every table of the schema when
// empty) in the folder's schema, as the server's autovacuum leaves tables
// some time after their rows were written (statistics, visibility map). It
// goes on a connection of its own, since VACUUM can neither be prepared, as
// the layer's statements are, nor run in a transaction. Nothing on SQLite.
// Throws std::runtime_error when it fails.
void VacuumAnalyze(const TDbConfig& config, const QString& folder, const QString& schema, const QString& table = {});

// A plain Qt connection of that name to the configured PostgreSQL server,
// outside the data layer (another tool, an administrator); open when it
// could connect. The caller closes it and removes the name.
QSqlDatabase RawPgConnection(const TDbConfig& config, const QString& name);

// Writes section Database of the machine's settings for that server.
void WritePgSettings(const TDbConfig& config);

// Removes what a test left on the server for a folder (PostgreSQL schema).
void DropTestSchema(const TDbConfig& config, const QString& folder);

// A PostgreSQL cluster of the test's own, on a socket folder of its own
// (scripts/pg-test-cluster.sh), for the tests that restart the server: the
// cluster that the test run shares is never restarted. Stopped and removed
// when it goes.
class TPrivatePgCluster {
 public:
  TPrivatePgCluster() : TPrivatePgCluster(false) {}
  // `ssl`: the server also listens on 127.0.0.1 (a free port) with SSL on,
  // its certificate made for the cluster (CertificateFile); Config() then
  // reaches it over TCP as "localhost".
  explicit TPrivatePgCluster(bool ssl);
  ~TPrivatePgCluster();
  TPrivatePgCluster(const TPrivatePgCluster&) = delete;
  TPrivatePgCluster& operator=(const TPrivatePgCluster&) = delete;

  // Empty when the cluster did not start; Error() says why.
  bool Started() const { return started_; }
  const QString& Error() const { return error_; }
  const TDbConfig& Config() const { return config_; }
  QString CertificateFile() const;
  // Restarts the server (every connection to it is lost); false with
  // Error() set when it did not come back.
  bool Restart();
  // From now on every role but the superuser signs in with its password
  // (SCRAM-SHA-256); false with Error() set when the server did not take it.
  bool RequirePasswords();

 private:
  bool Run(const QString& action);
  QString folder_;
  bool ssl_ = false;
  int port_ = 5432;
  bool started_ = false;
  QString error_;
  TDbConfig config_;
};
