// The plug-in `chqduelist`: the list of cheques to be issued.

#include "payables/chqduelist/chqduelist_dm.h"
#include "payables/chqduelist/chqduelist_frm.h"
#include "payables/chqduelist/chqduelist_qrfrm.h"
#include "runtime/link/plugin_entry.h"

Tchqduelist_dm* chqduelist_dm = nullptr;
Tchqduelist_frm* chqduelist_frm = nullptr;
Tchqduelist_qrfrm* chqduelist_qrfrm = nullptr;

// Registers the data module, the main form and the report form under the standard handler.
// Currency masks for reports are enabled, which the report form's amounts rely on.
HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(chqduelist_dm)},
                          .forms = {Form(chqduelist_frm), Form(chqduelist_qrfrm)},
                          .handler = EntryHandlerOf(TModuleHandler::Standard),
                          .maskEditDateMasks = true,
                          .reportCurrencyMasks = true});
}
