/*
 * Undoes a posted payables transaction in two phases. CheckRow reads the selected `cap` row's own
 * refusals. Plan then gathers the scope of `cap` rows and, for each row, the reconciliation row,
 * journal header or `gla` rows and document copies it removes, plus the `glm` and supplier totals
 * to subtract; it refuses with SharedEntry or PeriodOutside. Undo runs both and hands TLockedWrite
 * a prepare step, which plans again and takes the locks, and a post step, which archives and
 * deletes row by row and then subtracts the totals. TTables holds every cursor, opened once, and a
 * read cache that each check or plan clears first.
 */
#include "payables/payundo/undo_service.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QVariantList>
#include <optional>

#include "runtime/books/company_tables.h"
#include "runtime/db/locked_write.h"
#include "runtime/db/table.h"
#include "runtime/link/linku.h"

namespace {

const QString kPayment = QStringLiteral("2");
const QString kPurchase = QStringLiteral("1");
// The key of a `cap` row, then its amount.
const QStringList kCapKey{QStringLiteral("Cap_supplier"), QStringLiteral("Cap_invoice"), QStringLiteral("Cap_ref"),
                          QStringLiteral("Cap_date"), QStringLiteral("Cap_type"), QStringLiteral("Cap_amount")};

// The journals of the payables documents: purchases (a reference that is
// the invoice) and disbursements and cheques (a payment's reference).
const QList<int> kPurchaseJournals{3, 31, 32, 33, 34, 35};
// A scope row whose reference R is a payment's looks only in kDisbursementJournals; any other row
// looks only in kPurchaseJournals.
const QList<int> kDisbursementJournals{4, 41, 42, 43, 44, 45};

TField& F(Table& t, const char* name) { return t.FieldByName(QLatin1String(name)); }
QString S(Table& t, const char* name) { return F(t, name).AsString(); }

// Compares a type code with a list of literal codes.
bool IsOneOf(const QString& type, std::initializer_list<const char*> types) {
  for (const char* t : types)
    if (type == QLatin1String(t)) return true;
  return false;
}

// Opens `t` on `index` ("" the primary key); a cursor that only reads
// serves its reads by key alone (RowsOf).
void OpenOn(Table& t, const QString& index, bool readOnly) {
  t.SetReadOnly(readOnly);
  t.SetKeysetOnly(readOnly);
  t.Open();
  if (!index.isEmpty()) t.SetIndexName(index);
}

// The row limit given to VisitRows so that a range is read whole in one call.
constexpr int kAllRows = 1000000;

// Runs `visit` on every record of `t` (open on its index, reading only)
// whose leading index fields equal `key` and that passes `filter`: one
// statement.
void Visit(Table& t, const QVariantList& key, const QString& filter, const QVariantList& params,
           const std::function<void()>& visit) {
  // With the same key at both ends, the range holds exactly the records whose leading index fields
  // equal the key. For example, {supplier, invoice} on the `cap` primary key gives every row of
  // that invoice. Range and filter are set on every call, replacing those of the previous read on
  // the cursor.
  t.SetRange(key, key);
  t.SetFilter(filter, params);
  t.VisitRows(TRowsFrom::First, {}, kAllRows, visit);
}

// Moves `t` (open on its primary key) to the record of `key`, unless it
// stands there already (a delete moved it on to the next record); a record
// gone meanwhile fails the write, which then writes nothing.
void Find(Table& t, const QVariantList& key) {
  // Each primary-key field is compared in order with the key value at the same position; the first
  // mismatch falls through to FindKey.
  if (t.State() == dsBrowse && !t.Eof()) {
    const QStringList& fields = t.Def().PrimaryKey;
    bool there = true;
    for (int i = 0; there && i < fields.size(); ++i) there = t.FieldByName(fields[i]).Value() == key.value(i);
    if (there) return;
  }
  if (!t.FindKey(key))
    throw Exception(QStringLiteral("A row of \"%1\" that the undo removes was changed by another station meanwhile: "
                                   "nothing was undone.")
                        .arg(t.TableName()));
}

// A new row of `archive` with every field of the current record of `from`
// but its autoincrement row number; `more` sets the archive's own fields.
void Archive(Table& from, Table& archive, const std::function<void()>& more = {}) {
  // Fields are matched by name. Archive fields missing from `from` keep what Append gave them, and
  // source fields missing from the archive are dropped. Autoincrement fields on either side are
  // skipped so that the archive numbers its own rows.
  archive.Append();
  for (int i = 0; i < from.FieldCount(); ++i) {
    TField& f = from.Fields(i);
    if (f.DataType() == TFieldType::Autoinc) continue;
    if (TField* to = archive.FindField(f.FieldName()); to && to->DataType() != TFieldType::Autoinc) to->SetValue(f.Value());
  }
  // `more` runs after the copy and before Post, so it can set or overwrite archive fields such as
  // the stamp and user.
  if (more) more();
  archive.Post();
}

// Joins the five key fields, with the date in ISO form, into the string under which Plan marks a
// row as taken.
QString RowText(const TUndoRow& r) { return r.Supplier + r.Invoice + r.Ref + r.Date.toString(Qt::ISODate) + r.Type; }

}  // namespace

