#pragma once
// What the payment engine's tests of both ledgers type and read back: a
// payment typed against an open document, the values of a distribution
// line, the lines as text, and the rows and money sums of a query.

#include <QString>
#include <QStringList>

#include "ledger/payment_work.h"
#include "runtime/db/database.h"

// The open document of `invoice` takes the payment `amount` (a test
// failure when there is none).
void PayDocument(TPaymentWork& work, const char* invoice, const char* amount);
// Line k (from 1) of the distribution takes these amounts, and `account`
// unless it is -1.
void SetLine(TPaymentWork& work, int k, const char* debit, const char* credit, int account = -1);
// The distribution as "account:debit:credit", in its order.
QStringList DistributionLines(Table& lines);
// The rows of a query, one text per row, its columns joined by "|".
QStringList QueryRows(Database& db, const QString& sql);
// The money value `v` of the first row of `sql` (0 when it is null).
Currency QueryMoney(Database& db, const QString& sql);
