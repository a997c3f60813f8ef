/*
 * Builds the shared books in a test database and provides a sample journal line and a helper that
 * overwrites the control record's currencies. CreateBooks creates the five tables first, then
 * fills `ctrl` with one row and `Periods` with fourteen rows, each row going through Open, Append,
 * field sets and Post. SetCtrlCurrencies only sets fields on the current record and never posts,
 * so the caller must put `ctrl` into edit or append state first and post it afterwards.
 */
#include "tests/runtime/books/books_fixture.h"

#include "runtime/books/ctrl.h"
#include "runtime/books/scratch.h"
#include "runtime/db/table.h"

void CreateBooks(Database& db) {
  // Every table must exist before a Table object opens it below.
  for (const TTableDef& def : {CtrlTableDef(), PeriodsTableDef(), TjlhTableDef(), TjldTableDef(), VirmemTableDef()})
    db.CreateTable(def);
  Table ctrl(db, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.Append();
  ctrl.FieldByName(QStringLiteral("Ctrl_ap_period")).SetAsInteger(4);
  ctrl.FieldByName(QStringLiteral("Ctrl_ar_period")).SetAsInteger(9);
  const char* signs[] = {"US", "€", "£", "¥"};
  // Currency c takes signs[c - 1] and rates[c - 1], so currency 2 gets "€" and 1.47.
  const double rates[] = {1.35, 1.47, 1.71, 0.0091};
  for (int c = 1; c <= 4; ++c) {
    ctrl.FieldByName(QStringLiteral("Ctrl_curr%1_name").arg(c)).SetAsString(QStringLiteral("Currency %1").arg(c));
    ctrl.FieldByName(QStringLiteral("Ctrl_curr%1_rate").arg(c)).SetAsFloat(rates[c - 1]);
    ctrl.FieldByName(QStringLiteral("Ctrl_curr%1_sign").arg(c)).SetAsString(QString::fromUtf8(signs[c - 1]));
  }
  // A single Post after all fields are set keeps `ctrl` at exactly one row.
  ctrl.Post();
  Table periods(db, QStringLiteral("Periods"));
  periods.Open();
  // The bound is inclusive, giving fourteen rows, periods 0 to 13, each posted on its own.
  for (int p = 0; p <= 13; ++p) {
    periods.Append();
    periods.FieldByName(QStringLiteral("Period_no")).SetAsInteger(p);
    periods.FieldByName(QStringLiteral("Period_mth")).SetAsString(QStringLiteral("Period %1").arg(p));
    periods.Post();
  }
}

TJournalLine SampleLine(const QString& reference, Currency debit, Currency credit) {
  TJournalLine line;
  line.Period = 4;
  line.Journal = 3;
  line.Reference = reference;
  line.Date = QDate(2024, 3, 15);
  line.Memo = QStringLiteral("Supplier A");
  line.Account = 2100;
  line.Description = QStringLiteral("Line of ") + reference;
  line.Debit = debit;
  line.Credit = credit;
  return line;
}

void SetCtrlCurrencies(Table& ctrl, const std::array<const char*, 4>& names, const std::array<double, 4>& rates,
                       const std::array<const char*, 4>* signs) {
  for (int k = 1; k <= 4; ++k) {
    // k is the 1-based number used in the field names, and i is the 0-based array index.
    const auto i = static_cast<size_t>(k - 1);
    ctrl.FieldByName(QStringLiteral("Ctrl_curr%1_name").arg(k)).SetAsString(QString::fromUtf8(names[i]));
    ctrl.FieldByName(QStringLiteral("Ctrl_curr%1_rate").arg(k)).SetAsFloat(rates[i]);
    // With a null `signs`, the stored signs are left as they were.
    if (signs) ctrl.FieldByName(QStringLiteral("Ctrl_curr%1_sign").arg(k)).SetAsString(QString::fromUtf8((*signs)[i]));
  }
}
