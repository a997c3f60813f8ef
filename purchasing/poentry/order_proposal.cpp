/*
 * Builds the lines proposed for a new purchase order with one SQL query and turns each candidate's
 * stock figures into an order line. ProposalLineCodeValid checks the optional line-code filter on
 * its own. ProposeOrderLines reads the supplier and store from the order entry and walks the
 * joined product, stock and supplier rows in key order. For each row it asks ProposeLine for a
 * quantity and cost, and appends and posts a line through the entry whenever one comes back.
 * Progress is reported once before the walk and again after every row, whether or not that row
 * gave a line.
 */
#include "purchasing/poentry/order_proposal.h"

#include "runtime/db/query.h"

namespace {

// Converts the Latin-1 field, parameter and column names used below.
QString S(const char* name) { return QString::fromLatin1(name); }

}  // namespace

bool ProposalLineCodeValid(Database& db, const QString& lineCode) {
  // An empty code means no filter, so it passes without a query.
  if (lineCode.isEmpty()) return true;
  Query q(db, QStringLiteral("SELECT 1 AS found FROM ivprod WHERE ivprod_line_code = :line LIMIT 1"));
  q.SetParam(QStringLiteral("line"), lineCode);
  q.Open();
  // Eof right after Open means no product carries the code.
  return !q.Eof();
}

int ProposeOrderLines(TOrderEntry& entry, Database& db, const TProposalChoice& choice,
                      const std::function<void(int done, int total)>& progress) {
  const QString supplier = entry.HeaderTable().FieldByName(S("Cfhdr_supplier")).AsString();
  const int store = entry.Store();
  // A negative store means none is chosen; without a supplier or a store nothing is queried and 0
  // lines are reported.
  if (store < 0 || supplier.isEmpty()) return 0;

  const TSqlDialect& d = db.Dialect();
  // %1 adds the line-code condition only when a code is chosen, and %2 and %3 are the dialect's
  // ordering expressions for line and item code. The inner join drops products with no stock row
  // in the store. The left join keeps products whose supplier row is missing. Binding :no to false
  // keeps kits out while still letting a NULL kit flag through.
  Query q(db, QStringLiteral("SELECT p.ivprod_line_code AS line_code, p.ivprod_item_code AS item_code,"
                             " p.ivprod_desc_1 AS desc_1, p.ivprod_std_cost AS std_cost,"
                             " i.ivinv_qty1 AS q1, i.ivinv_qty2 AS q2, i.ivinv_qty3 AS q3, i.ivinv_qty4 AS q4,"
                             " i.ivinv_qty5 AS q5, i.ivinv_cost1 AS cost1, i.ivinv_on_order AS on_order,"
                             " i.ivinv_cli_order AS cli_order, i.ivinv_min AS min_, i.ivinv_max AS max_,"
                             " i.ivinv_min_order AS min_order, i.ivinv_bin AS bin, s.sup_purch_discount AS discount"
                             " FROM ivprod p"
                             " JOIN ivinv i ON i.ivinv_line_code = p.ivprod_line_code"
                             " AND i.ivinv_item_code = p.ivprod_item_code AND i.ivinv_store = :store"
                             " LEFT JOIN sup s ON s.sup_code = p.ivprod_sup1"
                             " WHERE p.ivprod_sup1 = :supplier AND (p.ivprod_kit IS NULL OR p.ivprod_kit = :no)%1"
                             " ORDER BY %2, %3")
                  .arg(choice.LineCode.isEmpty() ? QString() : QStringLiteral(" AND p.ivprod_line_code = :line"),
                       d.ByteOrder(QStringLiteral("p.ivprod_line_code")),
                       d.ByteOrder(QStringLiteral("p.ivprod_item_code"))));
  q.SetParam(QStringLiteral("store"), store);
  q.SetParam(QStringLiteral("supplier"), supplier);
  q.SetParam(QStringLiteral("no"), false);
  // :line is bound only when %1 put it into the text.
  if (!choice.LineCode.isEmpty()) q.SetParam(QStringLiteral("line"), choice.LineCode);
  q.Open();

  // The row count is read before the walk and serves as the fixed total for every progress call.
  const int total = q.RecordCount();
  if (progress) progress(0, total);
  int done = 0, appended = 0;
  for (; !q.Eof(); q.Next()) {
    TStockFigures f;
    // All five quantity layers are read, but only the first cost layer is filled.
    f.Layers.Qty = {q.AsFloat(S("q1")), q.AsFloat(S("q2")), q.AsFloat(S("q3")), q.AsFloat(S("q4")), q.AsFloat(S("q5"))};
    f.Layers.Cost[0] = q.AsFloat(S("cost1"));
    f.OnOrder = q.AsFloat(S("on_order"));
    f.ClientOrders = q.AsFloat(S("cli_order"));
    f.Minimum = q.AsFloat(S("min_"));
    f.Maximum = q.AsFloat(S("max_"));
    f.MinOrder = q.AsFloat(S("min_order"));
    f.StdCost = q.AsFloat(S("std_cost"));
    // Rows for which ProposeLine gives nothing only advance the progress count.
    if (const auto line = ProposeLine(f, choice.Target, choice.Cost)) {
      const double discount = q.AsFloat(S("discount"));
      // Line code and item code go in before the description, quantity, price and discount, in
      // this order.
      entry.AppendLine();
      entry.SetLineField(S("Cfdet_line_code"), q.AsString(S("line_code")));
      entry.SetLineField(S("Cfdet_item_code"), q.AsString(S("item_code")));
      entry.SetLineField(S("Cfdet_desc"), q.AsString(S("desc_1")));
      entry.SetLineField(S("Cfdet_qty_order"), line->Qty);
      entry.SetLineField(S("Cfdet_price"), line->Cost);
      entry.SetLineField(S("Cfdet_discount"), discount);
      // The price unit factor is passed as 1 for the stored line total.
      entry.SetLineTotal(OrderLineTotal(line->Qty, line->Cost, discount, 1));
      // The bin is cut to its first six characters.
      entry.SetLineField(S("Cfdet_bin_loc"), q.AsString(S("bin")).left(6));
      entry.PostLine();
      ++appended;
    }
    if (progress) progress(++done, total);
  }
  // This counts the lines appended, not the rows walked.
  return appended;
}