// The check travels with the exception so that the caller can choose its message from
// Check.Refusal.
EUndoRefused::EUndoRefused(TUndoCheck check)
    : Exception(QStringLiteral("The transaction cannot be undone.")), Check(std::move(check)) {}
EUndoRefused::~EUndoRefused() = default;

struct TUndoService::TTables {
  // The read cursors are separate objects from the write cursors of the same table (`cap` is
  // opened three times). A range scanned for the plan therefore never moves a cursor that the
  // write positions with Find.
  explicit TTables(Database& db)
      : capRead(db, QStringLiteral("cap")),
        capBySupplier(db, QStringLiteral("cap")),
        caph(db, QStringLiteral("caph")),
        concilRead(db, QStringLiteral("concil")),
        apchqd(db, QStringLiteral("apchqd")),
        tjlhRead(db, QStringLiteral("tjlh")),
        glaRead(db, QStringLiteral("gla")),
        glmRead(db, QStringLiteral("glm")),
        aporiRead(db, QStringLiteral("apori")),
        hdrRead(db, QStringLiteral("cdorihdr")),
        detRead(db, QStringLiteral("cdoridet")),
        cap(db, QStringLiteral("cap")),
        sup(db, QStringLiteral("sup")),
        concil(db, QStringLiteral("concil")),
        tjlh(db, QStringLiteral("tjlh")),
        tjld(db, QStringLiteral("tjld")),
        gla(db, QStringLiteral("gla")),
        glm(db, QStringLiteral("glm")),
        apori(db, QStringLiteral("apori")),
        hdr(db, QStringLiteral("cdorihdr")),
        det(db, QStringLiteral("cdoridet")),
        cpayundo(db, QStringLiteral("cpayundo")),
        glundoap(db, QStringLiteral("glundoap")),
        aporidel(db, QStringLiteral("aporidel")),
        hdrdel(db, QStringLiteral("cdorihdrdel")),
        detdel(db, QStringLiteral("cdoridetdel")) {
    OpenOn(capRead, QString(), true);
    OpenOn(capBySupplier, QStringLiteral("BySupplier"), true);
    OpenOn(caph, QStringLiteral("ByReference"), true);
    OpenOn(concilRead, QStringLiteral("ByPayment"), true);
    OpenOn(apchqd, QStringLiteral("ByInvoice"), true);
    OpenOn(tjlhRead, QStringLiteral("ByReference"), true);
    OpenOn(glaRead, QStringLiteral("ByReference"), true);
    OpenOn(glmRead, QString(), true);
    for (Table* t : {&aporiRead, &hdrRead}) OpenOn(*t, QStringLiteral("ByDocument"), true);
    OpenOn(detRead, QStringLiteral("ByHeader"), true);
    for (Table* t : {&cap, &sup, &concil, &tjlh, &gla, &glm, &apori, &hdr, &det, &cpayundo, &glundoap, &aporidel, &hdrdel,
                     &detdel})
      OpenOn(*t, QString(), false);
    // tjld is the only write cursor on a secondary index, ByHeader. This lets post range it on a
    // `tjlh` key and delete the lines of one header.
    OpenOn(tjld, QStringLiteral("ByHeader"), false);
  }
  // The values of `fields` of the records that Visit gives, read once per
  // check or plan (a payment's rows share their reference, date and
  // documents).
  QList<QVariantList> Rows(Table& t, const QVariantList& key, const QString& filter, const QVariantList& params,
                           const QStringList& fields) {
    // The cache key joins table, index, filter, field list and every key and parameter value with
    // '|'. For example, a payment read gives cap|BySupplier|filter|fields|supplier|ref|date.
    // Repeating the same read returns the stored rows without touching the cursor.
    QString id = t.TableName() + QLatin1Char('|') + t.IndexName() + QLatin1Char('|') + filter + QLatin1Char('|') +
                 fields.join(QLatin1Char(','));
    for (const QVariant& v : key + params) id += QLatin1Char('|') + v.toString();
    if (auto it = cache.constFind(id); it != cache.cend()) return *it;
    QList<QVariantList> rows;
    Visit(t, key, filter, params, [&] {
      QVariantList values;
      for (const QString& f : fields) {
        TField& field = t.FieldByName(f);
        // Money values are stored as their count, so callers rebuild them with
        // Currency::FromCount, as Plan does for Cap_amount and Gla_amount.
        values << (field.DataType() == TFieldType::Money ? QVariant(static_cast<qlonglong>(field.AsMoneyCount()))
                                                          : field.Value());
      }
      rows << values;
    });
    // Empty results are cached too, so each range is asked only once per check or plan.
    cache.insert(id, rows);
    return rows;
  }
  bool Exists(Table& t, const QVariantList& key, const QString& filter = {}, const QVariantList& params = {}) {
    // An empty field list still yields one empty value list per record, so the result is empty
    // only when no record matches.
    return !Rows(t, key, filter, params, {}).isEmpty();
  }
  // Cleared at the start of CheckRow and Plan, so each of them reads the tables as they are at
  // that moment.
  QHash<QString, QList<QVariantList>> cache;
  // Cursors of the checks and the plan.
  Table capRead, capBySupplier, caph, concilRead, apchqd, tjlhRead, glaRead, glmRead, aporiRead, hdrRead, detRead;
  // Cursors of the write, on their primary keys.
  Table cap, sup, concil, tjlh, tjld, gla, glm, apori, hdr, det, cpayundo, glundoap, aporidel, hdrdel, detdel;
};

