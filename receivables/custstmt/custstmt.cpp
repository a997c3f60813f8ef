// The account statements plug-in `custstmt`: prints, previews or exports
// each selected client's statement from the company's statement layout.

#include "receivables/custstmt/custstmt_dm.h"
#include "receivables/custstmt/custstmt_frm.h"
#include "runtime/link/plugin_entry.h"

Tcuststmt_dm* custstmt_dm = nullptr;
Tcuststmt_root_dm* custstmt_root_dm = nullptr;
Tcuststmt_frm* custstmt_frm = nullptr;

HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(custstmt_dm), DataModule(custstmt_root_dm)},
                          .forms = {Form(custstmt_frm)},
                          .maskEditDateMasks = true});
}
