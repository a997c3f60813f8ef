/*
 * Keeps settings in INI-style text files made of a machine layer and an optional per-user layer,
 * and decides for each section and key which layer is read and which is written. Each layer caches
 * its parsed lines and parses the file again whenever its stat stamp changes, so reads see other
 * processes' changes without taking a lock. Every write is a read-modify-write under an flock on a
 * side lock file: the file is read fresh, the change is applied to its lines, and QSaveFile
 * replaces the whole file. Comments and untouched lines are kept as they are.
 */
#include "runtime/settings/settings_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <functional>

#include "runtime/settings/exception.h"
#include "runtime/settings/file_modes.h"

namespace {

const QString kDefaultMachinePath = QStringLiteral("/etc/hollenby/settings.ini");

// Section and key names are compared case-insensitively everywhere, so "DATABASE" and "Database"
// name the same section.
bool SameName(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

// What identifies one version of the file: an atomic replace gives a new
// inode, an edit in place a new size or modification time.
struct TStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  // ctime changes on every write or mode change and cannot be set by a program, so it catches
  // edits that keep both the size and the modification time.
  timespec changed{};

  bool operator==(const TStamp& o) const {
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

TStamp StampOf(const QString& path) {
  struct stat st {};
  TStamp s;
  // A file that cannot be stat'ed gives a stamp that does not exist and has all fields zero, so
  // two checks of a missing file compare equal.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
  s.exists = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modified = st.st_mtim;
  s.changed = st.st_ctim;
  return s;
}

// The file as lines without their line endings.
struct TIniText {
  QStringList lines;
  QString eol = QStringLiteral("\n");
};

TIniText ParseText(const QByteArray& bytes) {
  TIniText text;
  QString all = QString::fromUtf8(bytes);
  // A leading byte-order mark is dropped and is not written back.
  if (all.startsWith(QChar(0xFEFF))) all.remove(0, 1);
  const qsizetype firstBreak = all.indexOf(QLatin1Char('\n'));
  // The line ending for the whole file is taken from its first line: "a\r\nb" keeps "\r\n" on
  // write, and a file with no line break uses "\n".
  if (firstBreak > 0 && all.at(firstBreak - 1) == QLatin1Char('\r')) text.eol = QStringLiteral("\r\n");
  text.lines = all.split(QLatin1Char('\n'));
  // split leaves an empty last item after a final newline; dropping it stops each save from adding
  // a blank line.
  if (!text.lines.isEmpty() && text.lines.last().isEmpty()) text.lines.removeLast();
  for (QString& line : text.lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  return text;
}

QByteArray ToBytes(const TIniText& text) {
  QString all;
  // Every line, the last one included, gets the ending, so a saved file always ends with a line
  // break.
  for (const QString& line : text.lines) all += line + text.eol;
  return all.toUtf8();
}

// Reads the file; a missing file is empty. Returns false when it exists but
// cannot be read.
bool ReadFile(const QString& path, TIniText& text, QString& error) {
  QFile file(path);
  if (!file.exists()) {
    text = {};
    return true;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.errorString();
    return false;
  }
  text = ParseText(file.readAll());
  return true;
}

struct TLine {
  enum Kind { Other, Section, Key } kind = Other;
  QString name;              // the section or key name, trimmed
  qsizetype valueStart = 0;  // for a key: where its value begins
};

TLine Classify(const QString& line) {
  TLine result;
  const QString trimmed = line.trimmed();
  // Blank lines and lines starting with ';' or '#' are comments. A '[' line without a ']' after
  // its first character is neither a section nor a key.
  if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'))) return result;
  if (trimmed.startsWith(QLatin1Char('['))) {
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close > 0) {
      result.kind = TLine::Section;
      result.name = trimmed.mid(1, close - 1).trimmed();
    }
    return result;
  }
  // The '=' is found on the untrimmed line so that valueStart indexes the original text; the value
  // keeps the spaces after '=', so "Key = x" reads " x".
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  if (eq < 0) return result;
  result.name = line.left(eq).trimmed();
  if (result.name.isEmpty()) return result;
  result.kind = TLine::Key;
  result.valueStart = eq + 1;
  return result;
}

// Calls visit(index, line) for every key line of the section, in file order,
// until it returns false.
void ForEachKey(const QStringList& lines, const QString& section,
                const std::function<bool(qsizetype, const TLine&)>& visit) {
  bool inSection = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const TLine line = Classify(lines.at(i));
    // Each header resets inSection, so a section split into several blocks is visited in all of
    // them, and keys before any header belong to no section.
    if (line.kind == TLine::Section)
      inSection = SameName(line.name, section);
    else if (line.kind == TLine::Key && inSection && !visit(i, line))
      return;
  }
}

qsizetype FindKey(const QStringList& lines, const QString& section, const QString& key) {
  qsizetype found = -1;
  // The search stops at the first match, so among duplicate keys the earliest line wins.
  ForEachKey(lines, section, [&](qsizetype i, const TLine& line) {
    if (!SameName(line.name, key)) return true;
    found = i;
    return false;
  });
  return found;
}

qsizetype FindSection(const QStringList& lines, const QString& section) {
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const TLine line = Classify(lines.at(i));
    if (line.kind == TLine::Section && SameName(line.name, section)) return i;
  }
  return -1;
}

bool HasLineBreak(const QString& s) { return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')); }

void CheckSectionName(const QString& section) {
  // Names that would not read back as the same header are refused: Classify trims spaces around a
  // name, and a ']' would end the header early.
  if (section.isEmpty() || section != section.trimmed() || section.contains(QLatin1Char(']')) || HasLineBreak(section))
    throw Exception(QStringLiteral("'%1' is not a valid settings section name.").arg(section));
}

void CheckKeyName(const QString& key) {
  // A key containing '=' would split differently when read back, and one starting with '[', ';' or
  // '#' would read as a header or a comment.
  if (key.isEmpty() || key != key.trimmed() || key.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char('[')) ||
      key.startsWith(QLatin1Char(';')) || key.startsWith(QLatin1Char('#')) || HasLineBreak(key))
    throw Exception(QStringLiteral("'%1' is not a valid settings key name.").arg(key));
}

void AppendSection(QStringList& lines, const QString& section) {
  // A blank line separates the new header from non-blank text above it; in an empty file the
  // header becomes the first line.
  if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines.append(QString());
  lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
}

// An exclusive flock on "<file>.lock", held for the life of the object.
class TFileLock {
 public:
  explicit TFileLock(const QString& settingsPath) {
    const QByteArray name = QFile::encodeName(settingsPath + QStringLiteral(".lock"));
    // flock needs no write access, so a lock file made by another user serves.
    fd_ = ::open(name.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, kSuiteFileMode);
    if (fd_ < 0) {
      error_ = QString::fromLocal8Bit(std::strerror(errno));
      return;
    }
    // flock is retried when a signal interrupts the wait; any other failure closes the descriptor,
    // so Held is false and Error holds the text.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      error_ = QString::fromLocal8Bit(std::strerror(errno));
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
  ~TFileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
  }
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  const QString& Error() const { return error_; }

