#include "tests/support/test_support.h"

#include <QCoreApplication>

QString ProgramDir() { return QCoreApplication::applicationDirPath(); }

TLinkSection SampleLinkSection() {
  TLinkSection link;
  link.UserName = QStringLiteral("marie");
  link.UserDisplayName = QStringLiteral("Marie Éthier");
  link.CompanyCode = QStringLiteral("1");
  link.CompanyName = QStringLiteral("Distribution Nord");
  link.Language = 2;
  link.LangCode = QStringLiteral("fr");
  link.PrinterIndex = QStringLiteral("0");
  link.ProgDir = ProgramDir();
  link.DataDir = QStringLiteral("/tmp/hollenby-data");
  link.SessionNo = 7;
  link.UserDetail = 3;
  return link;
}