// One `cap` row of the scope and what its undo removes.
struct TPlannedRow {
  TUndoRow row;
  Currency amount;
  QString reference;  // R: the reference its postings were made under
  // The Concil_seq of the row's reconciliation row, set only for types 2, 4 and 5 and only when
  // one not yet taken is found.
  std::optional<qint64> concil;
  std::optional<QVariantList> header;  // the `tjlh` key
  // Gla_seq numbers, filled only when no journal header was taken for the row.
  QList<qint64> gla;
  // Seq values of the `apori`, `cdorihdr` and `cdoridet` rows that post archives and deletes.
  QList<qint64> apori, hdr, det;
};

struct TUndoService::TPlan {
  // In scope order; post processes the rows in this order.
  QList<TPlannedRow> rows;
  QString supplier;
  Currency balance, purchases;  // what the supplier's totals lose
  // The `gla` amounts per account and balance field.
  QMap<int, QMap<QString, Currency>> reversals;
};

TUndoService::TUndoService(Database& db) : db_(db), t_(std::make_unique<TTables>(db)) {}
TUndoService::~TUndoService() = default;

TUndoCheck TUndoService::CheckRow(const TUndoRow& row) {
  TTables& t = *t_;
  // Clearing the cache keeps a previous plan's reads out of this check.
  t.cache.clear();
  // Every refusal from CheckRow is NotUndoable and carries no reference or date.
  const TUndoCheck refused{TUndoRefusal::NotUndoable, {}, {}};
  // The row as the tables hold it now.
  if (!t.Exists(t.capRead, {row.Supplier, row.Invoice, row.Ref, row.Date, row.Type})) return refused;
  // The history holds a row of the supplier, reference and date.
  const auto inHistory = [&](const QString& ref, const QDate& date) { return t.Exists(t.caph, {row.Supplier, ref, date}); };
  // The payment's reconciliation row is missing, or reconciled.
  const auto unreconcilable = [&](const QString& ref, const QDate& date) {
    // The range key puts 2 before reference, supplier and date, as Plan does. Only the first row's
    // Concil_tag decides: no row at all, or a true tag, refuses.
    const QList<QVariantList> rows = t.Rows(t.concilRead, {2, ref, row.Supplier, date}, {}, {}, {QStringLiteral("Concil_tag")});
    return rows.isEmpty() || rows.first().value(0).toBool();
  };
  // A row with a reference is judged by its own history and, for a payment, by its reconciliation.
  // A purchase without a reference is judged by every row of its invoice.
  if (!row.Ref.isEmpty()) {
    if (inHistory(row.Ref, row.Date)) return refused;
    if (row.Type == kPayment && unreconcilable(row.Ref, row.Date)) return refused;
  } else if (row.Type == kPurchase) {
    // The invoice's rows in kCapKey order: o[2] is Cap_ref, o[3] Cap_date and o[4] Cap_type.
    const QList<QVariantList> rows = t.Rows(t.capRead, {row.Supplier, row.Invoice}, {}, {}, kCapKey);
    for (const QVariantList& o : rows)
      if (!o[2].toString().isEmpty() && inHistory(o[2].toString(), o[3].toDate())) return refused;
    // With a single row the invoice holds only the purchase itself, so payments are only looked
    // for when it has more rows.
    if (rows.size() > 1)
      for (const QVariantList& o : rows)
        if (o[4].toString() == kPayment && unreconcilable(o[2].toString(), o[3].toDate())) return refused;
    if (t.Exists(t.apchqd, {row.Supplier, row.Invoice})) return refused;
  }
  // Only purchases and payments can be selected. Other types are undone only as part of such a
  // row's scope.
  if (row.Type != kPurchase && row.Type != kPayment) return refused;
  return {};
}

