/*
 * Sets the process umask and creates folders and files with an exact mode, using POSIX calls so
 * that the umask cannot change the mode asked for. Errors come back as text built from errno.
 */
#include "runtime/settings/file_modes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstring>

namespace {

QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

void ApplySuiteUmask() { ::umask(kSuiteUmask); }

bool MakeFolders(const QString& path, mode_t mode, QString* error) {
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  QStringList missing;
  // Walks up from the target to the first level that exists, collecting each missing level so that
  // they are made top-down; the break stops at the root, whose parent is itself.
  for (QString at = clean; !QFileInfo::exists(at); at = QFileInfo(at).path()) {
    missing.prepend(at);
    if (at == QFileInfo(at).path()) break;
  }
  for (const QString& folder : missing) {
    const QByteArray name = QFile::encodeName(folder);
    // EEXIST is accepted because another process may create the folder between the existence check
    // and the mkdir.
    if (::mkdir(name.constData(), mode) != 0 && errno != EEXIST) {
      if (error) *error = QStringLiteral("%1: %2").arg(folder, ErrnoText());
      return false;
    }
    // mkdir applies the umask: set the mode exactly, keeping the set-group
    // bit that a folder of the suite's group passes on to its new folders.
    struct stat st {};
    const mode_t inherited = ::stat(name.constData(), &st) == 0 ? (st.st_mode & S_ISGID) : 0;
    if (::chmod(name.constData(), mode | inherited) != 0) {
      if (error) *error = QStringLiteral("%1: %2").arg(folder, ErrnoText());
      return false;
    }
  }
  if (!QFileInfo(clean).isDir()) {
    if (error) *error = QStringLiteral("%1: not a folder").arg(clean);
    return false;
  }
  return true;
}

bool CreateFileWithMode(const QString& path, mode_t mode, QString* error) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    // O_EXCL makes an existing file fail with EEXIST, which counts as success and leaves that
    // file's mode untouched.
    if (errno == EEXIST) return true;
    if (error) *error = QStringLiteral("%1: %2").arg(path, ErrnoText());
    return false;
  }
  const bool ok = ::fchmod(fd, mode) == 0;
  if (!ok && error) *error = QStringLiteral("%1: %2").arg(path, ErrnoText());
  ::close(fd);
  return ok;
}
