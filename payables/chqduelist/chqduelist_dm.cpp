#include "payables/chqduelist/chqduelist_dm.h"

#include <QSet>

#include "ledger/entry.h"
#include "payables/common/cheque_tables.h"
#include "payables/common/payables_profile.h"
#include "runtime/db/locked_write.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"

namespace {

// Positions of the line fields (ChequeLineFields).
enum TLineField { kLineSeq = 0, kLineFou = 2, kLineInvoice, kLineDate, kLineDueDate, kLineAmount, kLineDiscount, kLinePayment };

// Cheques and lines are appended in batches of this many records.
constexpr int kWriteBatch = 1000;
// Payables rows read per statement.
constexpr int kReadWindow = 4096;

QString Numbered(const char* stem, int n) { return QString::fromLatin1(stem) + QString::number(n); }

// The supplier filter as SQL on `sup` (fields of alias `prefix`), each value
// written by `bind`, which returns its placeholder.
QString SupplierCondition(const TChequeListRequest& r, const QString& prefix,
                          const std::function<QString(const QVariant&)>& bind) {
  QString sql = prefix + QStringLiteral("sup_bank_account = ") + bind(r.Bank.Account);
  if (!r.FromSupplier.isEmpty()) sql += QStringLiteral(" AND ") + prefix + QStringLiteral("sup_code >= ") + bind(r.FromSupplier);
  if (!r.ToSupplier.isEmpty()) sql += QStringLiteral(" AND ") + prefix + QStringLiteral("sup_code <= ") + bind(r.ToSupplier);
  if (!r.Suppliers.isEmpty()) {
    QStringList in;
    for (const QString& code : r.Suppliers) in << bind(code);
    sql += QStringLiteral(" AND ") + prefix + QStringLiteral("sup_code IN (") + in.join(QLatin1Char(',')) + QLatin1Char(')');
  }
  return sql;
}

// What every cheque of the build takes from the control record.
struct TChequeSettings {
  std::array<int, 5> PayablesAccounts{};  // by `Sup_currency`
  std::array<int, 7> DisbAccounts{};      // `Ctrl_ap_disb_accnt2` .. 8: slots 3 to 9
  bool DiscountAccountExists = false;     // slot 3's account is in `glm`
  TCurrencyWords Words;
};

TChequeSettings ReadSettings(Database& db, Table& ctrl) {
  TChequeSettings s;
  s.PayablesAccounts = ControlAccounts(ctrl, PayablesProfile());
  for (int i = 0; i < 7; ++i) s.DisbAccounts[static_cast<size_t>(i)] = ctrl.FieldByName(Numbered("Ctrl_ap_disb_accnt", i + 2)).AsInteger();
  s.Words = CurrencyWordsFromCtrl(ctrl);
  Table glm(db, QStringLiteral("glm"));
  glm.Open();
  s.DiscountAccountExists = glm.FindKey({s.DisbAccounts[0]});
  return s;
}

// Writes the cheques and their lines in batches, numbering the cheques from
// the rows already written (rows + 1).
class TChequeWriter {
 public:
  TChequeWriter(Database& db, const TChequeListRequest& request, const TChequeSettings& settings)
      : request_(request), settings_(settings), headers_(db, QStringLiteral("apchqh")), lines_(db, QStringLiteral("apchqd")) {
    headers_.Open();
    lines_.Open();
  }

  // The next cheque's number.
  int NextNumber() const { return written_ + 1; }

  void Add(TChequeDraft cheque) {
    ++written_;
    pending_.push_back({written_, std::move(cheque)});
    pendingLines_ += static_cast<int>(pending_.back().second.Lines.size());
    if (static_cast<int>(pending_.size()) >= kWriteBatch || pendingLines_ >= kWriteBatch) Flush();
  }

