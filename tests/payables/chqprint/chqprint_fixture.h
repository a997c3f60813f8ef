#pragma once
// A company for cheque printing: the books and bank accounts of the list of
// cheques to be issued (1000 slot 1 home currency, 1020 slot 3 currency 2),
// the cheque layout tables filled by WriteChequeLayout, pending cheques
// written directly by AddPendingCheque, and readers of what a run wrote.

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "payables/chqprint/chqprint_dm.h"
#include "payables/common/cheque_sheet.h"
#include "runtime/db/database.h"
#include "runtime/report/layout_document.h"

void CreateChequePrintCompany(Database& db);

// The cheque layout: WriteChequeLayout (payables/common/cheque_sheet.h).
inline void WriteChequeLayout(Database& db, const TLayoutPage& page, std::array<int, 3> flags, int headings,
                              int whichLine, const QList<TChequeLayoutItem>& items) {
  WriteChequeLayout(db, page, {flags[0], flags[1], flags[2], headings, whichLine}, items);
}

struct TPendingLine {
  const char* invoice;
  Currency amount, discount;
};
struct TPendingCheque {
  int seq;
  QString supplier;
  int bank = 1000;
  Currency amount;
  // Slots: (account, signed amount).
  std::vector<std::pair<int, Currency>> dist;
  std::vector<TPendingLine> lines;
  QString payee = QStringLiteral("Payee");
  QDate date = QDate(2024, 3, 1);
  QString words;  // empty: "Words of <seq>"
};
void AddPendingCheque(Database& db, const TPendingCheque& c);

Currency C(const char* text);
// The value of the first row of `sql` as money (0 when null), as an integer,
// as text.
Currency MoneyOf(Database& db, const QString& sql);
qint64 IntOf(Database& db, const QString& sql);
QString TextOf(Database& db, const QString& sql);
