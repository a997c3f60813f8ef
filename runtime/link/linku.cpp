/*
 * Holds the module's session record and companion record, resets both, and turns stored folders
 * into '/' form.
 */
#include "runtime/link/linku.h"

#include <QRegularExpression>

TLinkSection LinkSection;
TLinkRec LinkRec;

void FinalizeLinkSection() {
  LinkSection = TLinkSection{};
  LinkRec = TLinkRec{};
}

// "fra" gives "fr"; a shorter code is returned unchanged.
QString ShortLangCode(const QString& code) { return code.left(2); }

QString DataRootFolder(const TLinkSection& link) { return QString(link.DataDir).replace(QLatin1Char('\\'), QLatin1Char('/')); }

QString CompanyFolder(const TLinkSection& link) {
  return QString(link.DataDir + link.CompanyCode).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString NativeFolder(const QString& folder) {
  QString out = folder;
  out.replace(QLatin1Char('\\'), QLatin1Char('/'));
  static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
  if (drive.match(out).hasMatch()) {
    // "e:data" gives "/data": a '/' is added after the drive is dropped.
    out.remove(0, 2);
    if (!out.startsWith(QLatin1Char('/'))) out.prepend(QLatin1Char('/'));
  }
  return out;
}
