#include "runtime/settings/settings_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <functional>

#include "runtime/settings/exception.h"

namespace {

const QString kDefaultMachinePath = QStringLiteral("/etc/hollenby/settings.ini");

bool SameName(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

// What identifies one version of the file: an atomic replace gives a new
// inode, an edit in place a new size or modification time.
struct TStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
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
  if (all.startsWith(QChar(0xFEFF))) all.remove(0, 1);
  const qsizetype firstBreak = all.indexOf(QLatin1Char('\n'));
  if (firstBreak > 0 && all.at(firstBreak - 1) == QLatin1Char('\r')) text.eol = QStringLiteral("\r\n");
  text.lines = all.split(QLatin1Char('\n'));
  if (!text.lines.isEmpty() && text.lines.last().isEmpty()) text.lines.removeLast();
  for (QString& line : text.lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  return text;
}

QByteArray ToBytes(const TIniText& text) {
  QString all;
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
  if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'))) return result;
  if (trimmed.startsWith(QLatin1Char('['))) {
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close > 0) {
      result.kind = TLine::Section;
      result.name = trimmed.mid(1, close - 1).trimmed();
    }
    return result;
  }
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
    if (line.kind == TLine::Section)
      inSection = SameName(line.name, section);
    else if (line.kind == TLine::Key && inSection && !visit(i, line))
      return;
  }
}

qsizetype FindKey(const QStringList& lines, const QString& section, const QString& key) {
  qsizetype found = -1;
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
  if (section.isEmpty() || section != section.trimmed() || section.contains(QLatin1Char(']')) || HasLineBreak(section))
    throw Exception(QStringLiteral("'%1' is not a valid settings section name.").arg(section));
}

void CheckKeyName(const QString& key) {
  if (key.isEmpty() || key != key.trimmed() || key.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char('[')) ||
      key.startsWith(QLatin1Char(';')) || key.startsWith(QLatin1Char('#')) || HasLineBreak(key))
    throw Exception(QStringLiteral("'%1' is not a valid settings key name.").arg(key));
}

void AppendSection(QStringList& lines, const QString& section) {
  if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines.append(QString());
  lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
}

// An exclusive flock on "<file>.lock", held for the life of the object.
class TFileLock {
 public:
  explicit TFileLock(const QString& settingsPath) {
    const QByteArray name = QFile::encodeName(settingsPath + QStringLiteral(".lock"));
    // flock needs no write access, so a lock file made by another user serves.
    fd_ = ::open(name.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      error_ = QString::fromLocal8Bit(std::strerror(errno));
      return;
    }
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
  // whether it changed the lines. Raises an Exception when the file cannot
  // be read or written, leaving the file as it was.
  void Modify(const QString& path, const std::function<bool(QStringList&)>& change) {
    auto fail = [&path](const QString& why) {
      return Exception(QStringLiteral("Cannot write the settings file %1: %2").arg(path, why));
    };
    TFileLock lock(path);
    if (!lock.Held()) throw fail(lock.Error());
    TIniText fresh;
    QString error;
    if (!ReadFile(path, fresh, error)) throw fail(error);
    if (change(fresh.lines)) {
      QSaveFile out(path);
      if (!out.open(QIODevice::WriteOnly)) throw fail(out.errorString());
      const QByteArray bytes = ToBytes(fresh);
      if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        throw fail(out.errorString());
      }
      if (!out.commit()) throw fail(out.errorString());
    }
    text = std::move(fresh);
    stamp = StampOf(path);
    valid = true;
  }
};

TSettingsStore::TSettingsStore(QString path) : path_(std::move(path)), cache_(std::make_unique<TCache>()) {}

TSettingsStore::~TSettingsStore() = default;

QString TSettingsStore::MachinePath() {
  const QString fromEnv = qEnvironmentVariable("HOLLENBY_SETTINGS");
  return fromEnv.isEmpty() ? kDefaultMachinePath : fromEnv;
}

TSettingsStore& TSettingsStore::Machine() {
  static TSettingsStore store(MachinePath());
  store.Repoint(MachinePath());
  return store;
}

void TSettingsStore::Repoint(const QString& path) {
  if (path == path_) return;
  path_ = path;
  *cache_ = TCache{};
}

const TSettingsStore::TCache& TSettingsStore::Current() const {
  const TStamp now = StampOf(path_);
  if (!cache_->valid || !(now == cache_->stamp)) {
    QString error;
    if (!ReadFile(path_, cache_->text, error)) cache_->text = {};  // unreadable: every read gives its default
    cache_->stamp = now;
    cache_->valid = true;
  }
  return *cache_;
}

QString TSettingsStore::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
  const QStringList& lines = Current().text.lines;
  const qsizetype i = FindKey(lines, section, key);
  if (i < 0) return defaultValue;
  return lines.at(i).mid(Classify(lines.at(i)).valueStart);
}

int TSettingsStore::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
  bool ok = false;
  const int value = ReadString(section, key).trimmed().toInt(&ok, 10);
  return ok ? value : defaultValue;
}

bool TSettingsStore::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
  bool ok = false;
  const qlonglong value = ReadString(section, key).trimmed().toLongLong(&ok, 10);
  return ok ? value != 0 : defaultValue;
}

bool TSettingsStore::SectionExists(const QString& section) const {
  return FindSection(Current().text.lines, section) >= 0;
}

QStringList TSettingsStore::ReadSection(const QString& section) const {
  QStringList keys;
  ForEachKey(Current().text.lines, section, [&keys](qsizetype, const TLine& line) {
    if (!keys.contains(line.name, Qt::CaseInsensitive)) keys.append(line.name);
    return true;
  });
  return keys;
}

void TSettingsStore::WriteString(const QString& section, const QString& key, const QString& value) {
  CheckSectionName(section);
  CheckKeyName(key);
  if (HasLineBreak(value))
    throw Exception(
        QStringLiteral("The settings value %1 of section [%2] may not contain a line break.").arg(key, section));
  cache_->Modify(path_, [&](QStringList& lines) {
    const qsizetype at = FindKey(lines, section, key);
    if (at >= 0) {
      const QString updated = lines.at(at).left(Classify(lines.at(at)).valueStart) + value;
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
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
      const TLine line = Classify(lines.at(i));
      if (line.kind == TLine::Section) break;
      if (line.kind == TLine::Key) insertAt = i + 1;
    }
    lines.insert(insertAt, newLine);
    return true;
  });
}

void TSettingsStore::EnsureSection(const QString& section) {
  if (SectionExists(section)) return;
  try {
    CheckSectionName(section);
    cache_->Modify(path_, [&](QStringList& lines) {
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
  if (FindKey(Current().text.lines, section, key) < 0) return;
  cache_->Modify(path_, [&](QStringList& lines) {
    bool removed = false;
    for (qsizetype at = FindKey(lines, section, key); at >= 0; at = FindKey(lines, section, key)) {
      lines.removeAt(at);
      removed = true;
    }
    return removed;
  });
}
