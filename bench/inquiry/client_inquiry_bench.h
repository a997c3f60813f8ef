#pragma once
// The client inquiry on a generated company that holds clients (its folder
// `folder`), on one backend, against SQL doing the same work: the opening
// to the list's first rows, client changes against key reads of `cli`, the
// statement of a client with `rows` rows and the cylinders of a client with
// `rows` movements. Prints both times of each and their ratio.

#include <QElapsedTimer>
#include <QString>
#include <functional>

#include "ledger/inquiry.h"
#include "runtime/db/database.h"

// Shared with the supplier part (inquiry_bench.cpp):
// a timer's milliseconds;
double BenchMs(const QElapsedTimer& t);
// the best time of `repeat` runs of `run`;
double BenchBest(int repeat, const std::function<void()>& run);
// one step's line: both times and their ratio, the baseline so named;
void BenchReport(const char* backend, const char* step, double layer, double raw, const char* baseline);
// `rows` transactions of one party in the profile's transactions table:
// invoices of four rows (a sale or purchase, a debit note, a credit note,
// a payment), dated over two years.
void AddInquiryRows(Database& db, const TInquiryProfile& profile, const QString& party, int rows);

void RunClientInquiryBench(const TDbConfig& config, const QString& folder, const char* backend, int rows, int repeat);
