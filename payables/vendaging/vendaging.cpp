// The aging of supplier accounts plug-in `vendaging`: prints, previews or
// exports the aging of the payables, detailed or summary.

#include "payables/vendaging/vendaging_dm.h"
#include "payables/vendaging/vendaging_frm.h"
#include "payables/vendaging/vendaging_qrfrm.h"
#include "runtime/link/plugin_entry.h"

Tvendaging_dm* vendaging_dm = nullptr;
Tvendaging_frm* vendaging_frm = nullptr;
Tvendaging_qrfrm* vendaging_qrfrm = nullptr;
Tvendaging_qrfrm2* vendaging_qrfrm2 = nullptr;

HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(vendaging_dm)},
                          .forms = {Form(vendaging_frm), Form(vendaging_qrfrm), Form(vendaging_qrfrm2)},
                          .maskEditDateMasks = true,
                          .reportCurrencyMasks = true});
}
