#pragma once
// The payables ledger for the entry engine: suppliers, `cap`, `apori`, the
// purchases journal and the payables control accounts.

#include "ledger/entry.h"

const TLedgerProfile& PayablesProfile();