 private:
  int fd_ = -1;
  QString error_;
};

}  // namespace

struct TSettingsStore::TCache {
  bool valid = false;
  TStamp stamp;
  TIniText text;

  // Runs a read-modify-write of the file under its lock; change returns
  // whether it changed the lines. A new file is made with `newFileMode`
  // (its missing folders private to the user when `privateFolder`). Raises
  // an Exception when the file cannot be read or written, leaving the file
  // as it was.
  void Modify(const QString& path, mode_t newFileMode, bool privateFolder,
              const std::function<bool(QStringList&)>& change) {
    auto fail = [&path](const QString& why) {
      return Exception(QStringLiteral("Cannot write the settings file %1: %2").arg(path, why));
    };
    QString error;
    // The private folder is made before the lock is taken, because the lock file sits beside the
    // settings file and needs that folder.
    if (privateFolder && !MakeFolders(QFileInfo(path).path(), kPrivateFolderMode, &error)) throw fail(error);
    TFileLock lock(path);
    if (!lock.Held()) throw fail(lock.Error());
    TIniText fresh;
    // The file is read again under the lock instead of being taken from the cache, so changes
    // another process made since the last read are kept.
    if (!ReadFile(path, fresh, error)) throw fail(error);
    if (change(fresh.lines)) {
      // QSaveFile keeps the mode of the file it replaces.
      if (!CreateFileWithMode(path, newFileMode, &error)) throw fail(error);
      QSaveFile out(path);
      if (!out.open(QIODevice::WriteOnly)) throw fail(out.errorString());
      const QByteArray bytes = ToBytes(fresh);
      if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        throw fail(out.errorString());
      }
      // commit moves the finished temporary file over the target; until then any failure leaves
      // the old file as it was.
      if (!out.commit()) throw fail(out.errorString());
    }
    // The cache takes the lines even when nothing changed, and the stamp is taken while the lock
    // is still held, so the next read does not parse the file again.
    text = std::move(fresh);
    stamp = StampOf(path);
    valid = true;
  }
};

