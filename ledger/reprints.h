#pragma once
// The reprints of both ledgers: from a row of a party's statement (its
// transactions or their history), the document behind it, ready to be
// previewed and printed: the entry document as entered (purchase, sale,
// note, adjustment) or the cash document (disbursement, receipt) with the
// invoices it paid, or a document that only one ledger keeps (the client's
// invoices, the supplier's order receipts). No windows: what differs
// between the ledgers is a profile (TReprintProfile); the window side is
// ledger/reprint_form.h.
//
// A dispatch is a function of the row's type and of what each document's
// lookup finds: the documents to try for the row's type, in order, the
// first found being the one previewed; none found gives the profile's "no
// document" line. The lookups read by key (the tables' indexes), through
// cursors that TReprintLinks opens for one reprint and closes afterwards.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ledger/inquiry.h"
#include "runtime/report/report_data.h"

class Database;
class Table;
class TReport;
class TReportBand;
class TTableDataSource;

// The documents every ledger has.
inline const QString kReprintEntry = QStringLiteral("entry");
inline const QString kReprintCash = QStringLiteral("cash");

// A logical field of a document printed as the yes or no text: the field,
// the report's calculated field that shows it, and its caption.
struct TReprintFlag {
  QString field;
  QString item;
  QString caption;
};

// The entry documents as entered (`apori`, `arori`: EntryDocumentsTableDef)
// and their report.
struct TReprintEntryDocs {
  QString table;
  QString party;        // the party field
  TReprintFlag direct;  // the direct (cash) flag
  QString order;        // the order number; empty when the ledger keeps none
  // The report form: its name (that of its language rows), title and
  // captions.
  QString form;
  QString title;
  QString partyCaption;
  QString referenceCaption;  // the debit/credit reference
  QString orderCaption;
};

// The cash documents (`cdorihdr`/`cdoridet`, `crorihdr`/`croridet`:
// CashDocumentTableDefs) and their report.
struct TReprintCashDocs {
  QString header;
  QString lines;
  QString party;
  QList<TReprintFlag> flags;  // printed in this order, the first after the party
  QString form;
  QString title;
  QString partyCaption;
};

// The message lines of the module's language table: the transaction types
// are lines 0 to 4 (TransactionTypeLine).
struct TReprintLines {
  int noDocument = 7;  // no document behind the row
  int yes = 8;
  int no = 9;
};

// A statement row: the fields the links read, from the transactions or
// from their history.
struct TReprintRow {
  QString party;
  QString invoice;
  QString ref;
  QDate date;
  QString type;
  bool history = false;
  QString user;      // who entered the row, and when
  QDateTime stamp;
};

class TReprintLinks;

// What a lookup found: the document, or not; a lookup may also stop the
// dispatch with a line of its own (an order without receipts).
struct TReprintHit {
  TReprintHit(bool found = false) : Found(found) {}  // NOLINT: a plain answer reads as a bool
  static TReprintHit Stop(int line) {
    TReprintHit h;
    h.Line = line;
    return h;
  }
  bool Found = false;
  int Line = -1;
};

// A document of one ledger only: its name and its lookup, which opens the
// tables it needs through the links (TReprintLinks::Get).
struct TReprintLookup {
  QString document;
  std::function<TReprintHit(TReprintLinks& links, const TReprintRow& row)> find;
};

// The documents tried for the rows of some types, in order. A rule without
// types serves every type no other rule names.
struct TReprintRule {
  QStringList types;
  QStringList documents;
};

struct TReprintProfile {
  QString moduleCode;  // the plug-in: its language table
  // The statement (its source fields, the party file and its code and name),
  // and the fields of the statement's rows that say who entered them.
  const TInquiryProfile* statement = nullptr;
  QString statementUser;
  QString statementStamp;
  // The party's address as the entry document prints it under the name.
  QStringList partyAddress;
  TReprintEntryDocs entry;
  TReprintCashDocs cash;
  TReprintLines lines;
  QList<TReprintRule> rules;
  // The ledger's own documents (the entry and cash documents are the
  // engine's).
  QList<TReprintLookup> lookups;
};

// The current row of `source` (a cursor on the statement's transactions,
// or their history when `history`).
TReprintRow ReprintRowOf(const TReprintProfile& profile, Table& source, bool history);

// The outcome of a dispatch: the document to preview, or the line to show.
struct TReprintChoice {
  QString document;
  int line = -1;
  bool Found() const { return !document.isEmpty(); }
};

// The documents to try for a row of type `type`.
QStringList ReprintDocuments(const TReprintProfile& profile, const QString& type);

// The dispatch: the first of the row type's documents that `find` finds;
// a lookup that stops gives its line; none found gives the "no document"
// line.
TReprintChoice DispatchReprint(const TReprintProfile& profile, const TReprintRow& row,
                               const std::function<TReprintHit(const QString& document)>& find);

