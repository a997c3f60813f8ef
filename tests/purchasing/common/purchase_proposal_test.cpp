// The shortfall test of the order proposal: available stock against the
// target, the minimum order, and the cost chosen.
#include <gtest/gtest.h>

#include "purchasing/common/purchase_proposal.h"

namespace {

// Layers 3, 0, 0, 0, 0 (last cost 4.25), 2 on order, 1 ordered by clients:
// 4 available. Minimum 10, maximum 20, history 15, standard cost 3.5.
TStockFigures Figures(double minOrder) {
  TStockFigures f;
  f.Layers.Qty = {3, 0, 0, 0, 0};
  f.Layers.Cost = {4.25, 1, 1, 1, 1};
  f.OnOrder = 2;
  f.ClientOrders = 1;
  f.Minimum = 10;
  f.Maximum = 20;
  f.MinOrder = minOrder;
  f.StdCost = 3.5;
  f.History = 15;
  return f;
}

TEST(PurchaseProposal, ProposesTheShortfallAtTheChosenCost) {
  struct Case {
    const char* name;
    double minOrder;
    TProposalTarget target;
    TProposalCost cost;
    std::optional<TProposedLine> expected;
  };
  const Case cases[] = {
      {"minimum, shortfall equal to the minimum order", 6, TProposalTarget::Minimum, TProposalCost::Standard,
       TProposedLine{6, 3.5}},
      {"minimum, shortfall below the minimum order", 7, TProposalTarget::Minimum, TProposalCost::Standard, std::nullopt},
      {"maximum", 7, TProposalTarget::Maximum, TProposalCost::Standard, TProposedLine{16, 3.5}},
      {"last cost is layer 1's", 0, TProposalTarget::Minimum, TProposalCost::Last, TProposedLine{6, 4.25}},
      {"average cost of the stock (layer 1 only)", 0, TProposalTarget::Minimum, TProposalCost::Average,
       TProposedLine{6, 4.25}},
      {"history: the target the caller read", 0, TProposalTarget::History, TProposalCost::Standard,
       TProposedLine{11, 3.5}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProposeLine(Figures(c.minOrder), c.target, c.cost), c.expected) << c.name;
}

TEST(PurchaseProposal, AverageCostIsWeightedByTheLayersAndFallsBackToTheLastCost) {
  TStockFigures f;
  f.Layers.Qty = {1, 3, 0, 0, 0};
  f.Layers.Cost = {2, 6, 100, 0, 0};
  EXPECT_DOUBLE_EQ(ProposalCost(f, TProposalCost::Average), 5);
  f.Layers.Qty = {};
  EXPECT_DOUBLE_EQ(ProposalCost(f, TProposalCost::Average), 2);  // no stock: Ivinv_cost1
}

TEST(PurchaseProposal, NothingWhenTheTargetIsNotAboveTheAvailableStock) {
  TStockFigures f = Figures(0);
  f.Minimum = 4;  // equal to what is available
  EXPECT_EQ(ProposeLine(f, TProposalTarget::Minimum, TProposalCost::Standard), std::nullopt);
  f.Minimum = 3;
  EXPECT_EQ(ProposeLine(f, TProposalTarget::Minimum, TProposalCost::Standard), std::nullopt);
  // Client orders beyond the stock: a negative availability still counts.
  f.ClientOrders = 10;
  EXPECT_EQ(ProposeLine(f, TProposalTarget::Minimum, TProposalCost::Standard), (TProposedLine{8, 3.5}));
}

}  // namespace
