/*
 * Posts receipt lines into the four purchase statistics tables, each time in the order sastatsp,
 * sastats, sastatp, sastatmp. Lock runs in the locked write's prepare step and locks the rows that
 * already exist. Post checks the order number and the date before touching any table, then, table
 * by table, edits the row found by its key or appends one. An append that collides with another
 * station's row is undone in a savepoint and retried once as an edit.
 */
#include "purchasing/common/purchase_stats.h"

#include "purchasing/common/document_lines.h"
#include "runtime/books/number_text.h"
#include "runtime/db/db_error.h"
#include "runtime/settings/exception.h"

namespace {

// Both Lock and Post walk this one order, so rows are locked and written in the same sequence.
constexpr TPurchaseStatsTable kOrder[] = {TPurchaseStatsTable::Sastatsp, TPurchaseStatsTable::Sastats,
                                          TPurchaseStatsTable::Sastatp, TPurchaseStatsTable::Sastatmp};

bool SupplierTable(TPurchaseStatsTable t) {
  return t == TPurchaseStatsTable::Sastats || t == TPurchaseStatsTable::Sastatsp;
}

bool NonStock(const TReceiptStatsLine& line) { return NonStockLine(line.LineCode); }

// The order number read as an integer; -1 when the receipt has none.
int OrderNumberValue(const QString& order) {
  // For example, "123" gives 123, while "12a" or a number too large for int throws.
  if (order.isEmpty()) return -1;
  bool ok = false;
  const int value = order.toInt(&ok);
  if (!IsDigitText(order) || !ok)
    throw Exception(QStringLiteral("The order number \"%1\" is not a number: the purchase statistics keep it as one.")
                        .arg(order));
  return value;
}

void AddCurrency(TField& f, Currency amount) { f.SetAsCurrency(f.AsCurrency() + amount); }

}  // namespace

// The cost columns follow the key fields: sastats (one key field) puts month m at position m,
// sastatp (two) at m + 1, and the three-field tables at m + 2. For example, March in sastatsp is
// at position 5 and its quantity at 17.
int PurchaseStatsCostPosition(TPurchaseStatsTable table, int month) {
  switch (table) {
    case TPurchaseStatsTable::Sastats:
      return month;
    case TPurchaseStatsTable::Sastatp:
      return month + 1;
    case TPurchaseStatsTable::Sastatsp:
    case TPurchaseStatsTable::Sastatmp:
      break;
  }
  return month + 2;
}

// All non-stock lines share one product key, so their values pool into the same product rows.
QString StatsLineCode(const TReceiptStatsLine& line) { return NonStock(line) ? QStringLiteral("ns ") : line.LineCode; }
QString StatsItemCode(const TReceiptStatsLine& line) {
  return NonStock(line) ? QStringLiteral("non-stock") : line.ItemCode;
}

TPurchaseStats::TPurchaseStats(Database& db)
    : sastats_(db, QStringLiteral("sastats")),
      sastatp_(db, QStringLiteral("sastatp")),
      sastatsp_(db, QStringLiteral("sastatsp")),
      sastatmp_(db, QStringLiteral("sastatmp")) {
  for (Table* t : {&sastats_, &sastatp_, &sastatsp_, &sastatmp_}) t->Open();
}

Table& TPurchaseStats::Of(TPurchaseStatsTable t) {
  switch (t) {
    case TPurchaseStatsTable::Sastats:
      return sastats_;
    case TPurchaseStatsTable::Sastatp:
      return sastatp_;
    case TPurchaseStatsTable::Sastatsp:
      return sastatsp_;
    case TPurchaseStatsTable::Sastatmp:
      break;
  }
  return sastatmp_;
}

QVariantList TPurchaseStats::Key(TPurchaseStatsTable t, const TReceiptStatsLine& line) const {
  const QString lineCode = StatsLineCode(line);
  const QString itemCode = StatsItemCode(line);
  switch (t) {
    case TPurchaseStatsTable::Sastats:
      return {line.Supplier};
    case TPurchaseStatsTable::Sastatp:
      return {lineCode, itemCode};
    case TPurchaseStatsTable::Sastatsp:
      return {line.Supplier, lineCode, itemCode};
    case TPurchaseStatsTable::Sastatmp:
      break;
  }
  return {line.Store, lineCode, itemCode};
}

