// A module that reads a folder's table through texts of its own constant
// data: the table's name (in lower case, as its key is stored), a query's
// text and parameter, a field's name, a date picture and a number mask. It
// writes what it read to <folder>/<its library>.out, and the address ranges
// of its library file to <folder>/<its library>.maps, so that the caller can
// fence them off once the library is unloaded. Built twice under two names.

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <dlfcn.h>

#include "runtime/db/database.h"
#include "runtime/db/db_settings.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/link/plugin_entry.h"
#include "runtime/report/report_format.h"
#include "runtime/settings/regional.h"

namespace {

// This library's file, as the loader opened it.
QString OwnFile() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&OwnFile), &info) == 0 || !info.dli_fname) return {};
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
}

void Write(const QString& path, const QString& text) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Text)) QTextStream(&f) << text;
}

}  // namespace

HOLLENBY_PLUGIN_ENTRY(link) {
  const QDir folder(link->Parameter);
  const QString file = OwnFile();
  QString maps;
  QFile self(QStringLiteral("/proc/self/maps"));
  if (self.open(QIODevice::ReadOnly | QIODevice::Text))
    for (const QString& line : QString::fromUtf8(self.readAll()).split(QLatin1Char('\n')))
      if (!file.isEmpty() && line.endsWith(QLatin1Char(' ') + file)) maps += line.section(QLatin1Char(' '), 0, 0) + QLatin1Char('\n');
  Write(folder.filePath(QFileInfo(file).fileName() + QStringLiteral(".maps")), maps);

  QString out;
  {
    Database db(DbConfigFromSettings(), folder.path());
    Table t(db, QStringLiteral("unloadt"));
    t.Open();
    for (t.First(); !t.Eof(); t.Next())
      out += t.FieldByName(QStringLiteral("code")).AsString() + QLatin1Char(' ');
    Query q(db, QStringLiteral("SELECT code FROM unloadt WHERE code > :after ORDER BY code"));
    q.SetParam(QStringLiteral(":after"), QStringLiteral("A"));
    q.Open();
    for (; !q.Eof(); q.Next()) out += q.AsString(QStringLiteral("code")) + QLatin1Char(' ');
  }
  out += DateText(QDate(2026, 12, 16), QStringLiteral("dd/mm/yyyy")) + QLatin1Char(' ');
  out += FormatFloatMask(QStringLiteral("#,##0.00"), 1234.5);
  Write(folder.filePath(QFileInfo(file).fileName() + QStringLiteral(".out")), out);
  return 1;
}
