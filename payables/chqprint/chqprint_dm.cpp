/*
 * Prints and posts the pending cheques of one bank account. TChequePrinter::Check tests the first
 * number, that the account has cheques and that the layout's paging fits. Prepare_cheque_pages
 * then numbers each cheque and writes its sheets and rows into session tables in one atomic write.
 * TChequePeriods gives each cheque date a period, from a question when ctrl says 13 periods and
 * from the Periods table otherwise, and keeps each answer. TChequeUpdate::update_data_records may
 * store the next number, asks every period first, then posts each cheque under its own locked
 * write and deletes it from the list.
 */
#include "payables/chqprint/chqprint_dm.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "ledger/cash_documents.h"
#include "ledger/entry_tables.h"
#include "payables/common/cheque_tables.h"
#include "runtime/books/journal.h"
#include "runtime/db/db_error.h"
#include "runtime/db/locked_write.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/db/work_table.h"
#include "runtime/link/linku.h"

namespace {

TField& F(Table& t, const char* name) { return t.FieldByName(QLatin1String(name)); }

// Empty, non-numeric, negative or over-nine-digit text gives no number; e.g. " 001200 " gives
// 1200, while "-5" and "1000000000" give none.
std::optional<qint64> WholeNumber(const QString& text) {
  bool ok = false;
  const qint64 n = text.trimmed().toLongLong(&ok);
  // The numbers go to `Ctrl_ap_chqno1` (an integer) and 10-character texts.
  if (!ok || n < 0 || n > 999999999) return std::nullopt;
  return n;
}

// The cheques of the bank account's list, in list order.
QString ChequesOfBank() { return QStringLiteral("Apchqh_accnt2 = ?"); }

// ok is true only when the layout has a page, ApchqFrm4 has a row and ChequePaging found room;
// paging and plan mean nothing otherwise.
struct TLayoutRead {
  bool ok = false;
  TChequePaging paging;
  TChequeSheetPlan plan;
};

TLayoutRead ReadPaging(Database& db) {
  TLayoutRead r;
  const TLayout layout = ReadLayout(db, ChequeLayoutTables());
  Table parts(db, QStringLiteral("ApchqFrm4"));
  parts.Open();
  parts.First();
  // Only the first ApchqFrm4 row is read: three band flags, the heading count and the line that
  // carries the cheque's fields.
  if (!layout.Page || parts.Eof()) return r;
  std::array<int, 3> flags{};
  for (int i = 0; i < 3; ++i) flags[static_cast<size_t>(i)] = parts.FieldByName(QStringLiteral("ApchqFrm4Band%1").arg(i + 1)).AsInteger();
  r.plan = PlanChequeSheet(*layout.Page, flags[0], flags[1], flags[2]);
  r.paging = ChequePaging(*layout.Page, r.plan, F(parts, "ApchqFrm4Lines").AsInteger(), F(parts, "ApchqFrm4WhichLine").AsInteger(),
                          &r.ok);
  return r;
}

// The cheque as the update reads it from the list.
struct TListCheque {
  int Seq = 0;
  QString Supplier, Number, Payee;
  QDate Date;
  int Bank = 0;
  Currency Amount;
  std::array<int, kChequeSlots> Accounts{};
  std::array<Currency, kChequeSlots> Dist{};
};

TListCheque ReadCheque(Table& h) {
  TListCheque c;
  c.Seq = F(h, "Apchqh_seq").AsInteger();
  c.Supplier = F(h, "Apchqh_fou").AsString();
  c.Number = F(h, "Apchqh_cheque").AsString();
  c.Payee = F(h, "Apchqh_nom").AsString();
  c.Date = F(h, "Apchqh_date_imp").AsDate();
  c.Bank = F(h, "Apchqh_accnt2").AsInteger();
  c.Amount = F(h, "Apchqh_Montant").AsCurrency();
  for (int k = 0; k < kChequeSlots; ++k) {
    c.Accounts[static_cast<size_t>(k)] = h.FieldByName(QStringLiteral("Apchqh_accnt%1").arg(k + 1)).AsInteger();
    c.Dist[static_cast<size_t>(k)] = h.FieldByName(QStringLiteral("Apchqh_dist%1").arg(k + 1)).AsCurrency();
  }
  return c;
}

// Compares only sequence, supplier, number, date and bank; a change to amount, payee or
// distribution between prepare and post still compares equal.
bool SameCheque(const TListCheque& a, const TListCheque& b) {
  return a.Seq == b.Seq && a.Supplier == b.Supplier && a.Number == b.Number && a.Date == b.Date && a.Bank == b.Bank;
}

// A cheque that this run no longer owns (gone, or renumbered by another).
struct ESkipCheque {};
// A cheque whose journal would not balance.
struct ERefuseCheque {
  TRefusedCheque refused;
};

// The slots that post: an amount and an account. A slot with an amount
// and no account, an account missing from the chart, or slots that do not
// add up to 0 refuse the cheque.
std::optional<TRefusedCheque> CheckDistribution(const TListCheque& c, Query& chart) {
  // A slot with a zero amount is skipped even if it has an account. E.g. 100 on 1000 and -100 on
  // 2000, both in the chart, sum to 0 and pass, while 100 alone is refused as Unbalanced.
  Currency sum;
  for (int k = 0; k < kChequeSlots; ++k) {
    const Currency d = c.Dist[static_cast<size_t>(k)];
    const int account = c.Accounts[static_cast<size_t>(k)];
    if (d == Currency()) continue;
    sum += d;
    // NoAccount carries the 1-based slot number; AccountMissing carries the account instead.
    if (account == 0) return TRefusedCheque{c.Number, TChequeRefusal::NoAccount, k + 1};
    chart.SetParam(QStringLiteral("a"), account);
    // The chart query is reopened for each slot with that slot's account and closed again before
    // the next.
    chart.Open();
    const bool found = !chart.Eof();
    chart.Close();
    if (!found) return TRefusedCheque{c.Number, TChequeRefusal::AccountMissing, account};
  }
  if (sum != Currency()) return TRefusedCheque{c.Number, TChequeRefusal::Unbalanced, 0};
  return std::nullopt;
}

}  // namespace