struct TSettingsStore::TLayer {
  QString path;
  bool personal = false;  // the per-user file: private mode and folder
  std::unique_ptr<TCache> cache = std::make_unique<TCache>();

  const TCache& Current() const {
    const TStamp now = StampOf(path);
    // Every access stats the file; a new inode, a new size or new times make the layer read the
    // file again.
    if (!cache->valid || !(now == cache->stamp)) {
      QString error;
      if (!ReadFile(path, cache->text, error)) cache->text = {};  // unreadable: every read gives its default
      cache->stamp = now;
      cache->valid = true;
    }
    return *cache;
  }
  const QStringList& Lines() const { return Current().text.lines; }
  bool Holds(const QString& section, const QString& key) const { return FindKey(Lines(), section, key) >= 0; }
  void Modify(const std::function<bool(QStringList&)>& change) {
    cache->Modify(path, personal ? kPrivateFileMode : kSuiteFileMode, personal, change);
  }
  // Whether a write could replace the file now: the replacement is made
  // beside it, so its folder must take a new file (tried, not guessed).
  bool Writable() const {
    const QString folder = QFileInfo(path).path();
    // For the per-user layer this check may itself create the private folder.
    if (personal && !MakeFolders(folder, kPrivateFolderMode)) return false;
    if (QFileInfo::exists(path) && !QFileInfo(path).isWritable()) return false;
    // QTemporaryFile removes the probe file when the probe goes out of scope.
    QTemporaryFile probe(folder + QStringLiteral("/.settings-probe-XXXXXX"));
    return probe.open();
  }
};

bool IsSharedSettingsKey(const QString& section, const QString& key) {
  // Sections Database and Security, two Tyrg keys and some Settings keys are shared; UserMayHold
  // keeps them in the machine file unless the machine file allows per-user copies.
  if (SameName(section, QStringLiteral("Database")) || SameName(section, QStringLiteral("Security"))) return true;
  if (SameName(section, QStringLiteral("Tyrg")))
    return SameName(key, QStringLiteral("datadrive")) || SameName(key, QStringLiteral("pgmdrive"));
  if (SameName(section, QStringLiteral("Settings")))
    return key.startsWith(QStringLiteral("Email"), Qt::CaseInsensitive) || SameName(key, QStringLiteral("FallbackDataDir")) ||
           SameName(key, QStringLiteral("FallbackProgDir")) || SameName(key, QStringLiteral("FallbackCompany"));
  return false;
}

// This store has only a machine layer, so every read and write goes to path.
TSettingsStore::TSettingsStore(QString path) : machine_(std::make_unique<TLayer>()) { machine_->path = std::move(path); }

TSettingsStore::TSettingsStore(QString machinePath, QString userPath) : machine_(std::make_unique<TLayer>()) {
  Repoint(machinePath, userPath);
}

TSettingsStore::~TSettingsStore() = default;

QString TSettingsStore::MachinePath() {
  const QString fromEnv = qEnvironmentVariable("HOLLENBY_SETTINGS");
  return fromEnv.isEmpty() ? kDefaultMachinePath : fromEnv;
}

QString TSettingsStore::UserPath() {
  const QString fromEnv = qEnvironmentVariable("HOLLENBY_USER_SETTINGS");
  if (!fromEnv.isEmpty()) return fromEnv;
  // When only the machine path variable is set, the user path equals the machine path, and Repoint
  // then keeps no user layer.
  if (!qEnvironmentVariable("HOLLENBY_SETTINGS").isEmpty()) return MachinePath();
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  // An unset or relative XDG_CONFIG_HOME falls back to .config in the home folder.
  if (config.isEmpty() || QDir::isRelativePath(config)) config = QDir::homePath() + QStringLiteral("/.config");
  return config + QStringLiteral("/hollenby/settings.ini");
}

TSettingsStore& TSettingsStore::Machine() {
  // The store is built once and repointed on every call, so changed environment variables take
  // effect at the next Machine() call, and a path that has not changed keeps its cache.
  static TSettingsStore store(MachinePath(), UserPath());
  store.Repoint(MachinePath(), UserPath());
  return store;
}