  void Flush() {
    if (pending_.empty()) return;
    headers_.AppendRecords(static_cast<int>(pending_.size()), [&](int i) { FillHeader(pending_[static_cast<size_t>(i)]); });
    std::vector<std::pair<int, const TChequeLine*>> lines;
    for (const auto& [seq, cheque] : pending_)
      for (const TChequeLine& line : cheque.Lines) lines.push_back({seq, &line});
    lines_.AppendRecords(static_cast<int>(lines.size()), [&](int i) {
      const auto& [seq, line] = lines[static_cast<size_t>(i)];
      const QString& supplier = SupplierOf(seq);
      lines_.Fields(kLineSeq).SetAsInteger(seq);
      lines_.Fields(kLineFou).SetAsString(supplier);
      lines_.Fields(kLineInvoice).SetAsString(line->Invoice);
      lines_.Fields(kLineDate).SetAsDate(line->Date);
      lines_.Fields(kLineDueDate).SetAsDate(line->DueDate);
      lines_.Fields(kLineAmount).SetAsCurrency(line->A);
      lines_.Fields(kLineDiscount).SetAsCurrency(line->Discount);
      lines_.Fields(kLinePayment).SetAsCurrency(line->Payment());
    });
    pending_.clear();
    pendingLines_ = 0;
  }

  int Written() const { return written_; }

 private:
  const QString& SupplierOf(int seq) const { return pending_[static_cast<size_t>(seq - pending_.front().first)].second.Supplier; }

  void FillHeader(const std::pair<int, TChequeDraft>& item) {
    const auto& [seq, c] = item;
    auto f = [&](const QString& name) -> TField& { return headers_.FieldByName(name); };
    f(QStringLiteral("Apchqh_seq")).SetAsInteger(seq);
    f(QStringLiteral("Apchqh_fou")).SetAsString(c.Supplier);
    f(QStringLiteral("Apchqh_date_imp")).SetAsDate(request_.PrintingDate);
    f(QStringLiteral("Apchqh_nom")).SetAsString(c.Name);
    f(QStringLiteral("Apchqh_adr1")).SetAsString(c.Adr1);
    f(QStringLiteral("Apchqh_adr2")).SetAsString(c.Adr2);
    f(QStringLiteral("Apchqh_city")).SetAsString(c.City);
    f(QStringLiteral("Apchqh_code_postal")).SetAsString(c.PostalCode);
    f(QStringLiteral("Apchqh_prov")).SetAsString(c.Prov);
    f(QStringLiteral("Apchqh_country")).SetAsString(c.Country);
    const bool knownCurrency = c.SupCurrency >= 0 && c.SupCurrency < 5;
    f(QStringLiteral("Apchqh_accnt1")).SetAsInteger(knownCurrency ? settings_.PayablesAccounts[static_cast<size_t>(c.SupCurrency)] : 0);
    f(QStringLiteral("Apchqh_accnt2")).SetAsInteger(c.BankAccount);
    for (int slot = 3; slot <= 9; ++slot)
      f(Numbered("Apchqh_accnt", slot)).SetAsInteger(settings_.DisbAccounts[static_cast<size_t>(slot - 3)]);
    f(QStringLiteral("Apchqh_accnt10")).SetAsInteger(0);
    const std::array<Currency, 3> dist{c.Dist1, c.Dist2, c.Dist3};
    for (int slot = 1; slot <= kChequeSlots; ++slot)
      f(Numbered("Apchqh_dist", slot)).SetAsCurrency(slot <= 3 ? dist[static_cast<size_t>(slot - 1)] : Currency());
    f(QStringLiteral("Apchqh_Montant")).SetAsCurrency(c.Amount());
    TChequeCurrency currency;
    currency.HasSupplier = true;
    currency.SupplierCurrency = c.SupCurrency;
    currency.Bank = &request_.Bank;
    f(QStringLiteral("Apchqh_desc"))
        .SetAsString(AmountInWords(TChequeWordsCopy::DueList, c.Amount(), request_.Language, settings_.Words, currency));
  }

