#pragma once
// What a product's stock in a store falls short of: the quantity to order
// and the cost to order it at. The order entry's proposal and the automatic
// orders decide with the same test.

#include <optional>

#include "purchasing/common/cost_layers.h"

// The level the stock is brought back up to.
enum class TProposalTarget { Minimum, Maximum };
// The cost a proposed line is priced at.
enum class TProposalCost { Standard, Last };

// The figures of one product's stock row (`ivinv`) and product (`ivprod`)
// that the test reads.
struct TStockFigures {
  TCostLayers Layers;
  double OnOrder = 0;       // Ivinv_on_order
  double ClientOrders = 0;  // Ivinv_cli_order
  double Minimum = 0;       // Ivinv_min
  double Maximum = 0;       // Ivinv_max
  double MinOrder = 0;      // Ivinv_min_order
  double StdCost = 0;       // Ivprod_std_cost
};

struct TProposedLine {
  double Qty = 0;
  double Cost = 0;
  bool operator==(const TProposedLine&) const = default;
};

// The target level of `target` for these figures.
double ProposalTarget(const TStockFigures& f, TProposalTarget target);
// The cost of `cost`: the product's standard cost, or the last cost (layer 1).
double ProposalCost(const TStockFigures& f, TProposalCost cost);
// A line when the target T exceeds the available quantity A (stock in hand
// + on order - client orders) by at least the minimum order: T - A at the
// chosen cost; nothing otherwise.
std::optional<TProposedLine> ProposeLine(const TStockFigures& f, double target, double cost);
std::optional<TProposedLine> ProposeLine(const TStockFigures& f, TProposalTarget target, TProposalCost cost);
