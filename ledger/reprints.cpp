/*
 * Finds and prints reprints of ledger documents from statement rows. ReprintRowOf copies a
 * statement row; ReprintDocuments and DispatchReprint pick the candidate documents for the row's
 * type and test each in turn. TReprintLinks opens the needed tables read-only on demand and tests
 * whether a document exists with one-row queries. The report classes lay bands onto the given
 * TReport: TDocumentReport adds the header, party, flags, comments and a distribution sub-detail
 * fed by TSlotDataSource; TEntryReport and TCashReport add their own fields, and the cash report
 * adds the invoices it paid. The builders place the document cursor on the row before the report
 * binds to it.
 */
#include "ledger/reprints.h"

#include <QRegularExpression>

#include "ledger/cash_documents.h"
#include "ledger/entry_tables.h"
#include "runtime/db/database.h"
#include "runtime/db/db_error.h"
#include "runtime/db/dialect.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/report/report.h"
#include "runtime/report/report_items.h"
#include "runtime/report/report_table_source.h"
#include "runtime/settings/currency.h"

// ---- Rows and dispatch

TReprintRow ReprintRowOf(const TReprintProfile& profile, Table& source, bool history) {
  // Maps each inquiry field to the field name of the statement source table.
  const auto& f = profile.statement->sourceFields;
  const auto text = [&](TInquirySourceField field) { return source.FieldByName(f[field]).AsString(); };
  TReprintRow row;
  row.party = text(isParty);
  row.invoice = text(isInvoice);
  row.ref = text(isRef);
  row.date = source.FieldByName(f[isDate]).AsDate();
  row.type = text(isType);
  row.history = history;
  // The user and stamp are read only when the profile names their fields; otherwise they keep
  // their default values.
  if (!profile.statementUser.isEmpty()) row.user = source.FieldByName(profile.statementUser).AsString();
  if (!profile.statementStamp.isEmpty()) row.stamp = source.FieldByName(profile.statementStamp).AsDateTime();
  return row;
}

// The first rule that lists the type wins; failing that, the first rule with no types acts as the
// default. With rules {1: entry} and {any: cash}, type "3" gives cash; with no matching rule the
// list is empty.
QStringList ReprintDocuments(const TReprintProfile& profile, const QString& type) {
  for (const TReprintRule& rule : profile.rules)
    if (rule.types.contains(type)) return rule.documents;
  for (const TReprintRule& rule : profile.rules)
    if (rule.types.isEmpty()) return rule.documents;
  return {};
}

// Documents are tested in order. A found one ends the search with line -1; a miss that carries a
// line of 0 or more ends it with that message line; any other miss tries the next. When none
// remain, the no-document line is used.
TReprintChoice DispatchReprint(const TReprintProfile& profile, const TReprintRow& row,
                               const std::function<TReprintHit(const QString& document)>& find) {
  for (const QString& document : ReprintDocuments(profile, row.type)) {
    const TReprintHit hit = find(document);
    if (hit.Found) return {document, -1};
    if (hit.Line >= 0) return {QString(), hit.Line};
  }
  return {QString(), profile.lines.noDocument};
}

// ---- Links

TReprintLinks::TReprintLinks(Database& db, const TReprintProfile& profile) : db_(db), profile_(profile) {}

TReprintLinks::~TReprintLinks() {
  // Closing never throws past here: a failed reprint keeps its own error.
  try {
    CloseAll();
  } catch (...) {
  }
}

Table& TReprintLinks::Get(const QString& name) {
  // Keyed by the lowercased name, so spellings that differ in case share one table. The object
  // sits on the heap, so a returned reference stays valid as the map grows.
  std::unique_ptr<Table>& t = tables_[name.toLower()];
  if (!t) {
    t = std::make_unique<Table>(db_, name);
    t->SetReadOnly(true);
  }
  // Reopens a table that CloseAll closed earlier.
  if (!t->Active()) t->Open();
  return *t;
}

QStringList TReprintLinks::OpenTables() const {
  QStringList open;
  for (const auto& [name, t] : tables_)
    if (t && t->Active()) open << name;
  return open;
}

// Closes the tables but keeps their objects, so a later Get opens the same object again.
void TReprintLinks::CloseAll() {
  for (auto& [name, t] : tables_)
    if (t && t->Active()) t->Close();
}

