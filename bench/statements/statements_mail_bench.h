#pragma once
// The statements' e-mail run on a generated company: the first clients made
// to take e-mailed statements, mailed to a listener that the bench starts.

#include <QString>

#include "receivables/custstmt/custstmt_dm.h"
#include "runtime/db/database.h"

// Writes the e-mail layout tables from the printed layout's rows, gives the
// first 500 clients an address and e-mailed statements, and times the run of
// those 500 (the first run, with its first connection, apart; then the best
// of `repeat`) against the same work done without the run: the same
// statements written by ExportReportDocument, then the same messages sent by
// TSmtpClient alone. Prints both times, their ratio and the peak memory of a
// run of 500 against one of 50.
void RunStatementMailBench(Database& db, const QString& companyFolder, const char* backend,
                           const TStatementOptions& options, int repeat);