// Headings below 0 count as 0.
TChequePaging ChequePaging(const TLayoutPage& page, const TChequeSheetPlan& plan, int headings, int whichLine,
                           bool* ok) {
  TChequePaging p;
  p.Headings = std::max(0, headings);
  p.WhichLine = whichLine;
  *ok = false;
  // A page with no length or width, or a plan with no cheque part, returns with ok false and Room
  // and RowsHeld left unset.
  if (page.Length <= 0 || page.Width <= 0 || plan.ChequePart == 0) return p;
  // Room is the header length when the cheque is part 2, the detail length otherwise.
  p.Room = plan.ChequePart == 2 ? page.HeaderLen : page.DetailLen;
  p.RowsHeld = ChequeStubRowsHeld(plan.Stub1Height);
  // When Stub2Band is enabled, both stubs must hold the rows, so the smaller capacity wins.
  if (!plan.Disabled.contains(QStringLiteral("Stub2Band"))) p.RowsHeld = std::min(p.RowsHeld, ChequeStubRowsHeld(plan.Stub2Height));
  *ok = p.RowsHeld >= p.Headings + 1;
  return p;
}

EChequePrintRefused::EChequePrintRefused(TChequePrintCheck check)
    : Exception(QStringLiteral("The cheques were not printed (check %1); nothing was numbered.").arg(static_cast<int>(check))),
      Check(check) {}

EChequePrintRefused::~EChequePrintRefused() = default;

// The checks run in order and the first failure is returned: number, then cheques on the bank,
// then layout.
TChequePrintCheck TChequePrinter::Check(const TChequePrintRequest& request) {
  if (!WholeNumber(request.FirstNumber)) return TChequePrintCheck::NumberNotWhole;
  Query count(db_, QStringLiteral("SELECT COUNT(*) AS n FROM apchqh WHERE apchqh_accnt2 = :bank"));
  count.SetParam(QStringLiteral("bank"), request.Bank.Account);
  count.Open();
  // Bank account 0 always counts as having no cheques.
  if (request.Bank.Account == 0 || count.AsInteger(QStringLiteral("n")) == 0) return TChequePrintCheck::NoCheques;
  if (!ReadPaging(db_).ok) return TChequePrintCheck::NoLayout;
  return TChequePrintCheck::Ok;
}

