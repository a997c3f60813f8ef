#include "runtime/settings/edit_mask.h"

TEditMaskTarget::~TEditMaskTarget() = default;

namespace {

// Characters that mean something in a Qt input mask.
bool IsQtMaskMeta(QChar c) { return QStringLiteral("AaNnXx90Dd#HhBb><!;[]{}\\").contains(c); }

void AppendLiteral(QString& out, QChar c) {
  if (IsQtMaskMeta(c)) out += QLatin1Char('\\');
  out += c;
}

}  // namespace

QString QtInputMask(const QString& editMask) {
  // The mask field ends at the first ';' that is not escaped; the blank is
  // the first character of the third field.
  qsizetype end = 0;
  while (end < editMask.size() && editMask.at(end) != QLatin1Char(';'))
    end += editMask.at(end) == QLatin1Char('\\') ? 2 : 1;
  end = qMin(end, editMask.size());
  QChar blank = QLatin1Char(' ');
  const qsizetype blankField = editMask.indexOf(QLatin1Char(';'), end + 1);
  if (end < editMask.size() && blankField >= 0 && blankField + 1 < editMask.size()) blank = editMask.at(blankField + 1);

  // Mask characters with a direct equivalent, at the same position.
  static const QString kSuite = QStringLiteral("09#LlAaCc>");
  static const QString kQt = QStringLiteral("90#AaNnXx>");
  QString out;
  for (qsizetype i = 0; i < end; ++i) {
    const QChar c = editMask.at(i);
    if (const qsizetype k = kSuite.indexOf(c); k >= 0) {
      out += kQt.at(k);
    } else if (c == QLatin1Char('<')) {
      const bool caseOff = i + 1 < end && editMask.at(i + 1) == QLatin1Char('>');
      out += caseOff ? QLatin1Char('!') : QLatin1Char('<');
      if (caseOff) ++i;
    } else if (c == QLatin1Char('_')) {
      out += QLatin1Char(' ');
    } else if (c == QLatin1Char('\\')) {
      if (i + 1 < end) AppendLiteral(out, editMask.at(++i));
    } else if (c != QLatin1Char('!')) {
      AppendLiteral(out, c);
    }
  }
  if (out.isEmpty()) return {};
  return out + QLatin1Char(';') + blank;
}
