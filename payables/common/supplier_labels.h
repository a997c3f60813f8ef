#pragma once
// The supplier labels' configuration of the label engine (ledger/labels.h):
// the supplier file's fields and the layout table `aplabs` at the data
// root, one for every company.

#include "ledger/labels.h"

const TLabelProfile& SupplierLabelProfile();
TTableDef AplabsTableDef();
