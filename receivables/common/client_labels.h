#pragma once
// The client labels' configuration of the label engine (ledger/labels.h):
// the client file's fields, the representative range and order, and the
// layout table `arlabs` of each company.

#include "ledger/labels.h"

const TLabelProfile& ClientLabelProfile();
TTableDef ArlabsTableDef();
