#include "runtime/link/linku.h"

TLinkSection LinkSection;
TLinkRec LinkRec;

void FinalizeLinkSection() {
  LinkSection = TLinkSection{};
  LinkRec = TLinkRec{};
}

QString ShortLangCode(const QString& code) { return code.left(2); }
