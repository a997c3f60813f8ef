#pragma once
// Purchase order entry without its window: the order on the screen, its
// lines and their pricing, loading an existing order and saving.
//
// One local transaction of the order's database runs from the blank order
// (NewOrder) to Commit or Cancel; the header is one `cfhdr` record in insert
// on that database the whole time. The lines live in the session's line
// table ("cfdettmp" + session number), a memory table of a second database
// that never opens a transaction, so lines typed stay whatever becomes of
// the order and typing them sends nothing to the backend. A third
// session reads existing orders (`cfhdr`, `cfdet`), a fourth the data root
// (`comp`, `user`).
//
// The line rules hang on the line table's data source and field bindings,
// so the grid and code run them alike:
//   new line                 numbers 0, document "2", the order's number
//   line code validated      with an item code: the product, or line 2 and
//                            the line deleted
//   item code validated      the product, else alternate key 1, then 2
//                            (line 3 when that product has no stock row in
//                            the store), else line 2, the line deleted and
//                            a new one started
//   item code changed        the product fill (not while loading): a kit is
//                            refused (line 0); description, cost, the
//                            supplier's discount, the stock row's bin,
//                            minimum order and lead days; the line posted
//                            and put back into edit
//   quantity, price, discount changed   the line total and the order total
//   description changed      a non-stock line gets today as its date
// The order total is the running sum of the line totals; cancelling a
// line's changes takes back what they added to it.

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "purchasing/common/purchase_proposal.h"
#include "purchasing/common/product_keys.h"
#include "runtime/db/database.h"
#include "runtime/db/retry_wait.h"
#include "runtime/db/table.h"
#include "runtime/forms/data_source.h"
#include "runtime/settings/currency.h"

// What the order entry knows of the session.
struct TOrderSession {
  int SessionNo = 0;
  QString CompanyCode;
  QString UserDisplayName;  // the user's row of `user` by exact `User_name`
};

// The databases of the order entry: `order` holds the order's transaction;
// `noLock` never opens one (the control records and the line table);
// `xfer` reads existing orders; `dataRoot` is the data folder itself.
struct TOrderDatabases {
  Database& Order;
  Database& NoLock;
  Database& Xfer;
  Database& DataRoot;
};

// A store of "Which store": its number and "number - name".
struct TOrderStore {
  int Number = 0;
  QString Text;
};

// The stock position of the current line's product in the order's store.
struct TAvailability {
  bool Shown = false;
  QString Available, UpToMin, UpToMax, Um;
};

// What a line still expects from the supplier: ordered less received,
// never below 0. The stock row's quantity on order and `cfpkey` hold it.
double OutstandingQuantity(double ordered, double received);

// Message lines of the order entry (the module's language table).
enum TOrderLine {
  kLineKit = 0,             // the product is a kit
  kLineOrderNotFound = 1,   // no order of that number
  kLineNoProduct = 2,       // no product of these codes (nor alternate key)
  kLineNoStockRow = 3,      // the alternate key's product has no stock row in the store
  kLineStoreFixed = 5,      // the store cannot change while the order has lines
  kLineStoreCaption = 6,    // the caption's store text
  kLineShipToUnknown = 7,   // no client nor company of that ship-to code
  kLineSupplierUnknown = 8  // no supplier of that code
};

class TOrderEntry : public QObject {
  Q_OBJECT
 public:
  TOrderEntry(TOrderDatabases dbs, TOrderSession session, QObject* parent = nullptr);
  // Rolls back an open order.
  ~TOrderEntry() override;

  // Makes the session's line table, opens every table, lists the stores
  // and preselects the user's.
  void Open();

  TDataSource* Header = nullptr;  // cfhdr, the order (one record in insert)
  TDataSource* Lines = nullptr;   // the session's line table
  TDataSource* Products = nullptr;
  TDataSource* Suppliers = nullptr;
  Table& HeaderTable() { return *cfhdr_; }
  Table& LineTable() { return *lines_; }
  Table& SupplierTable() { return *sup_; }

  // A message line to show (information box), and whether Accept may be
  // used; the window sets them.
  std::function<void(int line)> Say;
  std::function<void(bool enabled)> AcceptEnabled;
  std::function<void()> AvailabilityChanged;
  // Hooks of the later parts, each doing nothing until set: the e-mail
  // prerequisites of a supplier who takes orders by e-mail (false keeps the
  // supplier out), and the project step before the header is posted.
  std::function<bool(Table& sup)> EmailCheck;
  std::function<void()> BeforeHeaderPost;
  // Runs inside the save's write, before the header is posted (again when
  // the write starts over): what it writes commits or rolls back with the
  // order (the job-cost row).
  std::function<void()> InsideSaveWrite;
  // Tests: runs for each line (its index from 0) once Save has written
  // them all, inside its write; and before Commit ends the transaction.
  std::function<void(int line)> AfterLineSaved;
  std::function<void()> BeforeCommit;

  // Stores.
  const QList<TOrderStore>& Stores() const { return stores_; }
  int StoreIndex() const { return storeIndex_; }  // -1: none chosen
  int Store() const;                              // its number, -1 when none
  // Another store: refused (line 5, false) while the order has lines.
  bool SelectStore(int index);

