#pragma once
// The supplier inquiry's data: the inquiry (ledger/inquiry_data.h) on the
// payables profile: the supplier list (`sup`), its transactions (`cap`)
// or their history (`caph`) with running balances from `Captmp`<N>, its
// purchase statistics (`sastats`, or an archived year's `sastats`yyyy),
// its aging; and what only suppliers have: the bank account's description
// from the chart (`glm`). No widgets.

#include "ledger/inquiry_data.h"

// The pages of the inquiry, in order.
enum class TVendinquiryPage { List = 0, General, Control, Comments, Statement, Statistics, Graph };

class Tvendinquiry_dm : public TInquiryData {
  Q_OBJECT
 public:
  explicit Tvendinquiry_dm(QObject* owner);
  ~Tvendinquiry_dm() override;

  // The 31 fields of the search's field list, by position.
  static const QStringList& SearchFields();

  // The inquiry's sources and tables under the supplier names.
  TDataSource*& Suppliers = Parties;  // sup
  Table*& Sup = PartyTable;
  Table*& Cap = Transactions;
  Table*& Caph = History;
  Table*& Sastats = StatsTable;
  Table*& Captmp = Work;
  Table* Glm = nullptr;

  int SupplierChanged(bool reread = true) { return PartyChanged(reread); }
  bool HasSupplier() { return HasParty(); }
  using TInquiryData::ShowPage;
  // The bank account's description (`Bank_desc`) is looked up only while
  // the control page shows.
  void ShowPage(TVendinquiryPage page) { ShowPage(static_cast<int>(page)); }

 protected:
  void CreateTables() override;
  void PageShown(int page) override;

 private:
  bool controlShown_ = false;
};
