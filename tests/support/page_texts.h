#pragma once
// For report tests on the page model: the texts an item printed, page after
// page. Header only.

#include <QString>
#include <QStringList>
#include <vector>

#include "runtime/report/report_page.h"

inline QStringList PageTexts(const std::vector<TReportPage>& pages, const QString& item) {
  QStringList texts;
  for (const TReportPage& page : pages)
    for (const TPageText& t : page.texts)
      if (t.item == item) texts << t.text;
  return texts;
}
