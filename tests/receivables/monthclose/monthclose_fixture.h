#pragma once
// The receivables company of CreateReceivablesCompany with a month to
// close: the clients' and the representative's sales of the month set,
// the receivables period 11 of 12, history kept, and `car` rows for the
// purge cases (client codes name the case):
//   PAIR    invoice A (100.00, -100.00) and invoice B (50.00): A goes;
//   RESID   I1 and the last invoice I3 sum to 0.005, I2 to 10.00: I1 goes;
//   ZERO    I1 (10.00), last invoice I2 (30.00, -30.00): I2 goes;
//   LATER   I1 (40.00, -40.00, and 5.00 after the date), last invoice I2
//           (20.00, and -20.00 after the date): I1's first two rows go;
//   NEAR    I1 sums to -0.0099, I2 to 0.01, last invoice I3 50.00: I1 goes.
// The end of the month is 2024-03-31; rows "after" are dated 2024-04-05.

#include <QDate>
#include <QStringList>

#include "runtime/db/database.h"

inline const QDate kEndOfMonth(2024, 3, 31);

void CreateMonthCloseCompany(Database& db);
// Replaces every `car` row by the rows of the purge cases.
void LoadPurgeCases(Database& db);
// Adds a row to `car` (a sale when `amount` is positive, else a payment
// with reference "P" + n).
void AddCarRow(Database& db, const QString& client, const QString& invoice, const QDate& date, const char* amount);
// "CLIENT:INVOICE:count of 1/10000" of every row of `table`, in key order.
QStringList CarRows(Database& db, const QString& table = QStringLiteral("car"));
// The control record's receivables period and periods.
void SetPeriods(Database& db, int period, int periods);
