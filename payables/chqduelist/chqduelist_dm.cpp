#include "payables/chqduelist/chqduelist_dm.h"

#include <QSet>
#include <algorithm>
#include <array>

#include "ledger/entry.h"
#include "payables/common/cheque_tables.h"
#include "payables/common/payables_profile.h"
#include "runtime/db/locked_write.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"

struct TChequeSettings {
  std::array<int, 5> PayablesAccounts{};  // by `Sup_currency`
  std::array<int, 7> DisbAccounts{};      // `Ctrl_ap_disb_accnt2` .. 8: slots 3 to 9
  bool DiscountAccountExists = false;     // slot 3's account is in `glm`
  TCurrencyWords Words;
};

namespace {

// The memory of each sort of the build's statements (the lines statement
// orders every due row of the selected suppliers: about 55 MB for 500,000
// rows), so that they sort in memory rather than in temporary files
// (TAtomicWrite::SetLargeSets).
constexpr int kSortMemoryMb = 128;

QString Numbered(const char* stem, int n) { return QString::fromLatin1(stem) + QString::number(n); }

// The named values of a statement, bound once it is written.
class TBinds {
 public:
  QString Add(const QVariant& value) {
    const QString name = QStringLiteral("v%1").arg(values_.size());
    values_.append({name, value});
    return QLatin1Char(':') + name;
  }
  void BindTo(Query& q) const {
    for (const auto& [name, value] : values_) q.SetParam(name, value);
  }

 private:
  QList<QPair<QString, QVariant>> values_;
};

// The supplier filter as SQL on `sup` under the alias `s`: the bank account,
// From and To (byte order, as the text columns compare), the list.
QString SupplierCondition(const TChequeListRequest& r, TBinds& binds) {
  QString sql = QStringLiteral("s.sup_bank_account = ") + binds.Add(r.Bank.Account);
  if (!r.FromSupplier.isEmpty()) sql += QStringLiteral(" AND s.sup_code >= ") + binds.Add(r.FromSupplier);
  if (!r.ToSupplier.isEmpty()) sql += QStringLiteral(" AND s.sup_code <= ") + binds.Add(r.ToSupplier);
  if (!r.Suppliers.isEmpty()) {
    QStringList in;
    for (const QString& code : r.Suppliers) in << binds.Add(code);
    sql += QStringLiteral(" AND s.sup_code IN (") + in.join(QLatin1Char(',')) + QLatin1Char(')');
  }
  return sql;
}

// The early-payment discount of a row, `RoundCents` of the exact product of
// its amount and the supplier's percentage, as the backend stores money. On
// SQLite (amounts in 1/10000, the percentage a double) the percentage is
// taken to four decimals and the product is computed on integers; on
// PostgreSQL on numeric, the percentage given as numeric (from its decimal
// text).
QString RowDiscount(TDbBackend backend, const QString& amount, const QString& percentage) {
  if (backend == TDbBackend::PostgreSQL) return QStringLiteral("ROUND(%1 * %2 / 100, 2)").arg(amount, percentage);
  const QString product = QStringLiteral("%1 * CAST(ROUND(%2 * 10000) AS INTEGER)").arg(amount, percentage);
  // product / 10^8 is the discount in cents; halves away from zero.
  return QStringLiteral("(CASE WHEN %1 >= 0 THEN (%1 + 50000000) / 100000000 ELSE (%1 - 50000000) / 100000000 END) * 100")
      .arg(product);
}

// The selected suppliers that get a line (an invoice whose rows due add up
// to something else than 0), as `n`, numbered `k` in code order, with their
// percentage `pct` (numeric on PostgreSQL). The query stops at each
// supplier's first such invoice, so that the lines need no ranking of their
// own (a sort of every line).
QString NumberedSuppliers(TDbBackend backend, const QString& filter, const QString& dueRows) {
  const QString percentage = backend == TDbBackend::PostgreSQL ? QStringLiteral("CAST(s.sup_pmt_discount AS numeric)")
                                                               : QStringLiteral("s.sup_pmt_discount");
  return QStringLiteral("n AS (SELECT s.sup_code AS code, %1 AS pct, ROW_NUMBER() OVER (ORDER BY s.sup_code) AS k FROM sup s"
                        " WHERE %2 AND EXISTS (SELECT 1 FROM cap c WHERE c.cap_supplier = s.sup_code AND %3"
                        "  GROUP BY c.cap_invoice HAVING SUM(c.cap_amount) <> 0))")
      .arg(percentage, filter, dueRows);
}

// The cheques' sums of the lines: per cheque number `seq`, the lines' total
// `a` and discounts `e` as money counts, the supplier `sup_code` and its
// `sup_currency`, by number. All the lines of a number are one supplier's,
// so they are summed by number alone and stream in the order of the lines'
// index instead of being sorted.
QString ChequeSums(const TSqlDialect& d) {
  return QStringLiteral("SELECT t.seq, t.a, t.e, s.sup_code, s.sup_currency FROM ("
                        " SELECT apchqd_seq AS seq, MIN(apchqd_fou) AS fou, %1 AS a, %2 AS e FROM apchqd GROUP BY apchqd_seq) t"
                        " JOIN sup s ON s.sup_code = t.fou ORDER BY t.seq")
      .arg(d.MoneyCount(QStringLiteral("SUM(apchqd_montant)")), d.MoneyCount(QStringLiteral("SUM(apchqd_esc)")));
}

TChequeSettings ReadSettings(Database& db) {
  Table ctrl(db, QStringLiteral("ctrl"));
  ctrl.Open();
  TChequeSettings s;
  s.PayablesAccounts = ControlAccounts(ctrl, PayablesProfile());
  for (int i = 0; i < 7; ++i)
    s.DisbAccounts[static_cast<size_t>(i)] = ctrl.FieldByName(Numbered("Ctrl_ap_disb_accnt", i + 2)).AsInteger();
  s.Words = CurrencyWordsFromCtrl(ctrl);
  Table glm(db, QStringLiteral("glm"));
  glm.Open();
  s.DiscountAccountExists = glm.FindKey({s.DisbAccounts[0]});
  return s;
}

}  // namespace

