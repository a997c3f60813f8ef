/*
 * Builds test database configurations from the HOLLENBY_TEST_PG_* variables and supplies the
 * plumbing around them. That covers raw Qt SQL connections beside the data layer, schema clean-up,
 * the mains and argument parsing of benchmarks and station processes, and retry helpers. It also
 * covers a private PostgreSQL cluster driven through a shell script, plus timing and memory
 * probes. TestConfig is the entry point: fixtures, RunOnBackends and their callers take the
 * TDbConfig it yields and hand it to Database or OpenRawConnection. VacuumAnalyze and
 * DropTestSchema scope their connection handle so it is gone before QSqlDatabase::removeDatabase
 * is called with its name.
 */
#include "tests/runtime/db/db_test_config.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "runtime/db/database.h"
#include "runtime/db/db_error.h"
#include "runtime/db/pg_driver.h"
#include "runtime/settings/settings_store.h"

TDbConfig TestConfig(TDbBackend backend, QString* missing) {
  TDbConfig config;
  config.Backend = backend;
  missing->clear();
  // SQLite needs nothing from the environment; `missing` stays empty and the rest of the
  // configuration keeps its defaults.
  if (backend == TDbBackend::SQLite) return config;
  const QString host = qEnvironmentVariable("HOLLENBY_TEST_PG_HOST");
  const QString port = qEnvironmentVariable("HOLLENBY_TEST_PG_PORT");
  const QString user = qEnvironmentVariable("HOLLENBY_TEST_PG_USER");
  const QString name = qEnvironmentVariable("HOLLENBY_TEST_PG_DB");
  // All four are required, while the password may be empty; when one is missing, the returned
  // configuration carries only the backend.
  if (host.isEmpty() || port.isEmpty() || user.isEmpty() || name.isEmpty()) {
    *missing = QStringLiteral(
        "PostgreSQL test variables missing: set HOLLENBY_TEST_PG_HOST, HOLLENBY_TEST_PG_PORT, HOLLENBY_TEST_PG_USER and "
        "HOLLENBY_TEST_PG_DB (scripts/test.sh starts a cluster and sets them), or HOLLENBY_TEST_NO_PG=1 to skip.");
    return config;
  }
  config.PgHost = host;
  config.PgPort = port.toInt();
  config.PgUser = user;
  config.PgDatabase = name;
  config.PgPassword = qEnvironmentVariable("HOLLENBY_TEST_PG_PASSWORD");
  // A data set of the test's own, which the programs it starts inherit.
  if (qEnvironmentVariableIsEmpty("HOLLENBY_TEST_PG_DATASET"))
    qputenv("HOLLENBY_TEST_PG_DATASET",
            "t" + QByteArray::number(QRandomGenerator::system()->generate64() & 0xffffffffffffULL, 36));
  // The name is "t" followed by a random 48-bit value in base 36, at most ten digits (a value of
  // 36 gives "t10"). It is set only when empty, so later calls in this process and its children
  // reuse it.
  config.PgDataSet = qEnvironmentVariable("HOLLENBY_TEST_PG_DATASET");
  return config;
}

TDbConfig TestConfig(const QString& backendName) {
  QString missing;
  // Only "pg" selects PostgreSQL; any other name, "sqlite" or not, selects SQLite.
  const TDbConfig config =
      TestConfig(backendName == QLatin1String("pg") ? TDbBackend::PostgreSQL : TDbBackend::SQLite, &missing);
  if (!missing.isEmpty()) throw Exception(missing);
  return config;
}

