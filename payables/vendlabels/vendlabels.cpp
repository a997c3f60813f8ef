// The supplier labels plug-in `vendlabels`: prints, previews or exports
// mailing labels for a selection of suppliers.

#include "payables/vendlabels/vendlabels_dm.h"
#include "payables/vendlabels/vendlabels_frm.h"
#include "runtime/link/plugin_entry.h"

Tvendlabels_dm* vendlabels_dm = nullptr;
Tvendlabels_company_dm* vendlabels_company_dm = nullptr;
Tvendlabels_frm* vendlabels_frm = nullptr;

HOLLENBY_PLUGIN_ENTRY(link) {
  return RunPlugin(link, {.dataModules = {DataModule(vendlabels_dm), DataModule(vendlabels_company_dm)},
                          .forms = {Form(vendlabels_frm)}});
}
