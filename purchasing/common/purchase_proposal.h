#pragma once
// What a product's stock in a store falls short of: the quantity to order
// and the cost to order it at. The order entry's proposal and the automatic
// orders decide with the same test.

#include <optional>

#include "purchasing/common/cost_layers.h"
#include "runtime/settings/currency.h"

// The level the stock is brought back up to: the minimum, the maximum, or
// last year's sales of the current and the next period (the automatic
// orders; the caller reads them into TStockFigures::History).
enum class TProposalTarget { Minimum, Maximum, History };
// The cost a proposed line is priced at: the standard cost, the last cost
// (layer 1), or the average cost of the five layers.
enum class TProposalCost { Standard, Last, Average };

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
  double History = 0;       // the history target, as the caller read it
};

struct TProposedLine {
  double Qty = 0;
  double Cost = 0;
  bool operator==(const TProposedLine&) const = default;
};

// The target level of `target` for these figures.
double ProposalTarget(const TStockFigures& f, TProposalTarget target);
// The cost of `cost`: the product's standard cost, the last cost (layer 1),
// or the average cost of the layers (AverageCost), which is the last cost
// when all five quantities are 0.
double ProposalCost(const TStockFigures& f, TProposalCost cost);
// A line when the target T exceeds the available quantity A (stock in hand
// + on order - client orders) by at least the minimum order: T - A at the
// chosen cost; nothing otherwise.
std::optional<TProposedLine> ProposeLine(const TStockFigures& f, double target, double cost);
std::optional<TProposedLine> ProposeLine(const TStockFigures& f, TProposalTarget target, TProposalCost cost);

// An order line's total: (1 - discount x 0.01) x (quantity x price) x the
// price unit factor (the product's `Ivprod_price_unit`, 1 when it is 0 or
// there is no product), to 1/10000. A proposed line is totalled with the
// factor 1.
Currency OrderLineTotal(double qty, double price, double discount, double priceUnit);
