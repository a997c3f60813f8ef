#pragma once
// Who may read the books: the files and folders that the suite creates are
// readable and writable by their owner and the suite's group only, never by
// other accounts of the machine. Programs set the umask at start; the data
// layer and the settings give their files explicit modes as well, so that a
// permissive umask inherited from elsewhere opens nothing.

#include <QString>

#include <sys/types.h>

inline constexpr mode_t kSuiteUmask = 007;
inline constexpr mode_t kSuiteFileMode = 0660;
inline constexpr mode_t kSuiteFolderMode = 0770;
// A user's own files (the per-user settings) and their folder.
inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr mode_t kPrivateFolderMode = 0700;

// Sets the process's umask to kSuiteUmask (the desktop and the set-up
// program call it first).
void ApplySuiteUmask();

// Creates `path` and its missing parents with `mode` (exactly, whatever the
// umask); folders that exist are left as they are. Returns false, with
// `error` set, when a level cannot be created.
bool MakeFolders(const QString& path, mode_t mode, QString* error = nullptr);
inline bool MakeSuiteFolders(const QString& path, QString* error = nullptr) {
  return MakeFolders(path, kSuiteFolderMode, error);
}

// Creates `path` empty with `mode` (exactly) when it is missing; a file that
// exists keeps its mode. Returns false, with `error` set, when it cannot.
bool CreateFileWithMode(const QString& path, mode_t mode, QString* error = nullptr);
