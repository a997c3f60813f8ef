#pragma once
// The client inquiry's data: the inquiry (ledger/inquiry_data.h) on the
// receivables profile: the client list (`cli`), its transactions (`car`)
// or their history (`carh`) with running balances from `Cartmp`<N>, its
// sales statistics (`svstatc`, or an archived year's `svstatc`yyyy), its
// aging; and what only clients have: the price-list name, the period
// names of the statistics rows and the gas-cylinder balances (`FaCylinder`
// summed into `CliCyln`<N>). No widgets.

#include "ledger/inquiry_data.h"

// The pages of the inquiry, in order.
enum class TCustinquiryPage { List = 0, General, Control, Comments, Statement, Statistics, Graph, Cylinders };

class Tcustinquiry_dm : public TInquiryData {
  Q_OBJECT
 public:
  explicit Tcustinquiry_dm(QObject* owner);
  ~Tcustinquiry_dm() override;

  // The inquiry's sources and tables under the client names.
  TDataSource*& Clients = Parties;  // cli
  Table*& Cli = PartyTable;
  Table*& Car = Transactions;
  Table*& Carh = History;
  Table*& Svstatc = StatsTable;
  Table*& Cartmp = Work;
  Table* Ivctrl = nullptr;
  Table* Periods = nullptr;
  Table* FaCylinder = nullptr;   // read only
  Table* CliCyln = nullptr;      // the session's cylinder balances
  TDataSource* Cylinders = nullptr;

  using TInquiryData::ShowPage;
  void ShowPage(TCustinquiryPage page) { ShowPage(static_cast<int>(page)); }

  // The name of the current client's price list (`Cli_price_list` among
  // the control records' price lists); empty when it names none.
  QString PriceListName();
  // The names of periods 1 to 12 (those of the statistics' columns; the
  // periods table also holds the opening, period 0, and the year end).
  QStringList PeriodNames();
  // Refills the session's cylinder balances for the current client (none
  // without one) and shows them.
  void FillCylinders();

 protected:
  void CreateTables() override;

 private:
  QString cylinderName_;
};
