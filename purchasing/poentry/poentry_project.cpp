/*
 * Attaches job costing to the order entry when it is in use: a project dialog and a job-cost row
 * object are made. The entry's BeforeHeaderPost hook then asks the dialog about the header's
 * Cfhdr_project field, and either chooses the returned period or skips the row.
 */
#include "purchasing/poentry/poentry_project.h"

#include "purchasing/common/project_dialog.h"
#include "purchasing/poentry/order_job_cost.h"
#include "runtime/forms/main_form.h"
#include "runtime/lang/translate.h"

void AttachOrderProjects(TModuleMainForm& form, TOrderEntry& entry, Database& order) {
  // When job costing is not in use, nothing is made and BeforeHeaderPost keeps whatever it held.
  if (!JobCostInUse()) return;
  auto* jobCost = new TOrderJobCost(entry, order, form.MessageLine(kLinePurchaseOrder));
  // The dialog is made once per run, a window of the form's.
  auto* dialog = new TProjectDialog(order, QStringLiteral("TpoentryProjectFrm"),
                                    [&form] { return form.MessageLine(kLineProjectUnknown); }, &form);
  TranslateLibraryForm(dialog, QStringLiteral("poentry"));
  entry.BeforeHeaderPost = [dialog, jobCost, &entry] {
    const std::optional<int> period = dialog->Ask(entry.HeaderTable().FieldByName(QStringLiteral("Cfhdr_project")));
    if (period) jobCost->Choose(*period);
    else jobCost->Skip();
  };
}