  // A blank order: the line table emptied, the transaction started, the
  // header inserted with today's dates and the company as ship-to.
  void NewOrder();
  bool InTransaction() const;
  bool HasLines();
  bool Loaded() const { return loaded_; }
  bool Loading() const { return loading_; }
  Currency Total() const;

  // Supplier: false when there is no supplier of that code.
  bool FindSupplier(const QString& code);
  // The found supplier becomes the order's (after the e-mail check; false
  // when it refuses); its currency is selected. `copies` its `Sup_copies`.
  bool TakeSupplier(int* copies = nullptr);

  // Ship-to typed: a client's code fills the ship-to from the client (and
  // ship via), the company's code from the company; otherwise false.
  bool ShipTo(const QString& code);

  // An existing order of number `number` for change. Refused: the
  // supplier's e-mail check failed. `copies` takes `Sup_copies`.
  enum class TLoad { Loaded, NotFound, Refused };
  // The order's stock rows are edited through `wait` while another
  // session holds one.
  TLoad LoadOrder(const QString& number, TRetryWait& wait, int* copies = nullptr);

  // Writes the order (numbered when new) inside the transaction; returns
  // its number. Commit then ends the transaction; Cancel rolls it back.
  QString Save(TRetryWait& wait);
  void Commit();
  // Whether an order of that number is on file (read outside the order).
  bool OrderOnFile(const QString& number);
  void Cancel();

  // Lines through code, as the grid does: a new line, a field set under
  // its events, the current line posted or its changes cancelled, the
  // current line deleted.
  void AppendLine();
  void SetLineField(const QString& field, const QVariant& value);
  void PostLine();
  void CancelLine();
  void DeleteLine();
  // The current line's total set as it is, without its events: the order
  // total keeps what the line's quantity, price and discount gave it.
  void SetLineTotal(Currency total);

  const TAvailability& Availability() const { return availability_; }

 private:
  void Bind();
  Table* Own(Database& db, const QString& name);
  TField& H(const char* name);
  TField& L(const char* name);
  bool FindProduct(const QString& line, const QString& item);
  bool FindStock(const QString& line, const QString& item);
  // A row found once per action: what `table` found for `key` earlier in
  // the same action, while the cursor is still on it; else read now.
  struct TRead {
    quint64 action = 0;
    QVariantList key;
    bool found = false;
    QList<QVariant> at;  // the cursor's order key on the row found
  };
  bool FindOnce(Table& table, TRead& read, const QVariantList& key);
  // One user action (a field set under its events, a line posted,
  // cancelled, deleted or scrolled to): the events it runs read each
  // product and stock row once. `continues`: the item code's change
  // continues the action of its validation. The changes of a line that the
  // product fill posted and put back into edit continue the fill's action
  // until that edit ends (posted, cancelled, deleted or left): the line's
  // product is not read again for its quantity, price or discount.
  class TAction;
  friend class TAction;
  void AddToTotal(Currency delta);
  void SetEnabled(bool enabled);
  void FillShipToFromCompany();
  // Events.
  void NewLine();
  void LineCodeValidated();
  void ItemCodeValidated(TField& item);
  void ItemCodeChanged();
  void RecomputeLineTotal();
  void DescriptionChanged();
  void ShowAvailability();
  void ClearAvailability();
  // The current line posted without the code events, then in edit again.
  void PostQuietly(bool withDescriptionEvent);
  // The purchase discount of the order's supplier (`Cfhdr_supplier`); 0
  // when the order has none.
  double OrderSupplierDiscount();
  void DeleteCurrentLine();
  // The header back into insert with `values` (its fields in order).
  void HeaderIntoInsert(const QList<QVariant>& values);

  TOrderDatabases dbs_;
  TOrderSession session_;
  std::vector<std::unique_ptr<Table>> tables_;
  Table *cfhdr_ = nullptr, *cfhdrOld_ = nullptr, *cfdet_ = nullptr, *cfpkey_ = nullptr, *cfpkeyOrder_ = nullptr, *sup_ = nullptr,
        *orderSup_ = nullptr;
  Table *ivprod_ = nullptr, *ivinv_ = nullptr, *ivmag_ = nullptr;
  std::unique_ptr<TAlternateKeys> alternateKeys_;
  Table *cli_ = nullptr, *ivctrl_ = nullptr, *lines_ = nullptr, *linesWalk_ = nullptr;
  Table *xferHdr_ = nullptr, *xferDet_ = nullptr, *comp_ = nullptr;
  QString lineTable_;

  QList<TOrderStore> stores_;
  int storeIndex_ = -1;
  bool loaded_ = false;
  bool loading_ = false;
  bool fillSkipped_ = false;
  bool codeEvents_ = true;
  bool descriptionEvent_ = true;
  Currency pending_;  // what the current line's changes added to the order total
  QString lastUm_;
  TAvailability availability_;
  int actionDepth_ = 0;
  quint64 action_ = 0;
  bool itemValidated_ = false;  // the item code's validation ended: its change follows
  bool fillEdit_ = false;       // the line is in the edit the product fill put it back into
  TRead productRead_, stockRead_;
  QList<QVariant> unsavedHeader_;  // the header of a save that failed
};
