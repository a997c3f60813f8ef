// The list of orders received plug-in `rcvdlist`: prints, previews or
// exports the stock receipts made against purchase orders, per order and
// packing slip, with the costs ordered and received.

#include "purchasing/common/received_orders_report.h"
#include "purchasing/rcvdlist/rcvdlist_dm.h"
#include "purchasing/rcvdlist/rcvdlist_frm.h"
#include "runtime/link/plugin_entry.h"

Trcvdlist_dm* rcvdlist_dm = nullptr;
Trcvdlist_frm* rcvdlist_frm = nullptr;
Trcvdlist_qrfrm* rcvdlist_qrfrm = nullptr;

HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(rcvdlist_dm)},
                          .forms = {Form(rcvdlist_frm), Form(rcvdlist_qrfrm)},
                          .maskEditDateMasks = true,
                          .reportCurrencyMasks = true});
}