Table& TReprintLinks::Entry() { return Get(profile_.entry.table); }
Table& TReprintLinks::CashHeader() { return Get(profile_.cash.header); }
Table& TReprintLinks::CashLines() { return Get(profile_.cash.lines); }
Table& TReprintLinks::Chart() { return Get(QStringLiteral("glm")); }
Table& TReprintLinks::Parties() { return Get(profile_.statement->partyTable); }

namespace {

// Ranges `t` on "ByDocument" at (first, party, date).
void RangeOnDocument(Table& t, const QString& first, const TReprintRow& row) {
  // Both ends of the range use the same three values, so the range holds exactly the rows that
  // match (first, party, date) on the ByDocument index.
  t.SetIndexName(QStringLiteral("ByDocument"));
  const QVariantList key{first, row.party, row.date};
  t.SetRange(key, key);
}

}  // namespace

// Fields and values are paired by index as parameters p0, p1 and so on. For example, fields
// Reference and Date give Reference = :p0 AND Date = :p1. LIMIT 1 stops at the first match, and a
// row means found.
bool TReprintLinks::Exists(const QString& table, const QStringList& fields, const QVariantList& values) {
  QStringList conditions;
  for (qsizetype i = 0; i < fields.size(); ++i)
    conditions << QStringLiteral("%1 = :p%2").arg(TSqlDialect::QuoteName(NameKey(fields[i]))).arg(i);
  Query q(db_, QStringLiteral("SELECT 1 AS found FROM %1 WHERE %2 LIMIT 1")
                   .arg(TSqlDialect::QuoteName(NameKey(table)), conditions.join(QLatin1String(" AND "))));
  for (qsizetype i = 0; i < values.size(); ++i) q.SetParam(QStringLiteral("p%1").arg(i), values[i]);
  q.Open();
  return !q.Eof();
}

// In an entry, Reference holds the row's invoice and Dr_cr_reference its reference.
bool TReprintLinks::HasEntry(const TReprintRow& row) {
  const TReprintEntryDocs& e = profile_.entry;
  return Exists(e.table,
                {QStringLiteral("Reference"), e.party, QStringLiteral("Date"), QStringLiteral("Dr_cr_reference")},
                {row.invoice, row.party, row.date, row.ref});
}

bool TReprintLinks::HasCash(const TReprintRow& row) {
  const TReprintCashDocs& c = profile_.cash;
  // In a cash header, Reference holds the row's reference.
  return Exists(c.header, {QStringLiteral("Reference"), c.party, QStringLiteral("Date")}, {row.ref, row.party, row.date});
}

// Leaves the entry table ranged, filtered and on its first match, which is the state the entry
// report prints from.
bool TReprintLinks::FindEntry(const TReprintRow& row) {
  Table& t = Entry();
  RangeOnDocument(t, row.invoice, row);
  t.SetFilter(QStringLiteral("Dr_cr_reference = ?"), {row.ref});
  t.First();
  return !t.Eof();
}

bool TReprintLinks::FindCash(const TReprintRow& row) {
  Table& t = CashHeader();
  RangeOnDocument(t, row.ref, row);
  t.First();
  return !t.Eof();
}

TReprintChoice TReprintLinks::Dispatch(const TReprintRow& row) {
  // Entry and cash are tested here; any other document goes to the profile's lookup of that name,
  // and a document with no lookup counts as not found.
  const TReprintChoice choice = DispatchReprint(profile_, row, [&](const QString& document) -> TReprintHit {
    if (document == kReprintEntry) return HasEntry(row);
    if (document == kReprintCash) return HasCash(row);
    for (const TReprintLookup& lookup : profile_.lookups)
      if (lookup.document == document) return lookup.find(*this, row);
    return false;
  });
  // When nothing was found no report follows, so the tables are closed now.
  if (!choice.Found()) CloseAll();
  return choice;
}

// ---- The distribution

TSlotDataSource::TSlotDataSource(Table& document, int slotCount, Table& chart)
    : document_(document), slots_(slotCount), chart_(chart) {}