// The cursors of one reprint, on the company's database: each table is
// opened read only the first time it is asked for, and every one is closed
// when the links go (or at CloseAll), whatever path the reprint took.
class TReprintLinks {
 public:
  TReprintLinks(Database& db, const TReprintProfile& profile);
  ~TReprintLinks();
  TReprintLinks(const TReprintLinks&) = delete;
  TReprintLinks& operator=(const TReprintLinks&) = delete;

  Database& Db() { return db_; }
  const TReprintProfile& Profile() const { return profile_; }
  // The table `name`, open.
  Table& Get(const QString& name);
  // The names of the tables open now.
  QStringList OpenTables() const;
  void CloseAll();

  // Whether `table` has a record whose `fields` equal `values`: one
  // statement on the key or index those fields lead (no cursor opened).
  bool Exists(const QString& table, const QStringList& fields, const QVariantList& values);
  // The entry documents of the row: "ByDocument" on (invoice, party, date),
  // only those whose `Dr_cr_reference` is the row's reference. HasEntry
  // asks; FindEntry leaves the cursor ranged on them for the report.
  bool HasEntry(const TReprintRow& row);
  bool FindEntry(const TReprintRow& row);
  // The cash document headers of the row: "ByDocument" on (reference,
  // party, date).
  bool HasCash(const TReprintRow& row);
  bool FindCash(const TReprintRow& row);
  Table& Entry();
  Table& CashHeader();
  Table& CashLines();
  Table& Chart();    // glm
  Table& Parties();  // the party file

  // The dispatch of `row` over these links (the engine's documents and the
  // profile's lookups), which ask by key and open no cursor. Without a
  // document every table is closed again.
  TReprintChoice Dispatch(const TReprintRow& row);

 private:
  Database& db_;
  const TReprintProfile& profile_;
  std::map<QString, std::unique_ptr<Table>> tables_;  // by lower-case name
};

// The texts a reprint prints from the module's language table: the
// transaction types (lines 0 to 4) and the yes and no texts.
struct TReprintTexts {
  QStringList types;
  QString yes;
  QString no;
};

// The distribution of a document, one row per slot whose debit or credit
// is not 0: "Account", "Description" (`Glm_description` of the account,
// empty when `glm` has none), "Debit", "Credit". A detail set of the
// document's cursor: from First(), the slots 1..`slots` of the record it
// stands on, the descriptions read together in one statement.
class TSlotDataSource : public TReportDataSource {
 public:
  TSlotDataSource(Table& document, int slotCount, Table& chart);
  void First() override;
  void Next() override { ++row_; }
  bool Eof() const override { return row_ >= rows_.size(); }
  QVariant Value(const QString& field) const override;

 private:
  struct TSlot {
    int account = 0;
    QString description;
    QVariant debit, credit;
  };
  Table& document_;
  int slots_;
  Table& chart_;
  QList<TSlot> rows_;
  qsizetype row_ = 0;
};

// A reprint's report content: built into a report (the report form's),
// owning the sources its fields read; made for one preview and freed after
// it.
class TReprintReport {
 public:
  virtual ~TReprintReport();
  // After the form's translation, before the preview.
  virtual void BeforePreview() {}
};

// The entry document of the row (its cursor ranged by FindEntry): page header with the title,
// "Time of entry:" and "Entered by:"; a detail per document with the party
// (code, name, address), the direct flag, date, due date, type, invoice,
// debit/credit reference, the order number when the ledger keeps one and
// the comments; its distribution under "Account #", "Description",
// "Debit", "Credit".
std::unique_ptr<TReprintReport> BuildEntryReport(TReport& report, TReprintLinks& links, const TReprintRow& row,
                                                 const TReprintTexts& texts);
// The cash document of the row (FindCash): page header with the title,
// "Time entered:" and "Entered by:"; a detail per document with the party
// (code, name), its flags, date, reference and comments; its distribution;
// one row per invoice it paid under "Invoice", "Date", "Due date",
// "Amount", "Payment".
std::unique_ptr<TReprintReport> BuildCashReport(TReport& report, TReprintLinks& links, const TReprintRow& row,
                                                const TReprintTexts& texts);

// What the report builders of the ledgers share: a label (captioned,
// named for its language row) and a field of a source, on a band.
class TReportLabel;
class TReportField;
TReportLabel* ReprintLabel(TReportBand* band, const QString& name, const QString& caption, double left, double top,
                           bool bold = false);
TReportField* ReprintField(TReportBand* band, const QString& name, TReportDataSource* source, const QString& field,
                           double left, double top, double width = 0, Qt::Alignment align = Qt::AlignLeft,
                           const QString& mask = {});
// A memo's text on one line (its line breaks as spaces).
QString ReprintMemoLine(const QString& memo);