TChequeListCheck CheckChequeListRequest(const TChequeListRequest& r) {
  if (!r.PrintingDate.isValid()) return TChequeListCheck::PrintingDate;
  if (!r.DueBefore.isValid()) return TChequeListCheck::DueDate;
  if (r.Bank.Account == 0 || r.Bank.Slot < 1 || r.Bank.Slot > kBankAccountSlots) return TChequeListCheck::NoBank;
  return TChequeListCheck::Ok;
}

EChequeListRefused::EChequeListRefused(TChequeListCheck check)
    : Exception(QStringLiteral("The list of cheques to be issued was not built: %1.")
                    .arg(check == TChequeListCheck::NoBank ? QStringLiteral("no bank account is chosen")
                                                           : QStringLiteral("a date is not valid"))),
      Check(check) {}

EChequeListRefused::~EChequeListRefused() = default;

int TChequeListBuilder::Create_cheque_list(const TChequeListRequest& request, TRetryWait& wait) {
  const TChequeListCheck check = CheckChequeListRequest(request);
  if (check != TChequeListCheck::Ok) throw EChequeListRefused(check);
  Table ctrl(db_, QStringLiteral("ctrl"));
  ctrl.Open();
  TLockedWrite write(db_, wait);
  int cheques = 0;
  write.Run(
      [&] {
        ctrl.First();
        if (!ctrl.Eof()) write.Lock(ctrl);
      },
      [&] {
        Fill(request, write);
        Query count(db_, QStringLiteral("SELECT COUNT(*) AS n FROM apchqh"));
        count.Open();
        cheques = static_cast<int>(count.AsInteger(QStringLiteral("n")));
      });
  return cheques;
}

void TChequeListBuilder::Fill(const TChequeListRequest& request, TLockedWrite& write) {
  const TChequeSettings settings = ReadSettings(db_);
  write.Scope().SetLargeSets(kSortMemoryMb);
  // The old list goes whole, at once rather than row by row.
  write.EmptyTable(QStringLiteral("apchqd"));
  write.EmptyTable(QStringLiteral("apchqh"));
  Step(TChequeListStep::Emptied);
  Query sums(db_);
  Add_cheque_line(request, settings.DiscountAccountExists, sums);
  Step(TChequeListStep::LinesWritten);
  const int written = Add_cheque_header(request, settings, sums);
  Step(TChequeListStep::ChequesWritten);
  if (request.IncludeRecurring) {
    CopyRecurringCheques(request, written);
    Step(TChequeListStep::RecurringCopied);
  }
  Delete_negative_cheques();
  Step(TChequeListStep::NegativesRemoved);
}