TChequeNumbering TChequePrinter::Prepare_cheque_pages(const TChequePrintRequest& request, TRetryWait& wait) {
  const TChequePrintCheck check = Check(request);
  // A refused request throws before any session table or lock is touched.
  if (check != TChequePrintCheck::Ok) throw EChequePrintRefused(check);
  const TChequePaging paging = ReadPaging(db_).paging;
  const QString sheetsName = PrepareSessionTable(db_, QStringLiteral("apchqh"), request.SessionNo, ChequePrintHeaderDesign());
  const QString rowsName = PrepareSessionTable(db_, QStringLiteral("apchqd"), request.SessionNo, ChequePrintLineDesign());

  // The lock on apchqh lives until this function returns.
  TBatchLocks locks(db_, {QStringLiteral("apchqh")}, wait);
  Table list(db_, QStringLiteral("apchqh")), lines(db_, QStringLiteral("apchqd"));
  Table sheets(db_, sheetsName), rows(db_, rowsName);
  for (Table* t : {&list, &lines, &sheets, &rows}) t->Open();
  list.SetFilter(ChequesOfBank(), {request.Bank.Account});
  // The merge below walks lines in BySeq order and assumes the filtered list also comes in
  // ascending Apchqh_seq.
  lines.SetIndexName(QStringLiteral("BySeq"));
  Query number(db_, QStringLiteral("UPDATE apchqh SET apchqh_cheque = :n WHERE apchqh_seq = :s"));

  TChequeNumbering result;
  // Check has already accepted FirstNumber, so the optional holds a value here.
  qint64 next = *WholeNumber(request.FirstNumber);
  int sheet = 0;
  // The lines are read in one pass in cheque order, beside the cheques;
  // each line kept as its fields by position.
  lines.First();
  const int lineFields = lines.FieldCount();
  std::vector<QVariantList> chequeLines;
  TAtomicWrite write(db_);
  // A sheet of the current cheque under the next number: its heading lines
  // then `count` of the cheque's lines from `from`, in one batch. A
  // continuation carries no amount and reads "NON NEGOCIABLE".
  const auto addSheet = [&](bool continuation, size_t from, size_t count) {
    // Sheets are numbered 1, 2, … in the session table, apart from Apchqh_seq, and every sheet,
    // continuations included, uses up one cheque number.
    ++sheet;
    const QString text = QString::number(next++);
    sheets.Append();
    CopyChequeRecord(list, sheets, true);
    F(sheets, "Apchqh_seq").SetAsInteger(sheet);
    F(sheets, "Apchqh_cheque").SetAsString(text);
    if (continuation) {
      F(sheets, "Apchqh_desc").SetAsString(QStringLiteral("NON NEGOCIABLE"));
      F(sheets, "Apchqh_Montant").Clear();
    }
    sheets.Post();
    // The first Headings rows are heading rows and the rest take the cheque's lines. E.g. with
    // Headings 2, WhichLine 2 and count 3, rows 0–1 are headings, row 1 gets the cheque's fields,
    // and rows 2–4 take lines from, from+1 and from+2.
    rows.AppendRecords(paging.Headings + static_cast<int>(count), [&](int i) {
      F(rows, "Apchqd_seq").SetAsInteger(sheet);
      if (i >= paging.Headings) {
        // Every field of the line but its cheque and its row number.
        const QVariantList& line = chequeLines[from + static_cast<size_t>(i - paging.Headings)];
        // This relies on the session row design having apchqd's field positions from 2 on.
        for (int k = 2; k < lineFields; ++k) rows.Fields(k).SetValue(line[k]);
        return;
      }
      // A WhichLine outside 1..Headings leaves every heading row with only its sheet number.
      if (i + 1 != paging.WhichLine) return;
      F(rows, "ChequeNum").SetAsString(text);
      F(rows, "SuppCode").SetAsString(F(list, "Apchqh_fou").AsString());
      F(rows, "SuppName").SetAsString(F(list, "Apchqh_nom").AsString());
      F(rows, "ChequeDate").SetValue(F(list, "Apchqh_date_imp").Value());
      F(rows, "CompName").SetAsString(request.CompanyName);
      if (!continuation && !F(list, "Apchqh_Montant").IsNull()) F(rows, "ChequeAmt").SetAsFloat(F(list, "Apchqh_Montant").AsFloat());
    });
    return text;
  };
  for (list.First(); !list.Eof(); list.Next()) {
    const int seq = F(list, "Apchqh_seq").AsInteger();
    chequeLines.clear();
    while (!lines.Eof() && F(lines, "Apchqd_seq").AsInteger() < seq) lines.Next();
    for (; !lines.Eof() && F(lines, "Apchqd_seq").AsInteger() == seq; lines.Next()) {
      QVariantList line;
      for (int k = 0; k < lineFields; ++k) line << lines.Fields(k).Value();
      chequeLines.push_back(line);
    }
    // The sheets of the cheque: as many lines on each as its rows allow.
    size_t done = 0;
    bool continuation = false;
    // Because this is a do-while, a cheque with no lines still gets one sheet of headings only.
    do {
      size_t count = 0;
      // Each sheet takes at least one line, then more until Full first says yes. E.g. with 7
      // lines, if Full first holds at Headings+3, the sheets take 3, 3 and 1 lines and use three
      // numbers.
      while (done + count < chequeLines.size() &&
             (count == 0 || !paging.Full(paging.Headings + static_cast<int>(count))))
        ++count;
      const QString text = addSheet(continuation, done, count);
      // Only the first sheet's number is written back to apchqh and reported; continuation numbers
      // are used up but not recorded.
      if (!continuation) {
        number.SetParam(QStringLiteral("n"), text);
        number.SetParam(QStringLiteral("s"), seq);
        number.ExecSql();
        result.Cheques.append({seq, text, F(list, "Apchqh_date_imp").AsDate()});
      }
      done += count;
      continuation = true;
    } while (done < chequeLines.size());
  }
  // An exception before this line skips the commit, so none of the numbering or sheets is
  // committed.
  write.Commit();
  result.Sheets = sheet;
  // NextNumber is the first unused number, counted after every continuation sheet.
  result.NextNumber = QString::number(next);
  return result;
}

