// A ledger engine source that reaches across to the ledger's windows: it
// must not compile.
#include "ledger/maint.h"
#include "ledger/maint_form.h"
