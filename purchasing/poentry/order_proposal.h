#pragma once
// "Select products needed": the lines proposed for a new order, one per
// product of the order's supplier whose stock in the order's store has
// fallen short of its target (ProposeLine), each appended through the order
// entry under its line events.

#include <QString>
#include <functional>

#include "purchasing/common/purchase_proposal.h"
#include "purchasing/poentry/order_entry.h"

struct TProposalChoice {
  QString LineCode;  // empty: every line code
  TProposalTarget Target = TProposalTarget::Minimum;
  TProposalCost Cost = TProposalCost::Standard;
};

// Whether `lineCode` may restrict the proposal: empty, or the line code of
// some product (a bound search of `ivprod`).
bool ProposalLineCodeValid(Database& db, const QString& lineCode);

// Appends to the order of `entry` (its supplier, its store) the proposed
// lines, in the products' key order, and returns how many. `db` is the
// order's database. The candidates are the products whose first supplier
// is exactly the order's, not kits, with a stock row in the store (and of
// exactly the chosen line code); `progress` is told each one walked. No
// store or no supplier: nothing.
//
// Each line: line code and item code (the product fill runs), then the
// description, quantity, cost and the supplier's discount under their
// events (the order total takes the price unit factor), then the line total
// without the factor and without a further change of the order total, the
// stock row's bin, and the line posted.
int ProposeOrderLines(TOrderEntry& entry, Database& db, const TProposalChoice& choice,
                      const std::function<void(int done, int total)>& progress = {});
