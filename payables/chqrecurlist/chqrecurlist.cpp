// The plug-in `chqrecurlist`: the list of recurring cheques of one bank
// account, printed, previewed or exported.

#include "payables/chqrecurlist/chqrecurlist_dm.h"
#include "payables/chqrecurlist/chqrecurlist_frm.h"
#include "payables/chqrecurlist/chqrecurlist_qrfrm.h"
#include "runtime/link/plugin_entry.h"

Tchqrecurlist_dm* chqrecurlist_dm = nullptr;
Tchqrecurlist_frm* chqrecurlist_frm = nullptr;
Tchqrecurlist_qrfrm* chqrecurlist_qrfrm = nullptr;

HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(chqrecurlist_dm)},
                          .forms = {Form(chqrecurlist_frm), Form(chqrecurlist_qrfrm)},
                          .handler = EntryHandlerOf(TModuleHandler::Standard),
                          .reportCurrencyMasks = true});
}