TUndoService::TPlan TUndoService::Plan(const TUndoRow& selected) {
  TTables& t = *t_;
  t.cache.clear();  // read again when a write starts again after a wait
  TPlan plan;
  plan.supplier = selected.Supplier;
  // The scope, in order, each row with its reference R.
  QList<QPair<TPlannedRow, bool>> scope;  // bool: R is the payment's reference
  QSet<QString> taken;
  // take adds a `cap` row once, keyed by RowText, and fixes its reference R. R is the payment's
  // reference when the row is reached through a payment or is itself a payment, and the invoice
  // otherwise. For example, with purchase invoice A paid by P, the purchase gets R = A, while the
  // payment and the supplier's other rows of P get R = P.
  const auto take = [&](const QVariantList& v, bool viaPayment) {
    const TUndoRow r{v[0].toString(), v[1].toString(), v[2].toString(), v[3].toDate(), v[4].toString()};
    if (taken.contains(RowText(r))) return;
    taken.insert(RowText(r));
    TPlannedRow p;
    p.row = r;
    p.amount = Currency::FromCount(v[5].toLongLong());
    const bool byRef = viaPayment || r.Type == kPayment;
    p.reference = byRef ? r.Ref : r.Invoice;
    scope.append({p, byRef});
  };
  // The supplier's rows of a payment: its reference and date.
  const auto paymentRows = [&](const QString& ref, const QDate& date) {
    for (const QVariantList& v :
         t.Rows(t.capBySupplier, {selected.Supplier}, QStringLiteral("Cap_ref = ? AND Cap_date = ?"), {ref, date}, kCapKey))
      take(v, true);
  };
  // For a purchase, every row of the invoice comes first. Then, for each payment among them, come
  // the supplier's rows of that payment, which can belong to other invoices.
  if (selected.Type == kPurchase) {
    for (const QVariantList& v : t.Rows(t.capRead, {selected.Supplier, selected.Invoice}, {}, {}, kCapKey)) take(v, false);
    // A copy is taken because paymentRows appends to scope while the loop runs.
    const QList<QPair<TPlannedRow, bool>> invoiceRows = scope;
    for (const auto& [p, byRef] : invoiceRows)
      if (p.row.Type == kPayment) paymentRows(p.row.Ref, p.row.Date);
  } else {
    paymentRows(selected.Ref, selected.Date);
  }

  // Scope rows of one reference and date read the same cached ranges. These sets make each row
  // take the first reconciliation row, ledger row or document that no earlier row has taken.
  QSet<qint64> concils, glas, aporis, hdrs, dets;
  QList<QVariantList> headers;
  const QStringList seq{QStringLiteral("Seq")};
  for (auto& [p, byRef] : scope) {
    const TUndoRow& r = p.row;
    const QList<int>& journals = byRef ? kDisbursementJournals : kPurchaseJournals;
    // The first reconciliation row of the payment not taken yet.
    if (IsOneOf(r.Type, {"2", "4", "5"}))
      for (const QVariantList& v : t.Rows(t.concilRead, {2, p.reference, r.Supplier, r.Date}, {}, {}, {QStringLiteral("Concil_seq")}))
        if (!concils.contains(v[0].toLongLong())) {
          p.concil = v[0].toLongLong();
          concils.insert(*p.concil);
          break;
        }
    // The first header of the row's journals in key order, not taken yet.
    for (const QVariantList& key : t.Rows(t.tjlhRead, {p.reference, r.Date}, {}, {},
                                          {QStringLiteral("Tjlh_period"), QStringLiteral("Tjlh_journal"),
                                           QStringLiteral("Tjlh_reference"), QStringLiteral("Tjlh_date")}))
      if (journals.contains(key[1].toInt()) && !headers.contains(key)) {
        p.header = key;
        headers.append(key);
        break;
      }
    // `gla` rows are read only when no journal header was taken for the row.
    bool entry = p.header.has_value();
    if (!entry)
      for (const QVariantList& v : t.Rows(t.glaRead, {p.reference, r.Date}, {}, {},
                                          {QStringLiteral("Gla_seq"), QStringLiteral("Gla_jrnl"), QStringLiteral("Gla_period"),
                                           QStringLiteral("Gla_accnt"), QStringLiteral("Gla_amount")})) {
        const qint64 gla = v[0].toLongLong();
        if (!journals.contains(v[1].toInt()) || glas.contains(gla)) continue;
        const int period = v[2].toInt();
        // The period is checked before GlmBalanceField is asked for its field. A period outside
        // the range refuses the whole undo, naming the reference and date.
        if (period < 1 || period > kGlmPeriods) throw EUndoRefused({TUndoRefusal::PeriodOutside, p.reference, r.Date});
        glas.insert(gla);
        p.gla.append(gla);
        // Amounts are summed per account and balance field. For example, two rows of account 100
        // in period 3, of 150.00 and -20.00, give a single reversal of 130.00 for that field.
        plan.reversals[v[3].toInt()][GlmBalanceField(period)] += Currency::FromCount(v[4].toLongLong());
        entry = true;
      }
    // Another partner's document (or one without a partner) of the same
    // reference and date shares what is removed.
    if (entry && t.Exists(byRef ? t.hdrRead : t.aporiRead, {p.reference},
                          QStringLiteral("Date = ? AND (Supplier IS NULL OR Supplier <> ?)"), {r.Date, r.Supplier}))
      throw EUndoRefused({TUndoRefusal::SharedEntry, p.reference, r.Date});
    // Collects the Seq of the documents of this reference, supplier and date that no earlier scope
    // row collected.
    const auto documents = [&](Table& docs, const QString& reference, QList<qint64>& out, QSet<qint64>& seen) {
      for (const QVariantList& v : t.Rows(docs, {reference, r.Supplier, r.Date}, {}, {}, seq))
        if (!seen.contains(v[0].toLongLong())) {
          seen.insert(v[0].toLongLong());
          out.append(v[0].toLongLong());
        }
    };
    // Types 1, 3, 4 and 5 remove their `apori` copies by invoice; types 2, 4 and 5 remove their
    // `cdorihdr` and `cdoridet` rows by reference.
    if (IsOneOf(r.Type, {"1", "3", "4", "5"})) documents(t.aporiRead, r.Invoice, p.apori, aporis);
    if (IsOneOf(r.Type, {"2", "4", "5"})) {
      documents(t.hdrRead, r.Ref, p.hdr, hdrs);
      documents(t.detRead, r.Ref, p.det, dets);
    }
    // Every scope row lowers the current balance by its amount; only purchases also lower the
    // purchase totals.
    plan.balance += p.amount;
    if (r.Type == kPurchase) plan.purchases += p.amount;
    plan.rows.append(p);
  }
  // Accounts missing from the chart are skipped.
  for (auto it = plan.reversals.begin(); it != plan.reversals.end();)
    it = t.Exists(t.glmRead, {it.key()}) ? std::next(it) : plan.reversals.erase(it);
  return plan;
}

