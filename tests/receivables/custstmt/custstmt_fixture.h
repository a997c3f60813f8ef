#pragma once
// Account statements' fixtures: clients with their `car` rows around a
// print date, and statement layouts written into a company folder.

#include <QDate>
#include <QString>
#include <initializer_list>

#include "receivables/custstmt/custstmt_dm.h"
#include "runtime/db/database.h"

inline const QDate kPrintDate(2024, 6, 30);
inline QDate Ago(int days) { return kPrintDate.addDays(-days); }

struct TStmtClient {
  const char* code;
  int currency;
  const char* balance;  // Cli_current_bal
  const char* territory = "";
};

struct TStmtRow {
  const char* client;
  const char* invoice;
  const char* ref;
  const char* type;
  QDate date;
  QDate due;
  const char* amount;
};

void AddStmtClients(Database& db, std::initializer_list<TStmtClient> clients);
void AddStmtRows(Database& db, std::initializer_list<TStmtRow> rows);

// A client's address (`Cli_email`), whether it takes e-mailed statements
// (`Cli_email_statement`), and its contact "Contact of " + code.
struct TStmtMail {
  const char* code;
  const char* email;
  bool statements;
};
void SetStmtMail(Database& db, std::initializer_list<TStmtMail> clients);

// One item row of a layout: field text, band letter, top and left (inches),
// width (1/96 inch, 0: automatic).
struct TStmtItem {
  const char* field;
  const char* band;
  double line, pos;
  int width = 0;
};

// Writes a layout into `tables` (created when missing): the page row
// (inches) and the items, each with a font row of 10 points.
void WriteStatementLayout(Database& db, const TLayoutTables& tables, const TLayoutPage& page,
                          std::initializer_list<TStmtItem> items);

// A small layout: the client code, its name, the page number within the
// client (Curr_8) and a title in the header; the date, invoice, amount
// (right-aligned, 96 wide) and balance of each row; the total, the buckets
// and a caption in the footer; codes 15 and 24, which name no field of
// their sources (`Cli_territory`, `Car_tax1`). Letter paper, header 1.5 in, detail 7 in,
// footer 1.5 in (`width` wide).
void WriteSmallStatementLayout(Database& db, const TLayoutTables& tables, double width = 8.5);
