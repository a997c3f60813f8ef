// The list of deposits plug-in `depolist`: prints, previews or exports the
// deposits of one bank account.

#include "receivables/depolist/depolist_dm.h"
#include "receivables/depolist/depolist_frm.h"
#include "receivables/depolist/depolist_qrfrm.h"
#include "runtime/link/plugin_entry.h"

Tdepolist_dm* depolist_dm = nullptr;
Tdepolist_frm* depolist_frm = nullptr;
Tdepolist_qrfrm* depolist_qrfrm = nullptr;

HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(depolist_dm)}, .forms = {Form(depolist_frm), Form(depolist_qrfrm)}});
}