// Rebuilds the rows from the document's current record, skipping each slot whose debit and credit
// are both 0. For example, with 3 slots and slot 2 all zero, the rows come from slots 1 and 3. An
// inactive cursor or one at its end gives no rows.
void TSlotDataSource::First() {
  rows_.clear();
  row_ = 0;
  if (!document_.Active() || document_.Eof()) return;
  QList<QVariantList> keys;
  for (int k = 1; k <= slots_; ++k) {
    const Currency debit = document_.FieldByName(QStringLiteral("Debit%1").arg(k)).AsCurrency();
    const Currency credit = document_.FieldByName(QStringLiteral("Credit%1").arg(k)).AsCurrency();
    if (debit == Currency() && credit == Currency()) continue;
    TSlot s;
    s.account = document_.FieldByName(QStringLiteral("Account%1").arg(k)).AsInteger();
    s.debit = QVariant::fromValue(debit);
    s.credit = QVariant::fromValue(credit);
    rows_ << s;
    keys << QVariantList{s.account};
  }
  if (keys.isEmpty()) return;
  // The descriptions of the accounts, read together; an account the chart
  // lacks keeps an empty one, and a failed read leaves them all empty.
  QHash<int, QString> names;
  try {
    TField& account = chart_.FieldByName(QStringLiteral("Glm_account"));
    TField& description = chart_.FieldByName(QStringLiteral("Glm_description"));
    // The field references are taken once; VisitKeys moves the chart to each key and the callback
    // records that record's account and description.
    chart_.VisitKeys(keys, [&] { names.insert(account.AsInteger(), description.AsString()); });
  } catch (const EDBEngineError&) {
    names.clear();
  }
  for (TSlot& s : rows_) s.description = names.value(s.account);
}

// Field names match without case; an unknown name, or a read past the last row, gives a null
// value.
QVariant TSlotDataSource::Value(const QString& field) const {
  if (Eof()) return {};
  const TSlot& s = rows_[row_];
  if (field.compare(QLatin1String("Account"), Qt::CaseInsensitive) == 0) return s.account;
  if (field.compare(QLatin1String("Description"), Qt::CaseInsensitive) == 0) return s.description;
  if (field.compare(QLatin1String("Debit"), Qt::CaseInsensitive) == 0) return s.debit;
  if (field.compare(QLatin1String("Credit"), Qt::CaseInsensitive) == 0) return s.credit;
  return {};
}

// ---- Reports

TReprintReport::~TReprintReport() = default;

TReportLabel* ReprintLabel(TReportBand* band, const QString& name, const QString& caption, double left, double top,
                           bool bold) {
  auto* label = new TReportLabel(band, name, caption);
  label->SetLeft(left);
  label->SetTop(top);
  label->SetBold(bold);
  return label;
}

// A positive width fixes the width and applies `align`; otherwise the field sizes itself and
// `align` is not used.
TReportField* ReprintField(TReportBand* band, const QString& name, TReportDataSource* source, const QString& field,
                           double left, double top, double width, Qt::Alignment align, const QString& mask) {
  auto* item = new TReportField(band, name, source, field);
  item->SetLeft(left);
  item->SetTop(top);
  if (width > 0) {
    item->SetAutoSize(false);
    item->SetWidth(width);
    item->SetAlignment(align);
  }
  if (!mask.isEmpty()) item->SetDesignMask(mask);
  return item;
}

// Trims the memo, then turns each run of CR and LF into one space: " a\r\n\r\nb " becomes "a b".
// Other spaces stay as they are.
QString ReprintMemoLine(const QString& memo) {
  static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
  return memo.trimmed().replace(breaks, QStringLiteral(" "));
}

namespace {

// The height of one printed row, in report units; the other positions below use the same units.
constexpr double kLine = 17;
// Where a flag's yes or no prints, after its caption (the longest captions
// of both languages).
constexpr double kFlagValue = 230;
// Where a field prints after its caption, and the second column of
// captions.
constexpr double kValue = 160, kSecond = 380;
const QString kAmountMask = QStringLiteral("#,###,##0.00");
// Columns of the distribution and of the paid invoices.
constexpr double kAccount = 0, kDescription = 90, kDebit = 470, kCredit = 590, kAmountWidth = 110;

// What both documents print alike: the page header, the party, the
// distribution. Owns the sources.
class TDocumentReport : public TReprintReport {
 public:
  // Members are built in declaration order, so rows_ and slots_ come after the document they read.
  // The header is 3*17+10 = 61 high, and its rule sits at 2*17+4 = 38. The detail band starts at
  // height 0, and each subclass sets its height once its fields are placed.
  TDocumentReport(TReport& report, TReprintLinks& links, Table& document, int slotCount, const QString& title,
                  const QString& stampCaption)
      : report_(report), links_(links), document_(document), rows_(document), slots_(document, slotCount, links.Chart()) {
    report.SetDataSource(&rows_);
    report.SetTitle(title);
    TReportBand* header = report.AddBand(TBandType::PageHeader, QStringLiteral("PageHeaderBand"), 3 * kLine + 10);
    ReprintLabel(header, QStringLiteral("TitleLabel"), title, 0, 0, true)->SetFontSize(14);
    ReprintLabel(header, QStringLiteral("StampLabel"), stampCaption, 400, 0);
    ReprintField(header, QStringLiteral("StampField"), &rows_, QStringLiteral("Stamp"), 510, 0);
    ReprintLabel(header, QStringLiteral("UserLabel"), QStringLiteral("Entered by:"), 400, kLine);
    ReprintField(header, QStringLiteral("UserField"), &rows_, QStringLiteral("User"), 510, kLine);
    auto* rule = new TReportShape(header, QStringLiteral("HeaderRule"));
    rule->SetGeometry(0, 2 * kLine + 4, 720, 2);
    Detail = report.AddBand(TBandType::Detail, QStringLiteral("DetailBand"), 0);
  }

