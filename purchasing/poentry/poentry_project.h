#pragma once
// Job costing in the purchase order entry's window: when it is in use (read
// once, as the module is set up), Accept asks for the project and the
// period before the order header is posted, and the save writes the order's
// job-cost row.

class TModuleMainForm;
class TOrderEntry;
class Database;

// Message lines of languages/poentry.lang for job costing.
enum TOrderProjectLine {
  kLineProjectUnknown = 14,  // the project does not exist
  kLinePurchaseOrder = 15,   // the type description of the order's row
};

// Nothing when job costing is not in use. Otherwise the project dialog
// (`TpoentryProjectFrm`, translated from the module's table) and the
// order's job-cost row, both going with `entry`.
void AttachOrderProjects(TModuleMainForm& form, TOrderEntry& entry, Database& order);
