#pragma once
// The purchase order layouts of a company folder: the paper layout
// (`Cf1frm`, `Cf1frm1`, `Cf1frm2`) and the e-mail one (`ECf1frm`...), read
// by the order document and written outside this system, and the logo's
// list file `cffrmI.dat`.

#include <QString>
#include <QStringList>
#include <vector>

#include "runtime/db/table_def.h"
#include "runtime/report/layout_document.h"

class Database;

TLayoutTables OrderLayoutTables();
TLayoutTables OrderMailLayoutTables();
// The page row of an order layout: the mechanism's page fields and the ten
// texts `Cffrm1_text1` .. `Cffrm1_text10` (text 20).
TTableDef OrderLayoutPageTableDef(const TLayoutTables& tables);
// The logo's list file of a company folder.
QString OrderLogoListFile(const QString& companyFolder);

// Writes an order layout (sample data, tests): the page with its texts,
// then the rows with their font rows.
void WriteOrderLayout(Database& company, const TLayoutTables& tables, const TLayoutPage& page,
                      const QStringList& texts, const std::vector<TLayoutRow>& rows);
