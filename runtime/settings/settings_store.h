#pragma once
// The settings store: INI-style UTF-8 files of "[Section]" lines and
// "Key=Value" lines, in two layers.
//
// - The machine file (read-only for users) holds what every user shares; a
//   per-user file overrides it key by key and takes every write. Shared keys
//   (where the books are, the database and the mail connection: see
//   IsSharedSettingsKey) are read from the machine file only and written
//   there, unless the machine file allows users their own values
//   ("PerUserSharedKeys=Y" of section "Security").
// - A store made on one file reads and writes that file alone.
//
// - Section and key names ignore case; the file keeps them as written.
// - A value is everything after the first '=' up to the end of its line,
//   kept as it stands (commas, backslashes, quotes, spaces); only the line
//   ending is removed.
// - Lines that begin with ';' or '#' are comments. Writes keep every other
//   line, comment and the order of the file.
// - A missing file reads as empty: every read returns its default.
// - Writes replace the file atomically and hold an flock on "<file>.lock"
//   around their read-modify-write, so that programs writing at once lose
//   nothing.
//
// QSettings is not used: it is case-sensitive on Linux and splits values at
// commas.

#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>
#include <memory>

class TSettingsStore {
 public:
  // One file for every read and write.
  explicit TSettingsStore(QString path);
  // The machine file and the per-user file over it.
  TSettingsStore(QString machinePath, QString userPath);
  ~TSettingsStore();
  TSettingsStore(const TSettingsStore&) = delete;
  TSettingsStore& operator=(const TSettingsStore&) = delete;

  // The process-wide store. The machine file is named by the environment
  // variable HOLLENBY_SETTINGS, else it is /etc/hollenby/settings.ini; the
  // per-user file by HOLLENBY_USER_SETTINGS, else it is the machine file
  // itself when HOLLENBY_SETTINGS is set (development: one file), else
  // $XDG_CONFIG_HOME/hollenby/settings.ini. The variables are looked at on
  // every call, and the same object follows them.
  static TSettingsStore& Machine();
  static QString MachinePath();
  static QString UserPath();

  // The machine file.
  const QString& Path() const;
  // The file that writes go to (the per-user file when there is one).
  const QString& WritePath(const QString& section, const QString& key) const;
  // Whether WriteString of this key could write its file now (the file, or
  // the folder that would hold it, is writable).
  bool CanWrite(const QString& section, const QString& key) const;
  // A folder read from this key, made absolute: a relative one is taken
  // from the folder of the file that holds the value (the machine file's
  // folder for a default), never from the current folder.
  QString ResolveFolder(const QString& section, const QString& key, const QString& folder) const;

  QString ReadString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
  // The value as a decimal integer (spaces around it allowed); a missing
  // value or one that is not an integer gives the default.
  int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
  // The value as an integer: 0 is false, any other integer true; a missing
  // value or one that is not an integer gives the default.
  bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

  bool SectionExists(const QString& section) const;
  // The keys of the section, as written, in file order.
  QStringList ReadSection(const QString& section) const;

  // Sets the value, adding the key (and the section) when missing. A section
  // or key name that the file could not hold, a value with a line break, or
  // a file that cannot be written raises an Exception and changes nothing.
  void WriteString(const QString& section, const QString& key, const QString& value);
  // Several values of one section in one write of their file: all or none.
  void WriteStrings(const QString& section, const QList<QPair<QString, QString>>& values);
  // Adds an empty section when it is missing. When the file cannot be
  // written it does nothing: reading never fails because of it.
  void EnsureSection(const QString& section);
  // Removes the key from the section (nothing when it is not there).
  void DeleteKey(const QString& section, const QString& key);

 private:
  struct TCache;
  struct TLayer;
  void Repoint(const QString& machinePath, const QString& userPath);
  // The layer that a read of the key uses (the user's when it holds the key
  // and may), and the layer that writes of it go to.
  const TLayer& ReadLayer(const QString& section, const QString& key) const;
  TLayer& WriteLayer(const QString& section, const QString& key) const;
  bool UserMayHold(const QString& section, const QString& key) const;

  std::unique_ptr<TLayer> machine_;
  std::unique_ptr<TLayer> user_;  // null: one file
};

// The keys that every user shares and that a per-user file may not change:
// section "Database", section "Security", "datadrive" and "pgmdrive" of
// section "Tyrg", and in section "Settings" the mail keys (beginning with
// "Email") and the module fallback folders.
bool IsSharedSettingsKey(const QString& section, const QString& key);