TChequePeriodQuestion::~TChequePeriodQuestion() = default;

TChequePeriods::TChequePeriods(Database& db, QStringList months1, QStringList months2, TChequePeriodQuestion& question)
    : db_(db), months1_(std::move(months1)), months2_(std::move(months2)), question_(question) {
  Table ctrl(db_, QStringLiteral("ctrl"));
  ctrl.Open();
  ctrl.First();
  // periods_ is not assigned when ctrl has no row.
  if (!ctrl.Eof()) periods_ = F(ctrl, "Ctrl_periods").AsInteger();
}

// Answers are kept by ISO date, so each distinct date is asked or looked up once per object, and a
// kept 0 is returned as is.
int TChequePeriods::Get_period_number(const QDate& date) {
  const QString key = date.toString(Qt::ISODate);
  if (const auto it = answered_.constFind(key); it != answered_.constEnd()) return *it;
  int period = 0;
  if (periods_ == 13) {
    for (;;) {
      QString answer;
      // With 13 periods the question repeats until the answer is 1 to 13; a false return from Ask
      // also asks again.
      if (!question_.Ask(date, answer)) continue;
      bool ok = false;
      const int n = answer.trimmed().toInt(&ok);
      if (ok && n >= 1 && n <= 13) {
        period = n;
        break;
      }
    }
  } else {
    Table rows(db_, QStringLiteral("Periods"));
    rows.Open();
    rows.First();
    // The first Periods row is the fallback; with an empty Periods table and no match the period
    // is 0.
    if (!rows.Eof()) period = F(rows, "Period_no").AsInteger();
    const int m = date.month() - 1;
    // The first row named by the month of each list; the second list's wins.
    for (const QStringList* months : {&months1_, &months2_}) {
      // Months are matched as a prefix, ignoring case; e.g. "Mar" matches a row named "March". An
      // index past the end of a list gives an empty name, which is skipped.
      const QString month = months->value(m).trimmed();
      if (month.isEmpty()) continue;
      for (rows.First(); !rows.Eof(); rows.Next())
        if (F(rows, "Period_mth").AsString().startsWith(month, Qt::CaseInsensitive)) {
          period = F(rows, "Period_no").AsInteger();
          break;
        }
    }
  }
  answered_.insert(key, period);
  return period;
}

