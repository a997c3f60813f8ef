#pragma once
// The client labels' data module: the company folder, which holds both the
// layout `arlabs` and the clients.

#include "ledger/label_form.h"
#include "receivables/common/client_labels.h"

class Tcustlabels_dm : public TLabelLayoutData {
 public:
  explicit Tcustlabels_dm(QObject* owner) : TLabelLayoutData(owner, ClientLabelProfile()) {}
};

extern Tcustlabels_dm* custlabels_dm;