// Runs CheckRow and then Plan, returning Plan's refusal as a check and discarding the plan itself.
TUndoCheck TUndoService::Check(const TUndoRow& row) {
  const TUndoCheck check = CheckRow(row);
  if (!check.Ok()) return check;
  try {
    Plan(row);
  } catch (const EUndoRefused& e) {
    return e.Check;
  }
  return {};
}

int TUndoService::Undo(const TUndoRow& row, TRetryWait& wait) {
  const TUndoCheck check = CheckRow(row);
  // CheckRow runs once, before the write. Plan runs inside prepare, so a start after a lock wait
  // plans again from fresh reads.
  if (!check.Ok()) throw EUndoRefused(check);
  TTables& t = *t_;
  TLockedWrite write(db_, wait);
  TPlan plan;
  int supLock = -1;
  QHash<int, int> glmLocks;
  QList<int> headerLocks;
  // prepare locks the supplier, each reversed account that has a `glm` row, and each journal
  // header. It keeps the lock ids for post.
  const auto prepare = [&] {
    plan = Plan(row);
    // A supplier that is gone refuses as NotUndoable.
    if (!t.sup.FindKey({plan.supplier})) throw EUndoRefused({TUndoRefusal::NotUndoable, {}, {}});
    supLock = write.Lock(t.sup);
    glmLocks.clear();
    for (auto it = plan.reversals.cbegin(); it != plan.reversals.cend(); ++it)
      if (t.glm.FindKey({it.key()})) glmLocks.insert(it.key(), write.Lock(t.glm));
    headerLocks.clear();
    for (const TPlannedRow& p : plan.rows)
      if (p.header) {
        // Find places tjlh on the header so that Lock takes that record. headerLocks follows the
        // order of the plan rows that have a header, and post walks it with its own counter.
        Find(t.tjlh, *p.header);
        headerLocks.append(write.Lock(t.tjlh));
      }
  };
  const QString user = LinkSection.UserName;
  QHash<int, QString> descriptions;
  // Each account's description is read once per undo. value(0) of an empty list gives a default
  // QVariant, so an account missing from `glm` gets an empty description instead of failing.
  const auto description = [&](int account) {
    if (!descriptions.contains(account))
      descriptions.insert(account, t.Rows(t.glmRead, {account}, {}, {}, {QStringLiteral("Glm_description")})
                                       .value(0)
                                       .value(0)
                                       .toString());
    return descriptions.value(account);
  };
  // Every journal line or ledger row removed becomes one glundoap row, with its debit and credit
  // in separate fields.
  const auto glLine = [&](const QString& ref, const QDate& date, int journal, int account, Currency debit, Currency credit) {
    t.glundoap.Append();
    F(t.glundoap, "Gla_reference").SetAsString(ref);
    F(t.glundoap, "Gla_date").SetAsDate(date);
    F(t.glundoap, "Gla_journal").SetAsInteger(journal);
    F(t.glundoap, "Gla_account").SetAsInteger(account);
    F(t.glundoap, "Gla_description").SetAsString(description(account));
    F(t.glundoap, "Gla_debit").SetAsCurrency(debit);
    F(t.glundoap, "Gla_credit").SetAsCurrency(credit);
    t.glundoap.Post();
  };
  // Works through the plan rows in order: reconciliation row, journal lines and header, ledger
  // rows, documents, and then the `cap` row. Each row is archived before it is deleted, and the
  // totals change last.
  const auto post = [&] {
    const QDateTime now = QDateTime::currentDateTime();
    int header = 0;
    for (const TPlannedRow& p : plan.rows) {
      if (p.concil) {
        Find(t.concil, {*p.concil});
        t.concil.Delete();
      }
      if (p.header) {
        // Reads the header locked in prepare. header counts only plan rows that have a header,
        // matching prepare's order.
        write.Read(t.tjlh, headerLocks[header++]);
        t.tjld.SetRange(*p.header, *p.header);
        // The loop has no Next: Delete moves tjld to the following line of the range, and Eof ends
        // the loop once the range is empty.
        for (t.tjld.First(); !t.tjld.Eof();) {
          glLine(S(t.tjld, "Tjld_reference"), F(t.tjld, "Tjld_date").AsDate(), F(t.tjld, "Tjld_journal").AsInteger(),
                 F(t.tjld, "Tjld_account").AsInteger(), F(t.tjld, "Tjld_debit").AsCurrency(),
                 F(t.tjld, "Tjld_credit").AsCurrency());
          t.tjld.Delete();
        }
        // The range is cleared so that the next header can set its own.
        t.tjld.CancelRange();
        t.tjlh.Delete();
        // The hook runs inside the write, between deletes, so a failure there must leave every
        // table unchanged.
        if (stepHook_) stepHook_(TUndoStep::JournalDeleted);
      }
      for (qint64 seq : p.gla) {
        Find(t.gla, {seq});
        const Currency amount = F(t.gla, "Gla_amount").AsCurrency();
        // A positive amount is a debit; zero or a negative amount becomes a credit of its absolute
        // value. For example, -50.00 gives a credit of 50.00.
        const bool debit = amount > Currency();
        glLine(S(t.gla, "Gla_reference"), F(t.gla, "Gla_date").AsDate(), F(t.gla, "Gla_jrnl").AsInteger(),
               F(t.gla, "Gla_accnt").AsInteger(), debit ? amount : Currency(), debit ? Currency() : Currency() - amount);
        t.gla.Delete();
      }
      // Each document table with its archive and its planned row numbers, handled in the order
      // `apori`, `cdorihdr`, `cdoridet`.
      for (const auto& [table, archive, seqs] : {std::tuple{&t.apori, &t.aporidel, &p.apori},
                                                 std::tuple{&t.hdr, &t.hdrdel, &p.hdr}, std::tuple{&t.det, &t.detdel, &p.det}})
        for (qint64 seq : *seqs) {
          Find(*table, {seq});
          Archive(*table, *archive);
          table->Delete();
        }
      // The archive copy of the `cap` row gets the time this post started and the session's user.
      Find(t.cap, {p.row.Supplier, p.row.Invoice, p.row.Ref, p.row.Date, p.row.Type});
      Archive(t.cap, t.cpayundo, [&] {
        F(t.cpayundo, "Cap_stamp").SetAsDateTime(now);
        F(t.cpayundo, "Cap_user").SetAsString(user);
      });
      t.cap.Delete();
    }
    // Each balance field of the account changes by the negated reversal. For example, the 130.00
    // summed from its ledger rows is taken off that field.
    for (auto it = plan.reversals.cbegin(); it != plan.reversals.cend(); ++it) {
      QList<TLockedWrite::TFieldChange> changes;
      for (auto f = it.value().cbegin(); f != it.value().cend(); ++f)
        changes.append({f.key(), QVariant(qlonglong(-f.value().Count())), true});
      write.ChangeFields(t.glm, glmLocks.value(it.key()), changes);
    }
    // The supplier's current balance loses the whole scope's amount. The month and year purchase
    // totals change only when purchases were undone.
    QList<TLockedWrite::TFieldChange> supplier{{QStringLiteral("Sup_current_bal"), QVariant(qlonglong(-plan.balance.Count())), true}};
    if (plan.purchases != Currency())
      supplier << TLockedWrite::TFieldChange{QStringLiteral("Sup_purch_mth"), QVariant(qlonglong(-plan.purchases.Count())), true}
               << TLockedWrite::TFieldChange{QStringLiteral("Sup_purch_ytd"), QVariant(qlonglong(-plan.purchases.Count())), true};
    write.ChangeFields(t.sup, supLock, supplier);
  };
  // On any failure, archive cursors left in insert or edit are cancelled so that none stays
  // pending for the next undo; then the exception is rethrown.
  try {
    write.Run(prepare, post);
  } catch (...) {
    for (Table* table : {&t.cpayundo, &t.glundoap, &t.aporidel, &t.hdrdel, &t.detdel})
      if (table->State() == dsInsert || table->State() == dsEdit) table->Cancel();
    throw;
  }
  // The count covers every scope row, not only the selected one.
  return static_cast<int>(plan.rows.size());
}
