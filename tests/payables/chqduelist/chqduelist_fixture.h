#pragma once
// A payables company for the list of cheques to be issued: the books of
// CreatePayablesBooks with the bank accounts of AddBankAccounts (1000 slot 1,
// 1020 slot 3, 1030 slot 4), the discount account 4200 (`Ctrl_ap_disb_accnt2`,
// in the chart), the currency words "Dollars" and "Cents" of currency 0, and
// helpers to add suppliers and payables rows and to read the list back.

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <vector>

#include "payables/chqduelist/chqduelist_dm.h"
#include "runtime/db/database.h"

void CreateChequeListCompany(Database& db);

// A supplier (home currency unless given) paid from `bank`.
void AddChequeSupplier(Database& db, const QString& code, int bank, double pmtDiscount, int currency = 0);
// A `cap` row; `ref` keeps the rows of one invoice apart.
void AddCapRow(Database& db, const QString& supplier, const QString& invoice, const QString& ref, Currency amount,
               const QDate& due, const QDate& date = QDate(2024, 1, 10));

// The request of the tests: printing date 2024-03-01, due up to 2024-03-31,
// bank account 1000 (slot 1), English.
TChequeListRequest SampleRequest();

struct TListedLine {
  int Seq = 0;
  QString Supplier, Invoice;
  QDate Date, DueDate;
  Currency Amount, Discount, Payment;
};
struct TListedCheque {
  int Seq = 0;
  QString Supplier;
  QDate PrintingDate;
  Currency Amount;
  std::array<int, 10> Accounts{};
  std::array<Currency, 10> Dist{};
  QString Words;
  std::vector<TListedLine> Lines;
};
// The pending list, cheques in number order with their lines in order.
std::vector<TListedCheque> ReadChequeList(Database& db);
