/*
 * Chooses a product's target level and cost from its stock figures. It proposes the shortfall as
 * an order line when the shortfall reaches the minimum order, and totals an order line in long
 * double before converting it to Currency.
 */
#include "purchasing/common/purchase_proposal.h"

double ProposalTarget(const TStockFigures& f, TProposalTarget target) {
  switch (target) {
    case TProposalTarget::Maximum: return f.Maximum;
    case TProposalTarget::History: return f.History;
    case TProposalTarget::Minimum: break;
  }
  return f.Minimum;
}

double ProposalCost(const TStockFigures& f, TProposalCost cost) {
  switch (cost) {
    case TProposalCost::Last: return LastCost(f.Layers);
    case TProposalCost::Average: return AverageCost(f.Layers).value_or(LastCost(f.Layers));
    case TProposalCost::Standard: break;
  }
  return f.StdCost;
}

std::optional<TProposedLine> ProposeLine(const TStockFigures& f, double target, double cost) {
  const double available = AvailableQuantity(f.Layers, f.OnOrder, f.ClientOrders);
  // The negated comparison also rejects a NaN target. For example, with target 100, available 70
  // and minimum order 20, the shortfall of 30 gives a line of 30; with a minimum order of 40 it
  // gives none.
  if (!(target > available) || target - available < f.MinOrder) return std::nullopt;
  return TProposedLine{target - available, cost};
}

std::optional<TProposedLine> ProposeLine(const TStockFigures& f, TProposalTarget target, TProposalCost cost) {
  return ProposeLine(f, ProposalTarget(f, target), ProposalCost(f, cost));
}

Currency OrderLineTotal(double qty, double price, double discount, double priceUnit) {
  // A price unit of 0 counts as a factor of 1.
  const long double factor = priceUnit != 0 ? priceUnit : 1.0L;
  const long double t = (1.0L - static_cast<long double>(discount) * 0.01L) *
                        (static_cast<long double>(qty) * static_cast<long double>(price)) * factor;
  return Currency::FromDouble(static_cast<double>(t));
}
