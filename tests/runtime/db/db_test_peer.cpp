// The second session of the two-process tests, started by test_db:
//   db_test_peer sqlite|pg FOLDER hold CODE [TABLE]
//                                             edits record CODE of "acct" (or of
//                                             TABLE), prints "locked" and waits to
//                                             be killed
//   db_test_peer sqlite|pg FOLDER batch TABLE takes the batch lock of TABLE,
//                                             prints "locked" and waits to be
//                                             killed
//   db_test_peer sqlite|pg FOLDER add CODE N  adds 0.01 to the balance of CODE
//                                             N times through EditWithRetry, once a line
//                                             arrives on its input
//   db_test_peer sqlite|pg FOLDER unload PLUGIN...
//                                             calls each plug-in in turn on FOLDER
//                                             (the backend in the settings), fences
//                                             off the memory of each once it is
//                                             unloaded, and prints "PLUGIN: what it
//                                             read" for each

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <cstdio>
#include <sys/mman.h>

#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "runtime/forms/db_retry.h"
#include "runtime/link/plugin_loader.h"
#include "tests/runtime/db/db_test_config.h"

namespace {

QString ReadText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(f.readAll()) : QString();
}

// The memory of an unloaded library stays unmapped, and no later mapping
// (another library loaded where it was) takes its place: whatever still
// points into it faults when it is read.
void FenceOff(const QString& ranges, const QString& file) {
  if (ReadText(QStringLiteral("/proc/self/maps")).contains(file))
    throw Exception(file + QStringLiteral(" is still loaded."));
  const QStringList lines = ranges.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (lines.isEmpty()) throw Exception(file + QStringLiteral(" did not say where it was loaded."));
  for (const QString& range : lines) {
    const quintptr start = range.section(QLatin1Char('-'), 0, 0).toULongLong(nullptr, 16);
    const quintptr end = range.section(QLatin1Char('-'), 1, 1).toULongLong(nullptr, 16);
    void* at = mmap(reinterpret_cast<void*>(start), end - start, PROT_NONE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (at != reinterpret_cast<void*>(start)) throw Exception(QStringLiteral("The range %1 of %2 was taken again.").arg(range, file));
  }
}

int CallInTurn(const QStringList& args) {
  const QDir folder(args[2]);
  qputenv("HOLLENBY_SETTINGS", folder.filePath(QStringLiteral("settings.ini")).toLocal8Bit());
  const TDbConfig config = TestConfig(args[1]);
  if (config.Backend == TDbBackend::PostgreSQL) WritePgSettings(config);
  for (const QString& plugin : args.mid(4)) {
    TLinkSection link;
    link.Parameter = folder.path();
    const TPluginCallResult r = CallPlugin(QCoreApplication::applicationDirPath(), plugin, link);
    if (r.status != TPluginCallStatus::Done) throw Exception(plugin + QStringLiteral(" failed: ") + r.error);
    const QString file = QStringLiteral("lib%1.so").arg(plugin);
    FenceOff(ReadText(folder.filePath(file + QStringLiteral(".maps"))), file);
    std::printf("%s: %s\n", qPrintable(plugin), qPrintable(ReadText(folder.filePath(file + QStringLiteral(".out")))));
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return TestPeerMain(argc, argv, 4, "db_test_peer sqlite|pg FOLDER hold|add|batch|unload ...", [](const QStringList& args) {
    if (args[3] == QLatin1String("unload")) return CallInTurn(args);
    Database db(TestConfig(args[1]), args[2]);
    if (args[3] == QLatin1String("batch")) {
      if (!db.TryLockBatch(args[4])) throw Exception(QStringLiteral("batch lock refused"));
      PeerSay("locked");
      QThread::sleep(60);  // the test kills this process long before
      return 0;
    }
    const bool hold = args[3] == QLatin1String("hold");
    Table t(db, hold && args.size() > 5 ? args[5] : QStringLiteral("acct"));
    t.Open();
    if (hold) {
      if (!t.FindKey({args[4]})) throw Exception(QStringLiteral("no record ") + args[4]);
      t.Edit();
      PeerSay("locked");
      QThread::sleep(60);  // the test kills this process long before
      return 0;
    }
    // Both peers start adding together: each says it is ready and waits
    // for a line on its input.
    PeerSay("ready");
    if (!PeerWaitForLine()) return 1;
    const int times = args.value(5).toInt();
    TTestWait wait(2);
    for (int i = 0; i < times; ++i) {
      if (!t.FindKey({args[4]})) throw Exception(QStringLiteral("no record ") + args[4]);
      EditWithRetry(t, wait);
      QThread::usleep(200);  // a read-modify-write that takes a moment, as a user's would
      TField& balance = t.FieldByName(QStringLiteral("Balance"));
      balance.SetMoneyCount(balance.AsMoneyCount() + 100);
      t.Post();
    }
    std::printf("done\n");
    return 0;
  });
}