QSqlDatabase OpenRawConnection(const TDbConfig& config, const QString& folder, const QString& schema, const QString& name) {
  const bool pg = config.Backend == TDbBackend::PostgreSQL;
  QSqlDatabase db = pg ? AddPgDatabase(name) : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
  if (pg) {
    db.setHostName(config.PgHost);
    db.setPort(config.PgPort);
    db.setDatabaseName(config.PgDatabase);
    db.setUserName(config.PgUser);
    db.setPassword(config.PgPassword);
  } else {
    // The file is the one the folder's session uses, named by config.SqliteFileName.
    db.setDatabaseName(QDir(folder).filePath(config.SqliteFileName));
    // With a 5000 ms busy timeout this connection waits for a lock held by the session instead of
    // failing at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
  }
  if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
  if (pg) {
    // Server notices below warning level are not sent to this client.
    QSqlQuery(db).exec(QStringLiteral("SET client_min_messages TO warning"));
    // The schema is double-quoted, so its exact case is kept; an empty schema leaves the server's
    // default search path.
    if (!schema.isEmpty()) QSqlQuery(db).exec(QStringLiteral("SET search_path TO \"%1\"").arg(schema));
  }
  return db;
}

void VacuumAnalyze(const TDbConfig& config, const QString& folder, const QString& schema, const QString& table) {
  if (config.Backend != TDbBackend::PostgreSQL) return;
  const QString name = QStringLiteral("hb_vacuum_analyze");
  bool done = false;
  {
    QSqlDatabase raw = OpenRawConnection(config, folder, schema, name);
    const QString statement = QStringLiteral("VACUUM (ANALYZE)") +
                              (table.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(table));
    // The result is kept and thrown on only after the name is removed, so a failed VACUUM does not
    // leave the connection registered.
    done = QSqlQuery(raw).exec(statement);
    raw.close();
  }
  QSqlDatabase::removeDatabase(name);
  if (!done) throw std::runtime_error("VACUUM failed");
}

QSqlDatabase RawPgConnection(const TDbConfig& config, const QString& name) {
  QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
  c.setHostName(config.PgHost);
  c.setPort(config.PgPort);
  c.setDatabaseName(config.PgDatabase);
  c.setUserName(config.PgUser);
  c.setPassword(config.PgPassword);
  // The result of open is not returned; the connection's isOpen tells whether it connected.
  c.open();
  return c;
}

void WritePgSettings(const TDbConfig& config) {
  TSettingsStore& settings = TSettingsStore::Machine();
  const QString section = QStringLiteral("Database");
  settings.WriteString(section, QStringLiteral("Backend"), QStringLiteral("PostgreSQL"));
  settings.WriteString(section, QStringLiteral("Host"), config.PgHost);
  settings.WriteString(section, QStringLiteral("Port"), QString::number(config.PgPort));
  settings.WriteString(section, QStringLiteral("Name"), config.PgDatabase);
  settings.WriteString(section, QStringLiteral("User"), config.PgUser);
  settings.WriteString(section, QStringLiteral("DataSet"), config.PgDataSet);
  // SslMode is written only when configured; otherwise any value already stored stays.
  if (!config.PgSslMode.isEmpty()) settings.WriteString(section, QStringLiteral("SslMode"), config.PgSslMode);
}

void DropTestSchema(const TDbConfig& config, const QString& folder) {
  if (config.Backend != TDbBackend::PostgreSQL) return;
  QString schema;
  {
    Database db(config, folder);
    schema = db.SchemaName();
  }
  try {
    QSqlDatabase c = OpenRawConnection(config, folder, QString(), QStringLiteral("hb_test_cleanup"));
    // CASCADE removes the schema's tables and every other object in it; the exec result is
    // ignored, so a missing schema passes silently.
    QSqlQuery(c).exec(QStringLiteral("DROP SCHEMA \"%1\" CASCADE").arg(schema));
    c.close();
  } catch (const std::runtime_error&) {
    // Nothing to clean where the server cannot be reached.
  }
  // Runs after the try block, when c is already gone, and also when opening threw after the name
  // was added.
  QSqlDatabase::removeDatabase(QStringLiteral("hb_test_cleanup"));
}

int RunOnBackends(const QStringList& backendNames, const std::function<void(const TDbConfig&)>& run) {
  int status = 0;
  // Each backend runs in its own try block, so a failing one sets status 1 without stopping the
  // rest.
  for (const QString& b : backendNames) {
    try {
      run(TestConfig(b));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", qPrintable(b), e.what());
      status = 1;
    }
  }
  return status;
}

