// The list of clients plug-in `custlist`: prints, previews or exports the
// client file, detailed or summary, for a selection of clients.

#include "receivables/custlist/custlist_dm.h"
#include "receivables/custlist/custlist_frm.h"
#include "receivables/custlist/custlist_qrfrm.h"
#include "runtime/link/plugin_entry.h"

Tcustlist_dm* custlist_dm = nullptr;
Tcustlist_frm* custlist_frm = nullptr;
Tcustlist_qrfrm* custlist_qrfrm = nullptr;
Tcustlist_qrfrm_2* custlist_qrfrm_2 = nullptr;

HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(custlist_dm)},
                          .forms = {Form(custlist_frm), Form(custlist_qrfrm), Form(custlist_qrfrm_2)}});
}
