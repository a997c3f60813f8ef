#include "ledger/labels.h"

bool TerritoryPattern(const QString& pattern, const QString& territory) {
  if (pattern.isEmpty()) return true;
  for (qsizetype p = 0; p < 3; ++p) {
    // Past the pattern's end, the pattern says "the end": the territory
    // must end here too (and so at every later position).
    if (p >= pattern.size()) return territory.size() <= p;
    const QChar c = pattern.at(p);
    if (c == QLatin1Char(' ') || c == QLatin1Char('?')) continue;
    if (p >= territory.size() || territory.at(p) != c) return false;
  }
  return true;
}

void AppendTerritoryConditions(const QString& pattern, const QString& field, QStringList& conditions,
                               QVariantList& params) {
  if (pattern.isEmpty()) return;
  for (qsizetype p = 0; p < 3; ++p) {
    if (p >= pattern.size()) {
      conditions << QStringLiteral("length(%1) <= %2").arg(field).arg(p);
      return;
    }
    const QChar c = pattern.at(p);
    if (c == QLatin1Char(' ') || c == QLatin1Char('?')) continue;
    conditions << QStringLiteral("substr(%1, %2, 1) = ?").arg(field).arg(p + 1);
    params << QString(c);
  }
}
