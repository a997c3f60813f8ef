#pragma once
// Stock receipts entry without its window: the receipt on the screen, made
// against an open purchase order (its remaining lines loaded) or line by
// line, and Accept's hand-over to the posting.
//
// Nothing is written before Accept posts: the header is one `cfrhd` record
// in insert that is never posted here, and the lines live in the session's
// work table ("cfrdettmp" + session number: the fields of the template
// `cfrdet01` and `Cfrdet_po_line`, the order line's `Cfdet_line`), a
// memory table like the order entry's, as do the serial rows ("ivserintmp"
// + session number).
//
// The line rules hang on the work table's data source and field bindings,
// so the grid and code run them alike:
//   new line                 not from the order, numbers 0
//   line code validated      with an item code: the product (its fill), or
//                            line 4 and the line deleted
//   item code validated      the product, else alternate key 1, then 2;
//                            else line 4, the line deleted and a new one
//                            started; emptied on a line from the order:
//                            line 1, refused
//   item code changed        a kit: line 2 and the line's changes
//                            cancelled; else description, cost
//                            (`Ivprod_std_cost`), the stock row's bin and,
//                            while nothing is received, its minimum order
//                            as both quantities; the line posted and put
//                            back into edit
//   description changed      a non-stock line (line code empty or "N")
//                            with nothing received is posted at once
//   quantity received, price changed (once the order choice is closed)
//                            the line total and the receipt total
//   deleted                  a line from the order is refused (line 1);
//                            a typed line takes its total off
// Cancelling a line's changes takes back what they added to the total.
// Accept is enabled while the receipt has a line.

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "purchasing/common/product_keys.h"
#include "purchasing/rcventry/receipt_posting.h"
#include "runtime/db/database.h"
#include "runtime/db/retry_wait.h"
#include "runtime/db/table.h"
#include "runtime/forms/data_source.h"
#include "runtime/settings/currency.h"

// Message lines of the module's language table.
enum TReceiptLineNo {
  kRcvSlipOnFile = 0,      // the packing slip number already exists
  kRcvOrderLine = 1,       // a line from the order deleted or its product changed
  kRcvKit = 2,             // the product is a kit
  kRcvNoSlip = 3,          // Accept without a packing slip
  kRcvNoProduct = 4,       // no product of these codes
  kRcvStoreCaption = 5,    // prefix of the store number in the caption
  kRcvSupplierUnknown = 6,
  kRcvOrderUnknown = 7,
  kRcvProjectUnknown = 11,
  kRcvJobCostType = 13,    // the job-cost row's type description
};

// The order header's fields copied into the receipt header when an order
// is received: (`cfhdr` name, `cfrhd` name), positions 1 to 21 of each.
const QList<QPair<QString, QString>>& OrderToReceiptHeaderMap();

// The session's work-line table, "cfrdettmp" + `sessionNo`.
QString ReceiptLineTableName(int sessionNo);

// The cylinders dialog's text as a whole number (blanks around it
// ignored); none for any other text, and the dialog is shown again.
std::optional<int> CylinderCount(const QString& text);

struct TReceiptSession {
  int SessionNo = 0;
  QString UserDisplayName;  // the user's row of `user` by exact `User_name`
  int Language = 1;
};

// `company`: the company's tables read, and the posting (a session of its
// own); `noLock`: the header in insert and the work tables; `dataRoot`:
// the template and `user`.
struct TReceiptDatabases {
  Database& Company;
  Database& NoLock;
  Database& DataRoot;
};

struct TReceiptStore {
  int Number = 0;
  QString Text;  // "number - name"
};

// A volume product's line whose cylinders Accept asks.
struct TCylinderQuestion {
  int Line = 0;  // the work line's index
  QString Description;
};

class TReceiptEntry : public QObject {
  Q_OBJECT
 public:
  TReceiptEntry(TReceiptDatabases dbs, TReceiptSession session, QObject* parent = nullptr);
  ~TReceiptEntry() override;

  // Makes the work tables, opens every table, lists the stores and
  // preselects the user's; then a new receipt.
  void Open();

  TDataSource* Header = nullptr;  // cfrhd, the receipt (one record in insert)
  TDataSource* Lines = nullptr;   // the work lines
  Table& HeaderTable() { return *cfrhd_; }
  Table& LineTable() { return *lines_; }
  Table& SupplierTable() { return *sup_; }
  const QString& LineTableName() const { return lineTable_; }
  const QString& SerialTableName() const { return serialTable_; }

