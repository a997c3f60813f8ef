/*
 * Reads and writes the five numbered cost layers of an `ivinv` record and derives stock, average
 * cost and the effect of a receipt from them. The pure ReceiveIntoLayers works on a copy; the
 * Table overload reads the record's layers, applies the receipt and writes every layer back.
 */
#include "purchasing/common/cost_layers.h"

namespace {

// Fields are numbered from 1: k 0 gives "Ivinv_qty1", k 4 "Ivinv_qty5".
TField& Layer(Table& t, const char* stem, int k) {
  return t.FieldByName(QLatin1String(stem) + QString::number(k + 1));
}

// To 1/10000 (ties to even, as Currency rounds).
double ToCount(long double value) { return Currency::FromDouble(static_cast<double>(value)).ToDouble(); }

}  // namespace

TCostLayers ReadCostLayers(Table& ivinv) {
  TCostLayers l;
  for (int k = 0; k < kCostLayers; ++k) {
    l.Qty[k] = Layer(ivinv, "Ivinv_qty", k).AsFloat();
    l.Cost[k] = Layer(ivinv, "Ivinv_cost", k).AsFloat();
    l.Date[k] = Layer(ivinv, "Ivinv_date_cost", k).AsDate();
  }
  return l;
}

void WriteCostLayers(Table& ivinv, const TCostLayers& l) {
  for (int k = 0; k < kCostLayers; ++k) {
    Layer(ivinv, "Ivinv_qty", k).SetAsFloat(l.Qty[k]);
    Layer(ivinv, "Ivinv_cost", k).SetAsFloat(l.Cost[k]);
    TField& date = Layer(ivinv, "Ivinv_date_cost", k);
    // An invalid date clears the field instead of writing a date.
    if (l.Date[k].isValid()) date.SetAsDate(l.Date[k]);
    else date.Clear();
  }
}

double StockInHand(const TCostLayers& l) {
  double sum = 0;
  for (double q : l.Qty) sum += q;
  return sum;
}

double AvailableQuantity(const TCostLayers& l, double onOrder, double clientOrders) {
  return StockInHand(l) + onOrder - clientOrders;
}

std::optional<double> AverageCost(const TCostLayers& l) {
  long double value = 0, qty = 0;
  for (int k = 0; k < kCostLayers; ++k) {
    // Sums in long double; layers of 10 at 5 and 10 at 7 give 120 / 20 = 6.
    value += static_cast<long double>(l.Qty[k]) * l.Cost[k];
    qty += l.Qty[k];
  }
  if (qty == 0) return std::nullopt;
  return static_cast<double>(value / qty);
}

double LastCost(const TCostLayers& l) { return l.Cost[0]; }

TCostLayers ReceiveIntoLayers(const TCostLayers& layers, double qty, Currency cost, const QDate& date, int method) {
  TCostLayers l = layers;
  const long double c = cost.ToDouble();
  // Example: layer 1 holds 10 at 5 and 10 arrive at 7: cost1 = (50 + 70) / 20 = 6, qty1 = 20.
  if (method == kWeightedAverage || ((method == 1 || method == 2) && qty < 0)) {
    const long double sum = static_cast<long double>(l.Qty[0]) + qty;
    if (sum != 0) l.Cost[0] = ToCount((static_cast<long double>(l.Qty[0]) * l.Cost[0] + qty * c) / sum);
    l.Qty[0] += qty;
    l.Date[0] = date;
    return l;
  }
  if (method != 1 && method != 2) return l;
  // The two oldest layers become layer 5.
  const long double merged = static_cast<long double>(l.Qty[3]) + l.Qty[4];
  // Weighting by quantity keeps the merged layer's value equal to the two old layers' values
  // together.
  if (merged != 0)
    l.Cost[4] = RoundCents(Currency::FromDouble(
                               static_cast<double>((static_cast<long double>(l.Qty[4]) * l.Cost[4] +
                                                    static_cast<long double>(l.Qty[3]) * l.Cost[3]) /
                                                   merged)))
                    .ToDouble();
  else
    l.Cost[4] = 0;
  l.Qty[4] += l.Qty[3];
  l.Date[4] = l.Date[3];
  // Copies from the oldest end so each layer is read before it is overwritten, leaving layer 1
  // free for the receipt.
  for (int k = 3; k >= 1; --k) {
    l.Qty[k] = l.Qty[k - 1];
    l.Cost[k] = l.Cost[k - 1];
    l.Date[k] = l.Date[k - 1];
  }
  l.Cost[0] = static_cast<double>(c);
  l.Date[0] = date;
  // Example: the former layer 1 held -2 (now layer 2) and 5 arrive: layer 1 gets 3 and layer 2
  // becomes 0.
  if (l.Qty[1] < 0) {
    l.Qty[0] = qty + l.Qty[1];
    l.Qty[1] = 0;
  } else {
    l.Qty[0] = qty;
  }
  // Covers every layer, so a shifted layer of cost 0, and layer 5 after a merge to 0, lose their
  // dates.
  for (int k = 0; k < kCostLayers; ++k)
    if (l.Cost[k] == 0) l.Date[k] = QDate();
  return l;
}

void ReceiveIntoLayers(Table& ivinv, double qty, Currency cost, const QDate& date, int method) {
  WriteCostLayers(ivinv, ReceiveIntoLayers(ReadCostLayers(ivinv), qty, cost, date, method));
}
