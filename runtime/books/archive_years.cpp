/*
 * Reads a company folder's year-list file into a list, newest line first, and creates the file
 * empty when it is missing.
 */
#include "runtime/books/archive_years.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

QStringList ReadArchiveYears(const QString& companyFolder, const QString& fileName) {
  QFile file(QDir(companyFolder).filePath(fileName));
  if (!file.exists()) {
    if (file.open(QIODevice::WriteOnly)) file.close();
    return {};
  }
  if (!file.open(QIODevice::ReadOnly)) return {};
  static const QRegularExpression year(QStringLiteral("^[0-9]{4}$"));
  QStringList years;
  while (!file.atEnd()) {
    QString line = QString::fromUtf8(file.readLine());
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // prepend puts the line read last first: lines A then B give B, A.
    if (year.match(line).hasMatch()) years.prepend(line);
  }
  return years;
}
