#pragma once
// The supplier labels' data modules: the module's database is the data
// root (the layout `aplabs`); the suppliers are read from the company
// folder.

#include "ledger/label_form.h"
#include "payables/common/supplier_labels.h"

class Tvendlabels_dm : public TLabelLayoutData {
 public:
  explicit Tvendlabels_dm(QObject* owner) : TLabelLayoutData(owner, SupplierLabelProfile()) {}
};

class Tvendlabels_company_dm : public TModuleData {
 public:
  explicit Tvendlabels_company_dm(QObject* owner) : TModuleData(owner, TDataFolder::Company) {}
};

extern Tvendlabels_dm* vendlabels_dm;
extern Tvendlabels_company_dm* vendlabels_company_dm;