// One line per invoice of the selected suppliers, from their rows due up to
// the date, in one statement. An invoice's due date and date are those of
// its first row in `cap` key order; its rows' discounts count when that due
// date lies in the window (both bounds included), and the line takes them
// only when the discount account exists and they add up to a credit for
// the bank (a net credit takes none). An invoice whose rows add up to 0
// gets no line. Lines are numbered by supplier (rows + 1 for each cheque:
// the list is empty) and added in invoice order.
void TChequeListBuilder::Add_cheque_line(const TChequeListRequest& request, bool discountAccountExists, Query& sums) {
  TBinds binds;
  const QString filter = SupplierCondition(request, binds);
  const QString due = binds.Add(request.DueBefore);
  const QString printing = binds.Add(request.PrintingDate);
  const QString takes = binds.Add(discountAccountExists ? 1 : 0);
  const QString dueRows = QStringLiteral("(c.cap_du_date IS NULL OR c.cap_du_date <= %1)").arg(due);
  const QString suppliers = NumberedSuppliers(db_.Backend(), filter, dueRows);
  QString select;
  if (db_.Backend() == TDbBackend::SQLite) {
    // One pass over `cap` in key order, grouped as it streams. With a
    // single MIN() in the query, SQLite takes the bare columns (the number,
    // the date and due date) from the row holding the minimum: the key
    // (reference, date, type) as one text that sorts as the key does, the
    // reference in hexadecimal so that a shorter reference sorts first
    // whatever follows.
    const QString discount =
        QStringLiteral("SUM(%1)").arg(RowDiscount(db_.Backend(), QStringLiteral("c.cap_amount"), QStringLiteral("n.pct")));
    const QString taken =
        QStringLiteral("CASE WHEN %1 = 1 AND c.cap_du_date >= %2 AND c.cap_du_date <= %3 AND %4 > 0 THEN %4 ELSE 0 END")
            .arg(takes, printing, due, discount);
    select = QStringLiteral(
                 "SELECT seq, sup, inv, d0, due0, a, e, a - e FROM ("
                 " WITH %1"
                 " SELECT n.k AS seq, c.cap_supplier AS sup, c.cap_invoice AS inv, c.cap_date AS d0, c.cap_du_date AS due0,"
                 "  SUM(c.cap_amount) AS a, %3 AS e, MIN(hex(c.cap_ref) || ' ' || c.cap_date || ' ' || c.cap_type) AS first_key"
                 " FROM n JOIN cap c ON c.cap_supplier = n.code WHERE %2"
                 " GROUP BY c.cap_supplier, c.cap_invoice HAVING SUM(c.cap_amount) <> 0"
                 " ORDER BY c.cap_supplier, c.cap_invoice)")
                 .arg(suppliers, dueRows, taken);
  } else {
    // The rows sorted once in key order, the supplier's number standing for
    // its code (it numbers the codes in order, and an integer compares
    // faster than a text); each invoice's sums taken by window over its rows
    // and its first row kept (DISTINCT ON), with the dates of that row; the
    // lines written in that order. The discounts of an invoice count or not
    // as a whole (by its first row's due date), so every row's discount is
    // summed and the sum taken or not.
    select = QStringLiteral(
                 "WITH %1"
                 " SELECT k, sup, inv, d0, due0, a, e, a - e FROM ("
                 "  SELECT k, sup, inv, d0, due0, a,"
                 "   CASE WHEN %5 = 1 AND due0 >= %4 AND due0 <= %3 AND dsum > 0 THEN dsum ELSE 0 END AS e FROM ("
                 "    SELECT DISTINCT ON (n.k, c.cap_invoice) n.k, c.cap_supplier AS sup, c.cap_invoice AS inv,"
                 "     c.cap_date AS d0, c.cap_du_date AS due0, SUM(c.cap_amount) OVER w AS a, SUM(%6) OVER w AS dsum"
                 "    FROM n JOIN cap c ON c.cap_supplier = n.code WHERE %2"
                 "    WINDOW w AS (PARTITION BY n.k, c.cap_invoice ORDER BY c.cap_ref, c.cap_date, c.cap_type"
                 "     ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING)"
                 "    ORDER BY n.k, c.cap_invoice, c.cap_ref, c.cap_date, c.cap_type"
                 "  ) f WHERE a <> 0"
                 " ) g ORDER BY k, inv")
                 .arg(suppliers, dueRows, due, printing, takes,
                      RowDiscount(db_.Backend(), QStringLiteral("c.cap_amount"), QStringLiteral("n.pct")));
  }
  Query lines(db_, QStringLiteral("INSERT INTO apchqd (apchqd_seq, apchqd_fou, apchqd_invoice, apchqd_date, apchqd_du_date,"
                                  " apchqd_montant, apchqd_esc, apchqd_payment) ") +
                       select);
  binds.BindTo(lines);
  lines.ExecSql();
  sums.SetSql(ChequeSums(db_.Dialect()));
  sums.Open();
}