  // The party's code, name and `address` lines, from the party file by
  // the document's party field.
  void AddParty(const QString& partyField, const QString& caption, const QStringList& address, double top) {
    // Items are named PartyName, PartyAddress1 and so on, one row apart. With two address lines,
    // they print at top, top+17 and top+34, each at kValue+100.
    const TInquiryProfile& statement = *links_.Profile().statement;
    QStringList fields{statement.partyName};
    fields << address;
    ReprintLabel(Detail, QStringLiteral("PartyLabel"), caption, 0, top, true);
    ReprintField(Detail, QStringLiteral("PartyField"), &rows_, partyField, kValue, top);
    for (int i = 0; i < fields.size(); ++i) {
      const QString item = i == 0 ? QStringLiteral("PartyName") : QStringLiteral("PartyAddress%1").arg(i);
      const QString field = fields[i];
      rows_.AddCalculatedField(item, [this, partyField, field]() -> QVariant { return PartyText(partyField, field); });
      ReprintField(Detail, item, &rows_, item, kValue + 100, top + i * kLine);
    }
  }

  void AddFlag(const TReprintFlag& flag, const TReprintTexts& texts, double left, double top) {
    ReprintLabel(Detail, flag.item + QStringLiteral("Label"), flag.caption, left, top, true);
    TField& field = document_.FieldByName(flag.field);
    // The lambda copies the texts and holds a reference to the field; at the end of the document
    // it gives null, so nothing prints.
    rows_.AddCalculatedField(flag.item, [this, &field, texts]() -> QVariant {
      if (document_.Eof()) return {};
      return field.AsBoolean() ? texts.yes : texts.no;
    });
    ReprintField(Detail, flag.item, &rows_, flag.item, left + kFlagValue, top);
  }

  void AddComments(double top) {
    ReprintLabel(Detail, QStringLiteral("CommentsLabel"), QStringLiteral("Comments"), 0, top, true);
    TField& comments = document_.FieldByName(QStringLiteral("Comments"));
    rows_.AddCalculatedField(QStringLiteral("CommentsText"), [this, &comments]() -> QVariant {
      return document_.Eof() ? QVariant() : QVariant(ReprintMemoLine(comments.AsString()));
    });
    ReprintField(Detail, QStringLiteral("CommentsField"), &rows_, QStringLiteral("CommentsText"), kValue, top);
  }

  // The distribution under its headings (`accountCaption`).
  void AddDistribution(const QString& accountCaption) {
    // A sub-detail of the detail band fed by slots_, with a group header that repeats the column
    // headings.
    TReportBand* slotBand = report_.AddSubDetail(Detail, &slots_, QStringLiteral("SlotBand"), kLine);
    TReportBand* heads = report_.AddGroupHeader(slotBand, QStringLiteral("SlotHeadBand"), kLine + 8);
    ReprintLabel(heads, QStringLiteral("AccountHead"), accountCaption, kAccount, 4, true);
    ReprintLabel(heads, QStringLiteral("DescriptionHead"), QStringLiteral("Description"), kDescription, 4, true);
    AmountHead(heads, QStringLiteral("DebitHead"), QStringLiteral("Debit"), kDebit);
    AmountHead(heads, QStringLiteral("CreditHead"), QStringLiteral("Credit"), kCredit);
    ReprintField(slotBand, QStringLiteral("SlotAccount"), &slots_, QStringLiteral("Account"), kAccount, 0);
    ReprintField(slotBand, QStringLiteral("SlotDescription"), &slots_, QStringLiteral("Description"), kDescription, 0);
    ReprintField(slotBand, QStringLiteral("SlotDebit"), &slots_, QStringLiteral("Debit"), kDebit, 0, kAmountWidth,
                 Qt::AlignRight, kAmountMask);
    ReprintField(slotBand, QStringLiteral("SlotCredit"), &slots_, QStringLiteral("Credit"), kCredit, 0, kAmountWidth,
                 Qt::AlignRight, kAmountMask);
  }