int BenchMain(int argc, char** argv, QStringList& backends, QString& folder,
              const std::function<bool(const QString& key, const QString& value)>& option, const char* usage,
              const std::function<void(const TDbConfig&)>& run, const std::function<void()>& beforeRuns) {
  // Set before QApplication exists, since the platform is chosen at its construction; a value
  // already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Status 2 for an unknown option, before any backend runs.
  if (!ReadBenchArguments(app.arguments(), backends, folder, option, usage)) return 2;
  if (beforeRuns) beforeRuns();
  return RunOnBackends(backends, run);
}

int TestPeerMain(int argc, char** argv, int minArguments, const char* usage,
                 const std::function<int(const QStringList& args)>& body) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  // args includes the program name, so minArguments 2 needs three entries; with only two, usage is
  // printed.
  if (args.size() <= minArguments) {
    std::fprintf(stderr, "usage: %s\n", usage);
    return 2;
  }
  try {
    return body(args);
  } catch (const std::exception& e) {
    // Only the file name of args[0] prefixes the message, not its path.
    std::fprintf(stderr, "%s: %s\n", qPrintable(QFileInfo(args[0]).fileName()), e.what());
    return 1;
  }
}

void PeerSay(const QByteArray& text) {
  std::printf("%s\n", text.constData());
  // Flushed at once because stdout to a pipe is block-buffered, and the waiting test reads lines
  // as they come.
  std::fflush(stdout);
}

bool PeerWaitForLine() {
  // A line longer than 63 characters is read in pieces, each call consuming one piece.
  char line[64];
  return std::fgets(line, sizeof line, stdin) != nullptr;
}

bool ReadBenchArguments(const QStringList& args, QStringList& backends, QString& folder,
                        const std::function<bool(const QString& key, const QString& value)>& option, const char* usage) {
  // Pairs are read from index 1, and a trailing key without a value is ignored: [prog, --backend,
  // pg, --x] reads one pair and stops.
  for (int i = 1; i + 1 < args.size(); i += 2) {
    const QString& k = args[i];
    const QString& v = args[i + 1];
    if (k == QLatin1String("--backend")) {
      // "both" keeps whatever list the caller already put in backends.
      if (v != QLatin1String("both")) backends = QStringList{v};
    } else if (k == QLatin1String("--folder")) {
      folder = v;
    } else if (!option(k, v)) {
      std::fprintf(stderr, "%s\n", usage);
      return false;
    }
  }
  return true;
}

bool TTestWait::Pause() {
  ++pauses;
  // The callback gets the count, starting at 1 for the first pause.
  if (onPause) onPause(pauses);
  if (sleepMs > 0) QThread::msleep(static_cast<unsigned long>(sleepMs));
  // True means try again; with cancelAt 3, pauses 1 and 2 answer true and pause 3 answers false.
  return cancelAt == 0 || pauses < cancelAt;
}

void TTestRetryErrors::Failed(const std::exception_ptr& failure) {
  try {
    // Rethrowing is how the exception_ptr is inspected: a record lock is swallowed so the loop
    // retries, any other engine error is rethrown, and other exception types propagate untouched.
    std::rethrow_exception(failure);
  } catch (const EDBEngineError& e) {
    if (e.LastCode() != kDbRecordLocked) throw;
  }
}

