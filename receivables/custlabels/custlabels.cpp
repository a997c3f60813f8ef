// The client labels plug-in `custlabels`: prints, previews or exports
// mailing labels for a selection of clients.

#include "receivables/custlabels/custlabels_dm.h"
#include "receivables/custlabels/custlabels_frm.h"
#include "runtime/link/plugin_entry.h"

Tcustlabels_dm* custlabels_dm = nullptr;
Tcustlabels_frm* custlabels_frm = nullptr;

HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(custlabels_dm)}, .forms = {Form(custlabels_frm)}});
}
