#pragma once
// The quick-link test libraries append "key=value" lines to the file named
// by HBTEST_QUICKLINK_REPORT.

#include <QFile>
#include <QString>
#include <QTextStream>

inline void Report(const QString& key, const QString& value) {
  QFile f(qEnvironmentVariable("HBTEST_QUICKLINK_REPORT"));
  if (!f.open(QIODevice::Append | QIODevice::Text)) return;
  QTextStream(&f) << key << '=' << value << '\n';
}
