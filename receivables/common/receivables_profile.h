#pragma once
// The receivables ledger for the entry engine: clients, `car`, `arori`, the
// sales journal and the receivables control accounts.

#include "ledger/entry.h"

const TLedgerProfile& ReceivablesProfile();
