/*
 * Names the order layout tables and builds their page definition, which adds ten text fields to
 * the shared layout page fields. It writes a layout in two steps: the page and rows go through the
 * shared WriteLayout, and the texts then go into the page table's first row.
 */
#include "purchasing/common/order_layout.h"

#include <QDir>

#include "runtime/db/database.h"
#include "runtime/db/table.h"

namespace {

constexpr int kTexts = 10;

// With the prefix Cffrm, n = 3 gives Cffrm1_text3.
QString TextField(const TLayoutTables& tables, int n) { return tables.Prefix + QStringLiteral("1_text%1").arg(n); }

}  // namespace

TLayoutTables OrderLayoutTables() { return LayoutTablesNamed(QStringLiteral("Cf1frm"), QStringLiteral("Cffrm")); }
TLayoutTables OrderMailLayoutTables() { return LayoutTablesNamed(QStringLiteral("ECf1frm"), QStringLiteral("Cffrm")); }

TTableDef OrderLayoutPageTableDef(const TLayoutTables& tables) {
  TTableDef def = LayoutPageTableDef(tables);
  for (int i = 1; i <= kTexts; ++i) def.Fields << TFieldDef{TextField(tables, i), TFieldType::Text, 20};
  return def;
}

QString OrderLogoListFile(const QString& companyFolder) {
  return QDir(companyFolder).filePath(QStringLiteral("cffrmI.dat"));
}

void WriteOrderLayout(Database& company, const TLayoutTables& tables, const TLayoutPage& page,
                      const QStringList& texts, const std::vector<TLayoutRow>& rows) {
  // When the page table is absent, it is created with the ten text fields, so the texts set below
  // have their columns.
  if (!company.TableExists(tables.Page)) company.CreateTable(OrderLayoutPageTableDef(tables));
  WriteLayout(company, tables, page, rows);
  Table pageRow(company, tables.Page);
  pageRow.Open();
  pageRow.First();
  pageRow.Edit();
  // Only the first ten texts are written; a shorter list leaves the remaining text fields as they
  // were.
  for (int i = 0; i < texts.size() && i < kTexts; ++i) pageRow.FieldByName(TextField(tables, i + 1)).SetAsString(texts[i]);
  pageRow.Post();
}