  static void AmountHead(TReportBand* band, const QString& name, const QString& caption, double left, double top = 4) {
    auto* label = ReprintLabel(band, name, caption, left, top, true);
    label->SetAutoSize(false);
    label->SetWidth(kAmountWidth);
    label->SetAlignment(Qt::AlignRight);
  }

  TReportBand* Detail = nullptr;

 protected:
  // Caches the fields of one party record under lowercased names and reads the party file again
  // only when the code changes. partyRead_ forces the first read even when the code equals the
  // initial empty code. An empty or unknown code leaves every text blank.
  QString PartyText(const QString& partyField, const QString& field) {
    if (document_.Eof()) return {};
    const QString code = document_.FieldByName(partyField).AsString();
    if (code != partyCode_ || !partyRead_) {
      partyCode_ = code;
      partyRead_ = true;
      party_.clear();
      Table& parties = links_.Parties();
      if (!code.isEmpty() && parties.FindKey({code}))
        for (int i = 0; i < parties.FieldCount(); ++i)
          party_.insert(parties.Fields(i).FieldName().toLower(), parties.Fields(i).AsString());
    }
    return party_.value(field.toLower());
  }

  TReport& report_;
  TReprintLinks& links_;
  Table& document_;
  TTableDataSource rows_;
  TSlotDataSource slots_;
  QString partyCode_;
  bool partyRead_ = false;
  QHash<QString, QString> party_;
};

class TEntryReport : public TDocumentReport {
 public:
  TEntryReport(TReport& report, TReprintLinks& links, const TReprintTexts& texts)
      : TDocumentReport(report, links, links.Entry(), kDocumentSlots, links.Profile().entry.title,
                        QStringLiteral("Time of entry:")) {
    const TReprintEntryDocs& e = links.Profile().entry;
    const QStringList& address = links.Profile().partyAddress;
    AddParty(e.party, e.partyCaption, address, 0);
    // Rows start below the party block: with two address lines, (1+2)*17+6 = 57.
    double top = (1 + address.size()) * kLine + 6;
    AddFlag(e.direct, texts, 0, top);
    top += kLine;
    // Takes `top` by reference, so each pair prints on the current row.
    const auto pair = [&](const char* label, const QString& caption, const QString& item, const QString& field,
                          double left) {
      ReprintLabel(Detail, QLatin1String(label), caption, left, top, true);
      ReprintField(Detail, item, &rows_, field, left + kValue, top);
    };
    pair("DateLabel", QStringLiteral("Transaction date"), QStringLiteral("DateField"), QStringLiteral("Date"), 0);
    pair("DueDateLabel", QStringLiteral("Due date"), QStringLiteral("DueDateField"), QStringLiteral("Due_date"), kSecond);
    top += kLine;
    TField& type = document_.FieldByName(QStringLiteral("Trx_type"));
    // The type's line indexes the five type texts; a negative line, or one past the list, prints
    // blank.
    rows_.AddCalculatedField(QStringLiteral("strType"), [this, &type, texts]() -> QVariant {
      if (document_.Eof()) return {};
      const int line = TransactionTypeLine(type.AsString());
      return line < 0 ? QString() : texts.types.value(line);
    });
    pair("TypeLabel", QStringLiteral("Transaction type"), QStringLiteral("TypeField"), QStringLiteral("strType"), 0);
    pair("InvoiceLabel", QStringLiteral("Invoice number"), QStringLiteral("InvoiceField"), QStringLiteral("Reference"),
         kSecond);
    top += kLine;
    pair("ReferenceLabel", e.referenceCaption, QStringLiteral("ReferenceField"), QStringLiteral("Dr_cr_reference"), 0);
    if (!e.order.isEmpty()) pair("OrderLabel", e.orderCaption, QStringLiteral("OrderField"), e.order, kSecond);
    top += kLine;
    AddComments(top);
    Detail->SetHeight(top + kLine + 4);
    AddDistribution(QStringLiteral("Account #"));
  }
};

class TCashReport : public TDocumentReport {
 public:
  // The base is built before lines_, which is used only in this body.
  TCashReport(TReport& report, TReprintLinks& links, const TReprintTexts& texts)
      : TDocumentReport(report, links, links.CashHeader(), kCashDocumentSlots, links.Profile().cash.title,
                        QStringLiteral("Time entered:")),
        lines_(links.CashLines()) {
    const TReprintCashDocs& c = links.Profile().cash;
    AddParty(c.party, c.partyCaption, {}, 0);
    double top = kLine + 6;
    // Flags print two to a row, the even ones at 0 and the odd ones at kSecond+20 = 400. The row
    // advances after an odd flag or the last one, so three flags take two rows.
    for (int i = 0; i < c.flags.size(); ++i) {
      AddFlag(c.flags[i], texts, i % 2 == 0 ? 0 : kSecond + 20, top);
      if (i % 2 == 1 || i + 1 == c.flags.size()) top += kLine;
    }
    ReprintLabel(Detail, QStringLiteral("DateLabel"), QStringLiteral("Transaction date"), 0, top, true);
    ReprintField(Detail, QStringLiteral("DateField"), &rows_, QStringLiteral("Date"), kValue, top);
    ReprintLabel(Detail, QStringLiteral("ReferenceLabel"), QStringLiteral("Reference"), kSecond, top, true);
    ReprintField(Detail, QStringLiteral("ReferenceField"), &rows_, QStringLiteral("Reference"), kSecond + kValue, top);
    top += kLine;
    AddComments(top);
    Detail->SetHeight(top + kLine + 4);
    AddDistribution(QStringLiteral("Account"));

    // The invoices it paid: the lines of the header's reference, party,
    // date and sequence.
    lines_.SetMasterLink(&rows_, {QStringLiteral("Reference"), c.party, QStringLiteral("Date"), QStringLiteral("Seq")},
                         QStringLiteral("ByHeader"));
    TReportBand* band = report.AddSubDetail(Detail, &lines_, QStringLiteral("LineBand"), kLine);
    TReportBand* heads = report.AddGroupHeader(band, QStringLiteral("LineHeadBand"), kLine + 12);
    constexpr double kInvoice = 0, kDate = 110, kDue = 220, kAmount = 350, kPayment = 480;
    ReprintLabel(heads, QStringLiteral("InvoiceHead"), QStringLiteral("Invoice"), kInvoice, 8, true);
    ReprintLabel(heads, QStringLiteral("InvoiceDateHead"), QStringLiteral("Date"), kDate, 8, true);
    ReprintLabel(heads, QStringLiteral("InvoiceDueHead"), QStringLiteral("Due date"), kDue, 8, true);
    AmountHead(heads, QStringLiteral("InvoiceAmountHead"), QStringLiteral("Amount"), kAmount, 8);
    AmountHead(heads, QStringLiteral("InvoicePaymentHead"), QStringLiteral("Payment"), kPayment, 8);
    ReprintField(band, QStringLiteral("LineInvoice"), &lines_, QStringLiteral("Invoice"), kInvoice, 0);
    ReprintField(band, QStringLiteral("LineDate"), &lines_, QStringLiteral("Invoice_date"), kDate, 0);
    ReprintField(band, QStringLiteral("LineDueDate"), &lines_, QStringLiteral("Invoice_due_date"), kDue, 0);
    ReprintField(band, QStringLiteral("LineAmount"), &lines_, QStringLiteral("Invoice_amount"), kAmount, 0,
                 kAmountWidth, Qt::AlignRight, kAmountMask);
    ReprintField(band, QStringLiteral("LinePayment"), &lines_, QStringLiteral("Invoice_payment"), kPayment, 0,
                 kAmountWidth, Qt::AlignRight, kAmountMask);
  }

 private:
  TTableDataSource lines_;
};

}  // namespace

std::unique_ptr<TReprintReport> BuildEntryReport(TReport& report, TReprintLinks& links, const TReprintRow& row,
                                                 const TReprintTexts& texts) {
  // The result is not checked; with no match, the entry cursor sits at its end and the calculated
  // fields give null.
  links.FindEntry(row);
  return std::make_unique<TEntryReport>(report, links, texts);
}

std::unique_ptr<TReprintReport> BuildCashReport(TReport& report, TReprintLinks& links, const TReprintRow& row,
                                                const TReprintTexts& texts) {
  // Places the cash header on the row's document before the report binds to the table; the result
  // is not checked.
  links.FindCash(row);
  return std::make_unique<TCashReport>(report, links, texts);
}
