#pragma once
// The machine-wide settings store: an INI-style UTF-8 file of "[Section]"
// lines and "Key=Value" lines.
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
#include <QStringList>
#include <memory>

class TSettingsStore {
 public:
  explicit TSettingsStore(QString path);
  ~TSettingsStore();
  TSettingsStore(const TSettingsStore&) = delete;
  TSettingsStore& operator=(const TSettingsStore&) = delete;

  // The process-wide store. Its file is named by the environment variable
  // HOLLENBY_SETTINGS, else it is /etc/hollenby/settings.ini; the variable
  // is looked at on every call, and the same object follows it.
  static TSettingsStore& Machine();
  static QString MachinePath();

  const QString& Path() const { return path_; }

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
  // Adds an empty section when it is missing. When the file cannot be
  // written it does nothing: reading never fails because of it.
  void EnsureSection(const QString& section);
  // Removes the key from the section (nothing when it is not there).
  void DeleteKey(const QString& section, const QString& key);

 private:
  struct TCache;
  void Repoint(const QString& path);
  const TCache& Current() const;

  QString path_;
  std::unique_ptr<TCache> cache_;
};