// The cheques of the lines: the supplier's name and address, the payables
// account of its currency (0 for a currency outside 0 to 4), its bank
// account and the disbursement accounts; slot 1 the lines' total, slot 3
// their discounts (a credit), slot 2 the bank's credit, the amount and its
// words. Every cheque is written by one statement: its figures and words
// are bound as one set of rows, the rest comes from `sup` and the request.
// Returns the cheques written.
int TChequeListBuilder::Add_cheque_header(const TChequeListRequest& request, const TChequeSettings& settings,
                                          Query& sums) {
  using T = TFieldType;
  const TSqlDialect& d = db_.Dialect();
  const QList<TFieldDef> fields = ChequeHeaderFields();
  // A text field takes at most its width, as a record's field does.
  auto cut = [&](const char* field, const QString& value) {
    for (const TFieldDef& f : fields)
      if (f.Name.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
        return QStringLiteral("substr(%1, 1, %2)").arg(value).arg(f.Size);
    throw std::logic_error("no such cheque field");
  };
  const QList<TSqlDialect::TBoundColumn> columns{{QStringLiteral("seq"), T::Long},   {QStringLiteral("fou"), T::Text},
                                                 {QStringLiteral("accnt1"), T::Long}, {QStringLiteral("dist1"), T::Money},
                                                 {QStringLiteral("dist2"), T::Money}, {QStringLiteral("dist3"), T::Money},
                                                 {QStringLiteral("amount"), T::Money}, {QStringLiteral("words"), T::Text}};
  QList<QList<QVariant>> cheques;
  for (sums.First(); !sums.Eof(); sums.Next()) {
    const Currency total = Currency::FromCount(sums.AsMoneyCount(QStringLiteral("a")));
    const Currency discount = Currency::FromCount(sums.AsMoneyCount(QStringLiteral("e")));
    const Currency amount = total - discount;
    const int currency = static_cast<int>(sums.AsInteger(QStringLiteral("sup_currency")));
    TChequeCurrency words;
    words.HasSupplier = true;
    words.SupplierCurrency = currency;
    words.Bank = &request.Bank;
    const bool knownCurrency = currency >= 0 && currency < 5;
    cheques.append({sums.AsInteger(QStringLiteral("seq")), sums.AsString(QStringLiteral("sup_code")),
                    knownCurrency ? settings.PayablesAccounts[static_cast<size_t>(currency)] : 0,
                    qint64{total.Count()}, qint64{(-amount).Count()}, qint64{(-discount).Count()}, qint64{amount.Count()},
                    AmountInWords(TChequeWordsCopy::DueList, amount, request.Language, settings.Words, words)});
  }
  if (cheques.isEmpty()) return 0;
  TBinds binds;
  QStringList targets{QStringLiteral("apchqh_seq"), QStringLiteral("apchqh_fou"), QStringLiteral("apchqh_date_imp")};
  QStringList values{QStringLiteral("v.seq"), QStringLiteral("s.sup_code"), binds.Add(request.PrintingDate)};
  const std::array<std::pair<const char*, const char*>, 7> address{{{"Apchqh_nom", "s.sup_name"},
                                                                    {"Apchqh_adr1", "s.sup_adr1"},
                                                                    {"Apchqh_adr2", "s.sup_adr2"},
                                                                    {"Apchqh_city", "s.sup_city"},
                                                                    {"Apchqh_code_postal", "s.sup_postal_code"},
                                                                    {"Apchqh_prov", "s.sup_prov"},
                                                                    {"Apchqh_country", "s.sup_country"}}};
  for (const auto& [field, column] : address) {
    targets << QString::fromLatin1(field).toLower();
    values << cut(field, QString::fromLatin1(column));
  }
  targets << QStringLiteral("apchqh_accnt1") << QStringLiteral("apchqh_accnt2");
  values << QStringLiteral("v.accnt1") << QStringLiteral("s.sup_bank_account");
  for (int slot = 3; slot <= 9; ++slot) {
    targets << Numbered("apchqh_accnt", slot);
    values << binds.Add(settings.DisbAccounts[static_cast<size_t>(slot - 3)]);
  }
  targets << QStringLiteral("apchqh_accnt10");
  values << QStringLiteral("0");
  for (int slot = 1; slot <= kChequeSlots; ++slot) {
    targets << Numbered("apchqh_dist", slot);
    values << (slot <= 3 ? Numbered("v.dist", slot) : QStringLiteral("0"));
  }
  targets << QStringLiteral("apchqh_montant") << QStringLiteral("apchqh_desc");
  values << QStringLiteral("v.amount") << cut("Apchqh_desc", QStringLiteral("v.words"));
  const QString rows = binds.Add(d.BoundRowsValue(columns, cheques));
  Query write(db_, QStringLiteral("INSERT INTO apchqh (%1) SELECT %2 FROM %3 JOIN sup s ON s.sup_code = v.fou ORDER BY v.seq")
                       .arg(targets.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
                            d.BoundRows(rows, columns, QStringLiteral("v"))));
  binds.BindTo(write);
  write.ExecSql();
  return static_cast<int>(cheques.size());
}

// The recurring cheques of the bank account whose supplier is blank or one
// of the selected suppliers, in table order, each under the next number
// (rows + 1), copied by position with its lines.
void TChequeListBuilder::CopyRecurringCheques(const TChequeListRequest& request, int written) {
  TBinds binds;
  Query selected(db_, QStringLiteral("SELECT s.sup_code FROM sup s WHERE %1").arg(SupplierCondition(request, binds)));
  binds.BindTo(selected);
  selected.Open();
  QSet<QString> suppliers;
  for (; !selected.Eof(); selected.Next()) suppliers.insert(selected.AsString(QStringLiteral("sup_code")));
  Table rech(db_, QStringLiteral("recchqh")), recd(db_, QStringLiteral("recchqd"));
  Table apch(db_, QStringLiteral("apchqh")), apcd(db_, QStringLiteral("apchqd"));
  for (Table* t : {&rech, &recd, &apch, &apcd}) t->Open();
  recd.SetIndexName(QStringLiteral("BySeq"));
  int number = written;
  for (rech.First(); !rech.Eof(); rech.Next()) {
    const QString supplier = rech.FieldByName(QStringLiteral("Apchqh_fou")).AsString();
    if (!supplier.isEmpty() && !suppliers.contains(supplier)) continue;
    if (rech.FieldByName(QStringLiteral("Apchqh_accnt2")).AsInteger() != request.Bank.Account) continue;
    ++number;
    apch.Append();
    CopyChequeRecord(rech, apch, true);
    apch.FieldByName(QStringLiteral("Apchqh_seq")).SetAsInteger(number);
    apch.Post();
    const int from = rech.FieldByName(QStringLiteral("Apchqh_seq")).AsInteger();
    recd.SetRange({from}, {from});
    for (recd.First(); !recd.Eof(); recd.Next()) {
      apcd.Append();
      CopyChequeRecord(recd, apcd, true);
      apcd.FieldByName(QStringLiteral("Apchqd_seq")).SetAsInteger(number);
      apcd.Post();
    }
  }
}

void TChequeListBuilder::Delete_negative_cheques() {
  Query(db_, QStringLiteral("DELETE FROM apchqd WHERE apchqd_seq IN (SELECT apchqh_seq FROM apchqh WHERE apchqh_montant < 0)"))
      .ExecSql();
  Query(db_, QStringLiteral("DELETE FROM apchqh WHERE apchqh_montant < 0")).ExecSql();
}

Tchqduelist_dm::Tchqduelist_dm(QObject* owner) : TModuleData(owner) { setObjectName(QStringLiteral("chqduelist_dm")); }
Tchqduelist_dm::~Tchqduelist_dm() = default;

void Tchqduelist_dm::CreateTables() {
  Ctrl = AddTable(QStringLiteral("ctrl"));
  Glm = AddTable(QStringLiteral("glm"));
  Apchqh = AddTable(QStringLiteral("apchqh"));
  Apchqd = AddTable(QStringLiteral("apchqd"));
}

int Tchqduelist_dm::Create_cheque_list(const TChequeListRequest& request, TRetryWait& wait) {
  return TChequeListBuilder(*Db()).Create_cheque_list(request, wait);
}

bool Tchqduelist_dm::ListHasCheques() {
  Query q(*Db(), QStringLiteral("SELECT COUNT(*) AS n FROM apchqh"));
  q.Open();
  return q.AsInteger(QStringLiteral("n")) > 0;
}
