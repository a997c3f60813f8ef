/*
 * Finds a font on the page by equality, appending unseen ones.
 */
#include "runtime/report/report_page.h"

int TReportPage::FontIndex(const QFont& font) {
  for (size_t i = 0; i < fonts.size(); ++i)
    if (fonts[i] == font) return static_cast<int>(i);
  fonts.push_back(font);
  return static_cast<int>(fonts.size()) - 1;
}
