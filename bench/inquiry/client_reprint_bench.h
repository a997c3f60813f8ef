#pragma once
// The client's reprints on a generated company (its folder `folder`), on
// one backend: 10,000 invoices of five lines, half of them archived, with
// their statement rows, sales entries and receipts (written outside the
// timing); 1,000 dispatches over statement rows against the same lookups
// as plain key queries; one reprint to its first page; an invoice of 1,000
// lines laid out to PDF, its time and peak memory against one of 100.

#include <QString>

#include "runtime/db/db_config.h"

void RunClientReprintBench(const TDbConfig& config, const QString& folder, const char* backend, int repeat);