  std::function<void(int line)> Say;
  std::function<void(bool enabled)> AcceptEnabled;

  // A blank receipt: the work tables emptied, the header inserted with
  // numbers 0 and today's date.
  void NewReceipt();
  bool OrderChoiceClosed() const { return orderChoiceClosed_; }
  bool HasLines();
  Currency Total() const;
  QString Slip() const;
  QString OrderNumber() const;
  int Store() const;

  // Stores in key order, and the one the store dialog preselects (the
  // user's; -1 when none).
  const QList<TReceiptStore>& Stores() const { return stores_; }
  int PreselectedStore() const { return preselected_; }

  // Supplier typed or picked: found, it becomes the receipt's, its
  // currency is selected and the date is today; else line 6, false.
  bool TakeSupplier(const QString& code);
  // The order number field left: empty closes the order choice; a number
  // of a purchase order becomes the receipt's; else line 7, false.
  bool TakeOrder(const QString& number);

  // Entering the packing slip.
  enum class TSlipEntry { SupplierFirst, Nothing, StoreTaken, AskStore };
  TSlipEntry EnterSlip();
  // The store dialog's choice (a store of the list).
  void ChooseStore(int number);
  // Leaving the packing slip with `slip` typed.
  enum class TSlipLeave { Empty, OnFile, ReceiveFromOrder, Typed, Loaded };
  TSlipLeave LeaveSlip(const QString& slip);
  // The order's remaining lines: "Complete Purchase order" receives what
  // remains; "Item by item" receives 0.
  void ReceiveFromOrder(bool complete);

  // Lines through code, as the grid does.
  void AppendLine();
  void SetLineField(const QString& field, const QVariant& value);
  void PostLine();
  void CancelLine();
  void DeleteLine();

  // Accept's check: false (line 3) without a packing slip.
  bool CheckAccept();
  // The lines whose cylinders Accept asks: volume products with Q not 0.
  QList<TCylinderQuestion> CylinderQuestions();
  // The receipt as the posting takes it; `cylinders` by work line index.
  TReceiptDocument Document(const QHash<int, int>& cylinders = {});
  // The period of the project dialog last accepted (kept for the run).
  void SetJobCostPeriod(int period) { jobCostPeriod_ = period; }
  std::optional<int> JobCostPeriod() const { return jobCostPeriod_; }

  TReceiptPoster& Poster() { return *poster_; }
  // Posts the receipt whole, then a new receipt. EReceiptRefused: nothing
  // was written and the receipt stays.
  void Post(TRetryWait& wait, const QHash<int, int>& cylinders = {});

 private:
  void Bind();
  Table* Own(Database& db, const QString& name);
  TField& H(const char* name);
  TField& L(const char* name);
  bool FindProduct(const QString& line, const QString& item);
  void AddToTotal(Currency delta);
  void SetEnabled(bool enabled);
  void NewLine();
  void LineCodeValidated();
  void ItemCodeValidated(TField& item);
  void ItemCodeChanged();
  void RecomputeLineTotal();
  void DescriptionChanged();
  void PostQuietly();
  void DeleteCurrentLine();

  TReceiptDatabases dbs_;
  TReceiptSession session_;
  std::vector<std::unique_ptr<Table>> tables_;
  Table *cfrhd_ = nullptr, *slips_ = nullptr, *sup_ = nullptr, *cfhdr_ = nullptr, *cfdet_ = nullptr;
  Table *ivprod_ = nullptr, *ivinv_ = nullptr, *ivmag_ = nullptr, *lines_ = nullptr, *linesWalk_ = nullptr,
        *serials_ = nullptr;
  std::unique_ptr<TAlternateKeys> alternateKeys_;
  std::unique_ptr<TReceiptPoster> poster_;
  QString lineTable_, serialTable_;
  QList<TReceiptStore> stores_;
  int preselected_ = -1;
  bool orderChoiceClosed_ = false;
  bool codeEvents_ = true;
  bool descriptionEvent_ = true;
  bool skipChange_ = false;
  Currency pending_;  // what the current line's changes added to the receipt total
  std::optional<int> jobCostPeriod_;
};