  const TChequeListRequest& request_;
  const TChequeSettings& settings_;
  Table headers_;
  Table lines_;
  std::vector<std::pair<int, TChequeDraft>> pending_;
  int pendingLines_ = 0;
  int written_ = 0;
};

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

bool InDiscountWindow(const TChequeListRequest& r, const QDate& due) {
  return due.isValid() && r.PrintingDate <= due && due <= r.DueBefore;
}

TChequeDraft Add_cheque_header(const QString& supplier, int supCurrency, double pmtDiscount, int bankAccount) {
  TChequeDraft c;
  c.Supplier = supplier;
  c.SupCurrency = supCurrency;
  c.PmtDiscount = pmtDiscount;
  c.BankAccount = bankAccount;
  return c;
}

void Add_cheque_line(TChequeDraft& cheque, const QString& invoice, const QDate& date, const QDate& due) {
  TChequeLine line;
  line.Invoice = invoice;
  line.Date = date;
  line.DueDate = due;
  cheque.Lines.push_back(std::move(line));
}

void AddChequeRow(TChequeDraft& cheque, const TChequeListRequest& request, Currency amount) {
  TChequeLine& line = cheque.Lines.back();
  line.A += amount;
  line.B -= amount;
  if (InDiscountWindow(request, line.DueDate)) {
    const Currency d = PercentOf(amount, cheque.PmtDiscount);
    line.B += d;
    line.C -= d;
  }
}

void CloseChequeLine(TChequeDraft& cheque, bool discountAccountExists) {
  TChequeLine& line = cheque.Lines.back();
  if (line.A == Currency()) {
    cheque.Lines.pop_back();
    return;
  }
  if (discountAccountExists && line.C < Currency()) {
    line.Discount = -line.C;
  } else {
    // No discount without a discount account, nor on a net credit: the
    // bank pays the whole total.
    line.B = -line.A;
    line.C = Currency();
    line.Discount = Currency();
  }
  cheque.Dist1 += line.A;
  cheque.Dist2 += line.B;
  cheque.Dist3 += line.C;
}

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
        Fill(request);
        Query count(db_, QStringLiteral("SELECT COUNT(*) AS n FROM apchqh"));
        count.Open();
        cheques = static_cast<int>(count.AsInteger(QStringLiteral("n")));
      });
  return cheques;
}