void TPurchaseStats::Lock(TLockedWrite& write, const TReceiptStatsLine& line) {
  for (TPurchaseStatsTable t : kOrder) {
    Table& table = Of(t);
    // Only rows that exist now are locked; a missing row is appended later, inside the write.
    if (table.FindKey(Key(t, line))) write.Lock(table);
  }
}

void TPurchaseStats::Post(TLockedWrite& write, const TReceiptStatsLine& line) {
  const int po = OrderNumberValue(line.OrderNumber);
  if (!line.Date.isValid()) throw Exception(QStringLiteral("A receipt line without a valid date has no month."));
  for (TPurchaseStatsTable t : kOrder) PostTo(write, t, line, po);
}

void TPurchaseStats::PostTo(TLockedWrite& write, TPurchaseStatsTable t, const TReceiptStatsLine& line, int po) {
  Table& table = Of(t);
  const QVariantList key = Key(t, line);
  const bool supplierTable = SupplierTable(t);
  auto home = [&](Currency amount) { return ConvertAmount(1, line.SupplierCurrency, amount); };
  const int month = line.Date.month();
  const int costAt = PurchaseStatsCostPosition(t, month);

  auto fill = [&] {
    AddCurrency(table.Fields(costAt), supplierTable ? line.LineTotal : home(line.LineTotal));
    TField& qty = table.Fields(costAt + 12);
    qty.SetAsFloat(qty.AsFloat() + line.Qty);
    table.FieldByName(QStringLiteral("Date")).SetAsDate(line.Date);
    // A receipt without an order leaves the row's PO as it was.
    if (po >= 0) table.FieldByName(QStringLiteral("PO")).SetAsInteger(po);
    // The supplier-only table sastats does not take the unit price.
    if (t != TPurchaseStatsTable::Sastats)
      table.FieldByName(QStringLiteral("Cost")).SetAsCurrency(supplierTable ? line.Price : home(line.Price));
    table.FieldByName(QStringLiteral("Total")).SetAsCurrency(supplierTable ? line.ReceiptTotal : home(line.ReceiptTotal));
  };
  // Any failure while filling or posting cancels the pending edit or insert, so the cursor is not
  // left in edit when the exception goes on.
  auto cancelOnFailure = [&](const std::function<void()>& work) {
    try {
      work();
    } catch (...) {
      if (table.State() == dsEdit || table.State() == dsInsert) table.Cancel();
      throw;
    }
  };

  // A row appended by another station between the search and the append is
  // found on the second round.
  for (int round = 0; round < 2; ++round) {
    if (table.FindKey(key)) {
      // Locked before the write when it existed then; else a held row
      // restarts the write, which waits outside.
      table.Edit();
      cancelOnFailure([&] {
        fill();
        table.Post();
      });
      return;
    }
    table.Append();
    bool appended = false;
    cancelOnFailure([&] {
      for (int i = 0; i < key.size(); ++i) table.Fields(i).SetValue(key[i]);
      // The other tables get every numeric field zeroed, so that fill's additions, which read the
      // current value, start from 0.
      if (t != TPurchaseStatsTable::Sastatmp)
        for (int i = static_cast<int>(key.size()); i < table.FieldCount(); ++i) {
          TField& f = table.Fields(i);
          if (f.DataType() == TFieldType::Number || f.DataType() == TFieldType::Money ||
              f.DataType() == TFieldType::Long)
            f.SetAsInteger(0);
        }
      fill();
      try {
        // The savepoint lets a key violation undo only this insert, keeping the rest of the locked
        // write.
        write.Scope().Savepoint([&] { table.Post(); });
        appended = true;
      } catch (const EDBEngineError& e) {
        // A key violation in the first round means another station appended the row: the insert is
        // cancelled and the next round finds the row and edits it. Any other error, or a second
        // violation, propagates.
        if (e.LastCode() != kDbKeyViolation || round > 0) throw;
        table.Cancel();
      }
    });
    if (appended) return;
  }
}
