#pragma once
// Test plug-ins take "<mode>:<file>" in Parameter and append what they see to
// the file, one "key=value" line each.

#include <QFile>
#include <QString>
#include <QTextStream>

#include "runtime/link/linku.h"

// Mode and file as the caller passed them; the module may change its copy.
inline QString g_reportParameter;

inline void TakeReportParameter(const TLinkSection* link) { g_reportParameter = link->Parameter; }

inline QString ReportMode() { return g_reportParameter.section(QLatin1Char(':'), 0, 0); }

inline void Report(const QString& key, const QString& value) {
  QFile f(g_reportParameter.section(QLatin1Char(':'), 1));
  if (!f.open(QIODevice::Append | QIODevice::Text)) return;
  QTextStream(&f) << key << '=' << value << '\n';
}
