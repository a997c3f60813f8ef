/*
 * Finds the version that the build writes into a file. The file is mapped and searched for a
 * marker line, and the text after the marker, up to its newline, is kept only if it is four
 * dot-separated numbers. It is then cut to the requested count. The module forms read the file
 * that CurrentModuleFile names.
 */
#include "runtime/lang/version.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

#include "runtime/link/plugin_entry.h"

namespace {

// Built at run time so that this library's own file holds the marker only
// where its build put it.
QByteArray Marker() { return QByteArray("\nHOLLENBY-FILE") + QByteArray("-VERSION:"); }

}  // namespace

void GetFileVersion(const QString& fileName, int count, QString& text) {
  text.clear();
  // Zero, negative or over 4 all give 4.
  if (count <= 0 || count > 4) count = 4;
  QFile f(fileName);
  // An empty or unreadable file gives empty text.
  if (!f.open(QIODevice::ReadOnly) || f.size() == 0) return;
  const uchar* data = f.map(0, f.size());
  if (!data) return;
  const char* begin = reinterpret_cast<const char*>(data);
  const char* end = begin + f.size();
  const QByteArray marker = Marker();
  // Only the first marker in the file counts.
  const char* at = std::search(begin, end, std::boyer_moore_horspool_searcher(marker.begin(), marker.end()));
  if (at == end) return;
  const char* value = at + marker.size();
  // At most 64 bytes are read; without a newline in them, those bytes must still form the whole
  // version.
  const char* stop = std::find(value, std::min(end, value + 64), '\n');
  const QString version = QString::fromLatin1(value, stop - value);
  static const QRegularExpression fourNumbers(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"));
  if (!fourNumbers.match(version).hasMatch()) return;
  text = version.split(QLatin1Char('.')).mid(0, count).join(QLatin1Char('.'));
}

QString GetFileVersion(const QString& fileName, int count) {
  QString text;
  GetFileVersion(fileName, count, text);
  return text;
}

void GetModuleVersion(QString& text) { GetFileVersion(CurrentModuleFile(), 4, text); }

QString GetModuleVersion() {
  QString text;
  GetModuleVersion(text);
  return text;
}
