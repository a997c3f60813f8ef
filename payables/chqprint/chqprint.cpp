// The plug-in `chqprint`: cheque printing and update.

#include "payables/chqprint/chqprint_dm.h"
#include "payables/chqprint/chqprint_frm.h"
#include "runtime/link/plugin_entry.h"

// These start null; the entry below lists them as the plug-in's two data modules and two forms.
Tchqprint_dm* chqprint_dm = nullptr;
Tchqprint_root_dm* chqprint_root_dm = nullptr;
Tchqprint_frm* chqprint_frm = nullptr;
TUpdate_dlg* Update_dlg = nullptr;

// Unlike chqedit, this entry also turns on report currency masks.
HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(chqprint_dm), DataModule(chqprint_root_dm)},
                          .forms = {Form(chqprint_frm), Form(Update_dlg)},
                          .handler = EntryHandlerOf(TModuleHandler::Standard),
                          .maskEditDateMasks = true,
                          .reportCurrencyMasks = true});
}