void TSettingsStore::Repoint(const QString& machinePath, const QString& userPath) {
  if (machinePath != machine_->path) {
    // A new machine path also resets the cache, so the next read loads the new file.
    machine_->path = machinePath;
    *machine_->cache = TCache{};
  }
  // Identical paths mean one file, so the user layer is dropped and every key falls to the machine
  // layer.
  if (userPath == machinePath) {
    user_.reset();
    return;
  }
  // An unchanged user path keeps the existing layer and its cache; a new path starts with an empty
  // cache.
  if (user_ && user_->path == userPath) return;
  user_ = std::make_unique<TLayer>();
  user_->path = userPath;
  user_->personal = true;
}

const QString& TSettingsStore::Path() const { return machine_->path; }

bool TSettingsStore::UserMayHold(const QString& section, const QString& key) const {
  // Keys that are not shared may always be per-user and Security keys never are; any other shared
  // key may be per-user only when the machine file's PerUserSharedKeys value, trimmed, is "Y" or
  // "y".
  if (!user_) return false;
  if (!IsSharedSettingsKey(section, key)) return true;
  if (SameName(section, QStringLiteral("Security"))) return false;
  // Only the machine file is consulted, so a user file cannot grant itself shared keys.
  const qsizetype at = FindKey(machine_->Lines(), QStringLiteral("Security"), QStringLiteral("PerUserSharedKeys"));
  if (at < 0) return false;
  const QString& line = machine_->Lines().at(at);
  return line.mid(Classify(line).valueStart).trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
}

const TSettingsStore::TLayer& TSettingsStore::ReadLayer(const QString& section, const QString& key) const {
  // A key the user may hold is read from the user file only when that file has it; otherwise the
  // machine value shows through.
  if (UserMayHold(section, key) && user_->Holds(section, key)) return *user_;
  return *machine_;
}

TSettingsStore::TLayer& TSettingsStore::WriteLayer(const QString& section, const QString& key) const {
  // Writes go by permission alone: a key the user may hold is always written to the user file,
  // even when only the machine file has it.
  return UserMayHold(section, key) ? *user_ : *machine_;
}

const QString& TSettingsStore::WritePath(const QString& section, const QString& key) const {
  return WriteLayer(section, key).path;
}

bool TSettingsStore::CanWrite(const QString& section, const QString& key) const {
  return WriteLayer(section, key).Writable();
}

QString TSettingsStore::ResolveFolder(const QString& section, const QString& key, const QString& folder) const {
  // An empty or absolute folder is returned as given; a relative one is resolved against the
  // folder of the file the key is read from, so "data" read from /x/settings.ini gives /x/data.
  if (folder.isEmpty() || !QDir::isRelativePath(folder)) return folder;
  const QString base = QFileInfo(QFileInfo(ReadLayer(section, key).path).absoluteFilePath()).path();
  return QDir::cleanPath(QDir(base).absoluteFilePath(folder));
}

QString TSettingsStore::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
  const QStringList& lines = ReadLayer(section, key).Lines();
  const qsizetype i = FindKey(lines, section, key);
  if (i < 0) return defaultValue;
  // The raw text after '=' is returned with its spaces; ReadInteger and ReadBool trim it.
  return lines.at(i).mid(Classify(lines.at(i)).valueStart);
}

int TSettingsStore::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
  bool ok = false;
  // The default applies when the key is missing or its text is not a base-10 int: "12 " reads 12,
  // and "0x10" gives the default.
  const int value = ReadString(section, key).trimmed().toInt(&ok, 10);
  return ok ? value : defaultValue;
}

bool TSettingsStore::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
  bool ok = false;
  // Any integer other than zero is true; "yes" or "true" give the default.
  const qlonglong value = ReadString(section, key).trimmed().toLongLong(&ok, 10);
  return ok ? value != 0 : defaultValue;
}

bool TSettingsStore::SectionExists(const QString& section) const {
  return FindSection(machine_->Lines(), section) >= 0 || (user_ && FindSection(user_->Lines(), section) >= 0);
}

