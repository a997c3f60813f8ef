#include "runtime/link/linku.h"

TLinkSection LinkSection;
TLinkRec LinkRec;

void FinalizeLinkSection() {
  LinkSection = TLinkSection{};
  LinkRec = TLinkRec{};
}

QString ShortLangCode(const QString& code) { return code.left(2); }

QString DataRootFolder(const TLinkSection& link) { return QString(link.DataDir).replace(QLatin1Char('\\'), QLatin1Char('/')); }

QString CompanyFolder(const TLinkSection& link) {
  return QString(link.DataDir + link.CompanyCode).replace(QLatin1Char('\\'), QLatin1Char('/'));
}
