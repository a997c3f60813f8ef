#pragma once
// A small sample company for a new installation: a chart of accounts
// (bank, taxes, payables, receivables, sales, expenses), its control record
// (payables and receivables accounts, periods, one foreign currency), a few
// suppliers and two clients, one of each in that currency, a store and two
// products; and the books of the last four months, posted by the ledgers'
// engines: purchases and sales, some paid, and the purchase statistics of
// the goods received.

#include <QString>

#include "runtime/db/database.h"

// Whether the company folder holds data: a row in any company table but the
// control record (which every company has).
bool CompanyHasData(Database& company);

// Fills company `code` of the data folder with the sample, in the language
// `language` (1 English, 2 French). The company is added to comp.db when it
// is not there and is the next number; its folder and tables are created
// when missing. Refused, with `error` set and nothing written, when the
// company holds data, or when `code` is neither a company nor the next
// number. `today` gives the current period (its month) and dates the
// books. When the books fail to post, `error` says why and the company is
// left without data (it takes the sample again).
bool CreateSampleCompany(Database& dataRoot, const TDbConfig& config, const QString& dataDir, int code,
                         int language, const QDate& today, QString& error);
