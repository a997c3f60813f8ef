// The list of orders to receive plug-in `openpolist`: prints, previews or
// exports the purchase order lines still expected from suppliers, by
// product, by supplier or by purchase order.

#include "purchasing/openpolist/openpolist_dm.h"
#include "purchasing/openpolist/openpolist_frm.h"
#include "purchasing/openpolist/openpolist_qrfrm.h"
#include "runtime/link/plugin_entry.h"

Topenpolist_dm* openpolist_dm = nullptr;
Topenpolist_frm* openpolist_frm = nullptr;
Topenpolist_qrfrm* openpolist_qrfrm = nullptr;
Topenpolist_qrfrm2* openpolist_qrfrm2 = nullptr;
Topenpolist_qrfrm3* openpolist_qrfrm3 = nullptr;

HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(openpolist_dm)},
                          .forms = {Form(openpolist_frm), Form(openpolist_qrfrm), Form(openpolist_qrfrm2),
                                    Form(openpolist_qrfrm3)},
                          .maskEditDateMasks = true,
                          .reportCurrencyMasks = true});
}