QStringList TSettingsStore::ReadSection(const QString& section) const {
  QStringList keys;
  // Machine keys come first in file order, then the user keys the user may hold; a name already
  // listed, in any case, is skipped, so each key appears once.
  auto collect = [&](const TLayer& layer, bool user) {
    ForEachKey(layer.Lines(), section, [&](qsizetype, const TLine& line) {
      if ((!user || UserMayHold(section, line.name)) && !keys.contains(line.name, Qt::CaseInsensitive))
        keys.append(line.name);
      return true;
    });
  };
  collect(*machine_, false);
  if (user_) collect(*user_, true);
  return keys;
}

namespace {

// Sets key = value in the lines; returns whether they changed.
bool SetValue(QStringList& lines, const QString& section, const QString& key, const QString& value) {
  // Only the first occurrence is changed, and its text up to '=' is kept, so "Key = old" with
  // value "new" becomes "Key =new".
  const qsizetype at = FindKey(lines, section, key);
  if (at >= 0) {
    const QString updated = lines.at(at).left(Classify(lines.at(at)).valueStart) + value;
    // An identical line returns false, so Modify does not rewrite the file.
    if (updated == lines.at(at)) return false;
    lines[at] = updated;
    return true;
  }
  const QString newLine = key + QLatin1Char('=') + value;
  const qsizetype header = FindSection(lines, section);
  if (header < 0) {
    AppendSection(lines, section);
    lines.append(newLine);
    return true;
  }
  // After the last key of the section's first block, else after its header.
  qsizetype insertAt = header + 1;
  // The scan stops at the next header, so a new key goes after the last key of the section's first
  // block, before any comments or blank lines that follow that key.
  for (qsizetype i = header + 1; i < lines.size(); ++i) {
    const TLine line = Classify(lines.at(i));
    if (line.kind == TLine::Section) break;
    if (line.kind == TLine::Key) insertAt = i + 1;
  }
  lines.insert(insertAt, newLine);
  return true;
}

void CheckValue(const QString& section, const QString& key, const QString& value) {
  CheckSectionName(section);
  CheckKeyName(key);
  if (HasLineBreak(value))
    throw Exception(
        QStringLiteral("The settings value %1 of section [%2] may not contain a line break.").arg(key, section));
}

}  // namespace

void TSettingsStore::WriteString(const QString& section, const QString& key, const QString& value) {
  WriteStrings(section, {{key, value}});
}

void TSettingsStore::WriteStrings(const QString& section, const QList<QPair<QString, QString>>& values) {
  if (values.isEmpty()) return;
  // Every pair is checked before any file is touched, so one bad name or value writes nothing.
  for (const auto& [key, value] : values) CheckValue(section, key, value);
  // One Modify writes one file, so all keys must map to the same layer; a mix raises an Exception
  // before anything is written.
  TLayer& layer = WriteLayer(section, values.first().first);
  for (const auto& kv : values)
    if (&WriteLayer(section, kv.first) != &layer)
      throw Exception(QStringLiteral("The settings %1 and %2 of section [%3] are kept in different files.")
                          .arg(values.first().first, kv.first, section));
  layer.Modify([&](QStringList& lines) {
    bool changed = false;
    // SetValue is called before the ||, so every pair is applied even after an earlier one changed
    // the lines.
    for (const auto& [key, value] : values) changed = SetValue(lines, section, key, value) || changed;
    return changed;
  });
}

void TSettingsStore::EnsureSection(const QString& section) {
  // Both layers are checked, so a section that exists only in the user file counts as existing.
  if (SectionExists(section)) return;
  try {
    CheckSectionName(section);
    WriteLayer(section, QString()).Modify([&](QStringList& lines) {
      // The header is added only if the fresh lines read under the lock still lack it.
      if (FindSection(lines, section) >= 0) return false;
      AppendSection(lines, section);
      return true;
    });
  } catch (const Exception&) {
    // A file that cannot be written (or a name it cannot hold) leaves the
    // section missing; reads give their defaults.
  }
}

void TSettingsStore::DeleteKey(const QString& section, const QString& key) {
  TLayer& layer = WriteLayer(section, key);
  // The cached lines are checked first, so a missing key causes no locked write and no file
  // creation.
  if (FindKey(layer.Lines(), section, key) < 0) return;
  layer.Modify([&](QStringList& lines) {
    bool removed = false;
    // Every copy of the key in the section is removed, duplicates and other blocks included.
    for (qsizetype at = FindKey(lines, section, key); at >= 0; at = FindKey(lines, section, key)) {
      lines.removeAt(at);
      removed = true;
    }
    return removed;
  });
}
