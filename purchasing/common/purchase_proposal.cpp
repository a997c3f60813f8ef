#include "purchasing/common/purchase_proposal.h"

double ProposalTarget(const TStockFigures& f, TProposalTarget target) {
  return target == TProposalTarget::Maximum ? f.Maximum : f.Minimum;
}

double ProposalCost(const TStockFigures& f, TProposalCost cost) {
  return cost == TProposalCost::Last ? LastCost(f.Layers) : f.StdCost;
}

std::optional<TProposedLine> ProposeLine(const TStockFigures& f, double target, double cost) {
  const double available = AvailableQuantity(f.Layers, f.OnOrder, f.ClientOrders);
  if (!(target > available) || target - available < f.MinOrder) return std::nullopt;
  return TProposedLine{target - available, cost};
}

std::optional<TProposedLine> ProposeLine(const TStockFigures& f, TProposalTarget target, TProposalCost cost) {
  return ProposeLine(f, ProposalTarget(f, target), ProposalCost(f, cost));
}
