#pragma once
// The stock of one product in one store (`ivinv`): five cost layers (layer
// 1 the newest), each a quantity, a unit cost in home currency and a date,
// and the rule by which a receipt changes them.

#include <QDate>
#include <array>
#include <optional>

#include "runtime/db/table.h"
#include "runtime/settings/currency.h"

inline constexpr int kCostLayers = 5;

struct TCostLayers {
  std::array<double, kCostLayers> Qty{};
  std::array<double, kCostLayers> Cost{};
  std::array<QDate, kCostLayers> Date{};
  bool operator==(const TCostLayers&) const = default;
};

// Costing methods of `Ivctrl_fifo`.
inline constexpr int kWeightedAverage = 0;

// The layers of the current `ivinv` record, and writing them back.
TCostLayers ReadCostLayers(Table& ivinv);
void WriteCostLayers(Table& ivinv, const TCostLayers& layers);

// Stock in hand: the sum of the five quantities.
double StockInHand(const TCostLayers& layers);
// What ordering decisions count on: stock in hand + on order - client orders.
double AvailableQuantity(const TCostLayers& layers, double onOrder, double clientOrders);
// Sum of quantity x cost over the layers divided by the sum of the
// quantities; no value when the quantities sum to 0 (the caller chooses).
std::optional<double> AverageCost(const TCostLayers& layers);
// The last cost: the cost of layer 1.
double LastCost(const TCostLayers& layers);

// Receives `qty` at the unit cost `cost` (home currency) on `date` with the
// costing method `method` (`Ivctrl_fifo`):
//  - 0, or a negative quantity (a return) with method 1 or 2: weighted
//    average on layer 1: cost1 := (qty1 x cost1 + qty x cost) / (qty1 + qty)
//    to 1/10000 (kept when qty1 + qty is 0), qty1 += qty, date1 := date;
//  - 1 or 2: the two oldest layers merge into layer 5 (cost to 1/10000, then
//    to cents; 0 with no date when their quantities sum to 0), layers 1 to
//    3 move down one, and the receipt is the new layer 1, first filling a
//    shortage of the former layer 1 (a negative quantity, then 0); a layer
//    of cost 0 has no date;
//  - any other method leaves the layers as they are.
TCostLayers ReceiveIntoLayers(const TCostLayers& layers, double qty, Currency cost, const QDate& date, int method);
// The same on the current `ivinv` record, which the caller has in edit.
void ReceiveIntoLayers(Table& ivinv, double qty, Currency cost, const QDate& date, int method);
