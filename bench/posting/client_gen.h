#pragma once
// The receivables part of the generated company: `clients` clients
// "C000000" .. (home currency, due days 30, representative "R01") and
// `carRows` receivables rows spread evenly over them: each invoice is a sale
// (type "1") with, for two invoices in three, a payment (type "2"): the
// whole amount (the invoice sums to 0) or half of it. Each client's balance
// is the sum of its rows. Written with prepared SQL in batches, on the
// books that GenerateCompany made (the receivables accounts added).

#include <QString>

#include "runtime/db/database.h"

struct TGeneratedClients {
  int Clients = 10000;
  int CarRows = 1000000;
};

QString GeneratedClientCode(int n);

void GenerateClients(Database& db, const TGeneratedClients& size);