TPrivatePgCluster::TPrivatePgCluster(bool ssl) : ssl_(ssl) {
  QByteArray pattern = QDir::temp().filePath(QStringLiteral("hbpg-XXXXXX")).toLocal8Bit();
  // mkdtemp replaces the XXXXXX in pattern in place, which is why the same byte array then serves
  // as the folder name.
  if (!mkdtemp(pattern.data())) {
    error_ = QStringLiteral("no temporary folder");
    return;
  }
  folder_ = QString::fromLocal8Bit(pattern);
  if (ssl_) {
    // A port that nothing listens on now, for the server's TCP socket.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port field stays zero, so bind lets the system choose a free port, which getsockname
    // then reads back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    // The socket is closed before the cluster starts, freeing the port for the server.
    if (fd >= 0) ::close(fd);
    if (!bound) {
      error_ = QStringLiteral("no free port on 127.0.0.1");
      return;
    }
    port_ = ntohs(addr.sin_port);
  }
  // On failure Run has set error_, while started_ stays false and config_ is left unset.
  if (!Run(QStringLiteral("start"))) return;
  started_ = true;
  config_.Backend = TDbBackend::PostgreSQL;
  // A socket of its own folder: no clash with any other cluster; with SSL,
  // the TCP port found above.
  config_.PgHost = ssl_ ? QStringLiteral("localhost") : folder_;
  // Without SSL, port_ keeps its default 5432 and is still passed along with the socket folder.
  config_.PgPort = port_;
  config_.PgUser = QStringLiteral("postgres");
  config_.PgDatabase = QStringLiteral("hollenby_test");
  config_.PgDataSet = QStringLiteral("private");  // the cluster is the test's own
}

QString TPrivatePgCluster::CertificateFile() const { return QDir(folder_).filePath(QStringLiteral("server.crt")); }

TPrivatePgCluster::~TPrivatePgCluster() {
  // The folder exists once mkdtemp succeeded, so stop runs even when start failed.
  if (!folder_.isEmpty()) Run(QStringLiteral("stop"));
}

bool TPrivatePgCluster::Restart() { return Run(QStringLiteral("restart")); }

bool TPrivatePgCluster::RequirePasswords() {
  // The whole file is replaced, not appended to.
  QFile hba(QDir(folder_).filePath(QStringLiteral("data/pg_hba.conf")));
  if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    error_ = QStringLiteral("cannot write %1").arg(hba.fileName());
    return false;
  }
  // The postgres superuser keeps trust on the local socket, and every other role needs
  // SCRAM-SHA-256 there.
  hba.write("local all postgres trust\nlocal all all scram-sha-256\n");
  hba.close();
  // The server takes the new rules only through the script's reload action.
  return Run(QStringLiteral("reload"));
}

bool TPrivatePgCluster::Run(const QString& action) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The script gets the port and the SSL switch through the environment, and the action and folder
  // as arguments.
  env.insert(QStringLiteral("HOLLENBY_PG_PORT"), QString::number(port_));
  if (ssl_) env.insert(QStringLiteral("HOLLENBY_PG_SSL"), QStringLiteral("1"));
  p.setProcessEnvironment(env);
  // HB_SOURCE_DIR is pasted in at compile time, so the script is found in the source tree wherever
  // the test runs.
  p.start(QStringLiteral("bash"), {QStringLiteral(HB_SOURCE_DIR "/scripts/pg-test-cluster.sh"), action, folder_});
  // Two minutes at most; a timeout, a crash or a non-zero exit each record the script's stderr in
  // error_.
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    error_ = QStringLiteral("pg-test-cluster.sh %1 failed: %2").arg(action, QString::fromLocal8Bit(p.readAllStandardError()));
    return false;
  }
  return true;
}

bool ReadSizesOption(const QString& key, const QString& value, QList<int>& sizes, int& repeat) {
  if (key == QLatin1String("--sizes")) {
    sizes.clear();
    // Each entry is at least 1: "0,5,x" gives 1, 5, 1, since toInt yields 0 for text.
    for (const QString& s : value.split(QLatin1Char(','))) sizes << std::max(1, s.toInt());
  } else if (key == QLatin1String("--repeat")) {
    // Text or zero becomes 1 in the same way.
    repeat = std::max(1, value.toInt());
  } else {
    return false;
  }
  return true;
}

void ResetPeakMemory() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  // Does nothing when the file cannot be opened, as on systems without /proc.
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

long MemoryKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}

double Seconds(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

double TimeMs(const std::function<void()>& step) {
  QElapsedTimer t;
  t.start();
  step();
  // Nanoseconds divided by 1e6 give milliseconds with fractions.
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}