TChequeUpdateResult TChequeUpdate::update_data_records(const TChequeUpdateRequest& request, TChequePeriods& periods,
                                                       TRetryWait& wait) {
  TChequeUpdateResult result;
  // Unless the number was typed, Ctrl_ap_chqno1 gets the printing's NextNumber; an empty ctrl or a
  // NextNumber that is not an integer writes nothing.
  if (!request.NumberTyped) {
    bool ok = false;
    const int next = request.Numbering.NextNumber.toInt(&ok);
    Table ctrl(db_, QStringLiteral("ctrl"));
    ctrl.Open();
    TLockedWrite write(db_, wait);
    write.Run(
        [&] {
          ctrl.First();
          if (!ctrl.Eof()) write.Lock(ctrl);
        },
        [&] {
          if (ctrl.Eof() || !ok) return;
          write.Edit(ctrl, 0);
          F(ctrl, "Ctrl_ap_chqno1").SetAsInteger(next);
          ctrl.Post();
        });
  }
  // Every question comes before the first write.
  QHash<int, int> periodOf;  // by `Apchqh_seq`
  // Because of this, no question waits while a cheque's locks are held.
  for (const TNumberedCheque& c : request.Numbering.Cheques) periodOf.insert(c.Seq, periods.Get_period_number(c.Date));

  Table list(db_, QStringLiteral("apchqh")), lines(db_, QStringLiteral("apchqd")), sup(db_, QStringLiteral("sup"));
  Table cap(db_, QStringLiteral("cap")), concil(db_, QStringLiteral("concil")), glm(db_, QStringLiteral("glm"));
  Table tjlh(db_, QStringLiteral("tjlh")), tjld(db_, QStringLiteral("tjld"));
  Table header(db_, QStringLiteral("cdorihdr")), detail(db_, QStringLiteral("cdoridet"));
  for (Table* t : {&list, &lines, &sup, &cap, &concil, &glm, &tjlh, &tjld, &header, &detail}) t->Open();
  lines.SetIndexName(QStringLiteral("BySeq"));
  int journal = 4;
  // Journal 4 is used when the bank account is not in glm; otherwise the disbursements journal for
  // the account's currency is used.
  if (glm.FindKey({request.Bank.Account})) journal = JournalNumber(TJournal::Disbursements, F(glm, "Glm_currency").AsInteger());
  Query chart(db_, QStringLiteral("SELECT glm_account FROM glm WHERE glm_account = :a"));
  Query removeLines(db_, QStringLiteral("DELETE FROM apchqd WHERE apchqd_seq = :s"));
  Query removeCheque(db_, QStringLiteral("DELETE FROM apchqh WHERE apchqh_seq = :s"));
  const auto step = [&](const QString& number, TChequeStep s) {
    if (StepHook) StepHook(number, s);
  };

  // Each cheque has its own locked write, so cheques before it stay posted when a later one is
  // skipped, refused or stops the run.
  for (const TNumberedCheque& numbered : request.Numbering.Cheques) {
    TListCheque cheque;
    QList<TJournalLine> journalLines;
    QList<QVariantList> absent;
    int chequeLock = -1, supLock = -1;
    TLockedWrite write(db_, wait);
    const auto prepare = [&] {
      // Lock indexes and journal lines are reset first, so a repeated prepare starts clean.
      chequeLock = supLock = -1;
      if (!list.FindKey({numbered.Seq})) throw ESkipCheque{};
      cheque = ReadCheque(list);
      // A cheque renumbered or moved to another bank since printing is skipped, not posted.
      if (cheque.Number != numbered.Number || cheque.Bank != request.Bank.Account) throw ESkipCheque{};
      if (auto refused = CheckDistribution(cheque, chart)) throw ERefuseCheque{*refused};
      chequeLock = write.Lock(list);
      // A supplier missing from sup leaves supLock at -1: the balance update below is skipped, but
      // its cap and detail rows are still written.
      if (!cheque.Supplier.isEmpty() && sup.FindKey({cheque.Supplier})) supLock = write.Lock(sup);
      journalLines.clear();
      const int period = periodOf.value(cheque.Seq);
      for (int k = 0; k < kChequeSlots; ++k) {
        const Currency d = cheque.Dist[static_cast<size_t>(k)];
        if (d == Currency()) continue;
        // A positive distribution is a debit and a negative one a credit of its size; e.g. -250
        // gives debit 0 and credit 250.
        journalLines.append({period, journal, cheque.Number, cheque.Date, cheque.Payee, cheque.Accounts[static_cast<size_t>(k)],
                             QString(), d > Currency() ? d : Currency(), d < Currency() ? -d : Currency()});
      }
      LockJournalHeaders(write, tjlh, journalLines, &absent);
      step(cheque.Number, TChequeStep::Prepared);
    };
    const auto post = [&] {
      for (Table* t : {&cap, &concil, &header, &detail}) {
        // Rows an earlier attempt left in edit or insert are cancelled before writing.
        if (t->State() == dsEdit || t->State() == dsInsert) t->Cancel();
      }
      // Under the lock: the cheque is still this run's, as prepared.
      write.Read(list, chequeLock);
      if (!SameCheque(ReadCheque(list), cheque)) throw ESkipCheque{};
      const QDateTime now = QDateTime::currentDateTime();
      const bool toSupplier = !cheque.Supplier.isEmpty();
      PostJournalLines(write, tjlh, tjld, journalLines, &absent);
      // Only a zero or positive amount reaches concil, stored negated; e.g. 500 is stored as -500.
      if (cheque.Amount >= Currency()) {
        concil.Append();
        ZeroNewRow(concil);
        F(concil, "Concil_account").SetAsInteger(cheque.Bank);
        F(concil, "Concil_type").SetAsInteger(2);
        F(concil, "Concil_reference").SetAsString(cheque.Number);
        F(concil, "Concil_fou_cli_emp").SetAsString(cheque.Supplier);
        F(concil, "Concil_nom").SetAsString(cheque.Payee);
        F(concil, "Concil_date").SetAsDate(cheque.Date);
        F(concil, "Concil_montant").SetAsCurrency(-cheque.Amount);
        F(concil, "Concil_tag").SetAsBoolean(false);
        concil.Post();
      }
      header.Append();
      ZeroNewRow(header);
      F(header, "Reference").SetAsString(cheque.Number);
      F(header, "Supplier").SetAsString(cheque.Supplier);
      F(header, "Date").SetAsDate(cheque.Date);
      F(header, "Not_to_sup").SetAsBoolean(!toSupplier);
      int k = 0;
      // Journal lines fill the document's slots from 1, in order.
      for (const TJournalLine& line : journalLines) SetDocumentSlot(header, ++k, line.Account, line.Debit, line.Credit);
      F(header, "Stamp").SetAsDateTime(now);
      F(header, "User").SetAsString(LinkSection.UserName);
      header.Post();
      // Seq is read after Post so the detail rows can link to the new header.
      const int headerSeq = F(header, "Seq").AsInteger();
      if (toSupplier) {
        if (supLock >= 0) {
          write.Edit(sup, supLock);
          F(sup, "Sup_date_last_pmt").SetAsDate(cheque.Date);
          TField& balance = F(sup, "Sup_current_bal");
          // The balance goes down by slot 1's distribution, not by Amount.
          balance.SetAsCurrency(balance.AsCurrency() - cheque.Dist[0]);
          sup.Post();
        }
        struct TPaid {
          QString invoice;
          QDate date, due;
          Currency amount, payment;
        };
        QList<TPaid> paid;
        // The BySeq range keeps only this cheque's lines.
        lines.SetRange({cheque.Seq}, {cheque.Seq});
        for (lines.First(); !lines.Eof(); lines.Next())
          paid.append({F(lines, "Apchqd_invoice").AsString(), F(lines, "Apchqd_date").AsDate(), F(lines, "Apchqd_du_date").AsDate(),
                       F(lines, "Apchqd_montant").AsCurrency(), F(lines, "Apchqd_payment").AsCurrency()});
        // Each of the cheque's lines gives one cap row, with its amount negated, and one detail
        // row.
        cap.AppendRecords(static_cast<int>(paid.size()), [&](int i) {
          const TPaid& p = paid[i];
          ZeroNewRow(cap);
          F(cap, "Cap_supplier").SetAsString(cheque.Supplier);
          F(cap, "Cap_invoice").SetAsString(p.invoice);
          F(cap, "Cap_ref").SetAsString(cheque.Number);
          F(cap, "Cap_date").SetAsDate(cheque.Date);
          F(cap, "Cap_du_date").SetAsDate(p.due);
          F(cap, "Cap_type").SetAsString(QStringLiteral("2"));
          F(cap, "Cap_amount").SetAsCurrency(-p.amount);
          F(cap, "Cap_memo").SetAsString(QString());
          F(cap, "Cap_user").SetAsString(LinkSection.UserName);
          F(cap, "Cap_stamp").SetAsDateTime(now);
        });
        detail.AppendRecords(static_cast<int>(paid.size()), [&](int i) {
          const TPaid& p = paid[i];
          ZeroNewRow(detail);
          F(detail, "Reference").SetAsString(cheque.Number);
          F(detail, "Supplier").SetAsString(cheque.Supplier);
          F(detail, "Date").SetAsDate(cheque.Date);
          F(detail, "Header_seq").SetAsInteger(headerSeq);
          F(detail, "Invoice").SetAsString(p.invoice);
          F(detail, "Invoice_date").SetAsDate(p.date);
          F(detail, "Invoice_due_date").SetAsDate(p.due);
          F(detail, "Invoice_amount").SetAsCurrency(p.amount);
          F(detail, "Invoice_payment").SetAsCurrency(p.payment);
        });
      }
      // The cheque and its lines are deleted last, inside the same write as everything posted
      // above.
      for (Query* q : {&removeLines, &removeCheque}) {
        q->SetParam(QStringLiteral("s"), cheque.Seq);
        q->ExecSql();
      }
      step(cheque.Number, TChequeStep::Written);
    };
    // Skipped and refused cheques let the loop go on; an abandon or any other exception records
    // this cheque as StoppedAt and leaves the later cheques unposted.
    try {
      write.Run(prepare, post);
      result.Posted << numbered.Number;
    } catch (const ESkipCheque&) {
      result.Skipped << numbered.Number;
    } catch (const ERefuseCheque& e) {
      result.Refused << e.refused;
    } catch (const EAbandon&) {
      result.StoppedAt = numbered.Number;
      break;
    } catch (const Exception& e) {
      result.StoppedAt = numbered.Number;
      result.StopReason = e.Message();
      break;
    }
  }
  return result;
}

Tchqprint_dm::Tchqprint_dm(QObject* owner) : TModuleData(owner) { setObjectName(QStringLiteral("chqprint_dm")); }
Tchqprint_dm::~Tchqprint_dm() = default;

// The module's own tables are ctrl and glm, kept in Ctrl and Glm.
void Tchqprint_dm::CreateTables() {
  Ctrl = AddTable(QStringLiteral("ctrl"));
  Glm = AddTable(QStringLiteral("glm"));
}