void TChequeListBuilder::Fill(const TChequeListRequest& request) {
  Table ctrl(db_, QStringLiteral("ctrl"));
  ctrl.Open();
  const TChequeSettings settings = ReadSettings(db_, ctrl);

  Query(db_, QStringLiteral("DELETE FROM apchqd")).ExecSql();
  Query(db_, QStringLiteral("DELETE FROM apchqh")).ExecSql();
  Step(TChequeListStep::Emptied);

  // The suppliers of the filter, in the order of `sup`.
  Query sup(db_);
  int param = 0;
  QList<QPair<QString, QVariant>> named;
  const QString supWhere = SupplierCondition(request, QString(), [&](const QVariant& v) {
    const QString name = QStringLiteral("p%1").arg(param++);
    named.append({name, v});
    return QLatin1Char(':') + name;
  });
  sup.SetSql(QStringLiteral("SELECT sup_code, sup_name, sup_adr1, sup_adr2, sup_city, sup_postal_code, sup_prov, sup_country, "
                            "sup_currency, sup_pmt_discount, sup_bank_account FROM sup WHERE %1 ORDER BY sup_code")
                 .arg(supWhere));
  for (const auto& [name, value] : named) sup.SetParam(name, value);
  sup.Open();
  std::vector<TChequeDraft> suppliers;
  suppliers.reserve(static_cast<size_t>(sup.RecordCount()));
  for (; !sup.Eof(); sup.Next()) {
    TChequeDraft c = Add_cheque_header(sup.AsString(QStringLiteral("sup_code")), static_cast<int>(sup.AsInteger(QStringLiteral("sup_currency"))),
                                       sup.AsFloat(QStringLiteral("sup_pmt_discount")),
                                       static_cast<int>(sup.AsInteger(QStringLiteral("sup_bank_account"))));
    c.Name = sup.AsString(QStringLiteral("sup_name"));
    c.Adr1 = sup.AsString(QStringLiteral("sup_adr1"));
    c.Adr2 = sup.AsString(QStringLiteral("sup_adr2"));
    c.City = sup.AsString(QStringLiteral("sup_city"));
    c.PostalCode = sup.AsString(QStringLiteral("sup_postal_code"));
    c.Prov = sup.AsString(QStringLiteral("sup_prov"));
    c.Country = sup.AsString(QStringLiteral("sup_country"));
    suppliers.push_back(std::move(c));
  }
  sup.Close();
  QSet<QString> selected;
  for (const TChequeDraft& c : suppliers) selected.insert(c.Supplier);

  // Their payables rows due up to the date, read in windows in the order of
  // the index on the supplier (the rows of an invoice together), beside the
  // suppliers in the same order.
  TChequeWriter writer(db_, request, settings);
  if (!suppliers.empty()) {
    Table cap(db_, QStringLiteral("cap"));
    cap.SetKeysetOnly(true);
    cap.Open();
    cap.SetIndexName(QStringLiteral("BySupplier"));
    QVariantList binds;
    const QString capSup = SupplierCondition(request, QString(), [&](const QVariant& v) {
      binds << v;
      return QStringLiteral("?");
    });
    binds << request.DueBefore;
    cap.SetFilter(QStringLiteral("cap_supplier IN (SELECT sup_code FROM sup WHERE %1) AND (cap_du_date IS NULL OR cap_du_date <= ?)")
                      .arg(capSup),
                  binds);
    const int fSupplier = cap.FieldByName(QStringLiteral("Cap_supplier")).Index();
    const int fInvoice = cap.FieldByName(QStringLiteral("Cap_invoice")).Index();
    const int fDate = cap.FieldByName(QStringLiteral("Cap_date")).Index();
    const int fDue = cap.FieldByName(QStringLiteral("Cap_du_date")).Index();
    const int fAmount = cap.FieldByName(QStringLiteral("Cap_amount")).Index();
    const QStringList fields{QStringLiteral("Cap_supplier"), QStringLiteral("Cap_invoice"), QStringLiteral("Cap_date"),
                             QStringLiteral("Cap_du_date"), QStringLiteral("Cap_amount")};

    size_t current = 0;
    bool open = false;  // the current supplier has an open line
    auto finishSupplier = [&] {
      if (open) CloseChequeLine(suppliers[current], settings.DiscountAccountExists);
      open = false;
      // A supplier without a line keeps no cheque.
      if (!suppliers[current].Lines.empty()) writer.Add(std::move(suppliers[current]));
    };
    QList<QVariant> key;
    for (bool first = true;; first = false) {
      const int read = cap.VisitRows(
          first ? TRowsFrom::First : TRowsFrom::After, key, kReadWindow,
          [&] {
            const QString supplier = cap.Fields(fSupplier).AsString();
            if (supplier != suppliers[current].Supplier) {
              finishSupplier();
              while (current < suppliers.size() && suppliers[current].Supplier != supplier) ++current;
              if (current == suppliers.size())
                throw Exception(QStringLiteral("The payables rows of supplier %1 came out of order.").arg(supplier));
            }
            TChequeDraft& cheque = suppliers[current];
            const QString invoice = cap.Fields(fInvoice).AsString();
            if (!open || cheque.Lines.back().Invoice != invoice) {
              if (open) CloseChequeLine(cheque, settings.DiscountAccountExists);
              Add_cheque_line(cheque, invoice, cap.Fields(fDate).AsDate(), cap.Fields(fDue).AsDate());
              open = true;
            }
            AddChequeRow(cheque, request, cap.Fields(fAmount).AsCurrency());
            key = cap.OrderKey();
          },
          fields);
      if (read < kReadWindow) break;
    }
    if (current < suppliers.size()) finishSupplier();
  }
  writer.Flush();
  Step(TChequeListStep::ChequesWritten);

  if (request.IncludeRecurring) {
    Table rech(db_, QStringLiteral("recchqh")), recd(db_, QStringLiteral("recchqd"));
    Table apch(db_, QStringLiteral("apchqh")), apcd(db_, QStringLiteral("apchqd"));
    for (Table* t : {&rech, &recd, &apch, &apcd}) t->Open();
    recd.SetIndexName(QStringLiteral("BySeq"));
    int number = writer.Written();
    for (rech.First(); !rech.Eof(); rech.Next()) {
      const QString supplier = rech.FieldByName(QStringLiteral("Apchqh_fou")).AsString();
      if (!supplier.isEmpty() && !selected.contains(supplier)) continue;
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
    Step(TChequeListStep::RecurringCopied);
  }

  Delete_negative_cheques();
  Step(TChequeListStep::NegativesRemoved);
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
