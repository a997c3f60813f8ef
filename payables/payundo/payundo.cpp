// The undo of payables transactions plug-in `payundo`: removes a posted
// payables document and what its posting produced, keeps an archive of
// what it removed, and prints it.

#include "payables/payundo/custrevert_qrfrm.h"
#include "payables/payundo/payundo_dm.h"
#include "payables/payundo/payundo_frm.h"
#include "runtime/link/plugin_entry.h"

Tpayundo_dm* payundo_dm = nullptr;
Tpayundo_frm* payundo_frm = nullptr;
Tcustrevert_qrfrm* custrevert_qrfrm = nullptr;

HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(payundo_dm)}, .forms = {Form(payundo_frm), Form(custrevert_qrfrm)}});
}
