// The receipt labels plug-in `rcvlabels`: prints, previews or exports the
// product labels of a range of purchase orders or packing slips, with the
// products' EAN-13 bar codes.

#include "purchasing/rcvlabels/rcvlabels_dm.h"
#include "purchasing/rcvlabels/rcvlabels_frm.h"
#include "runtime/link/plugin_entry.h"

Trcvlabels_dm* rcvlabels_dm = nullptr;
Trcvlabels_frm* rcvlabels_frm = nullptr;

HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(rcvlabels_dm)}, .forms = {Form(rcvlabels_frm)}});
}
