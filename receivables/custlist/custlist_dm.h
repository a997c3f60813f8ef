#pragma once
// The list of clients' data module (the company database and the client
// file `cli`, opened at activation) and the selection that both lists
// print: ranges of client codes and of sales representatives, and a
// territory pattern. No widgets.

#include <QString>

#include "runtime/db/table.h"
#include "runtime/forms/module_data.h"

enum class TClientListOrder { Clients, Salesrep };

// What the user asks for. An empty From keeps every code from the first
// on; an empty To is open.
struct TClientListSelection {
  QString FromClient;
  QString ToClient;
  QString FromSalesrep;
  QString ToSalesrep;
  QString Territory;  // TerritoryPattern (ledger/labels.h)
};

// Sets `cli` (a closed cursor on the client file) to the selected clients
// in `order` and opens it, reading nothing yet: the code and representative
// ranges are bound conditions of the one statement that reads it, compared
// in byte order, on the index of the order (the primary key, or
// "BySalesrep" with ties in code order). The territory pattern is tested
// on the rows that statement returns (KeepsTerritory); the statement also
// carries it as conditions (AppendTerritoryConditions), so that the rows it
// refuses are not read.
void SelectClients(Table& cli, const TClientListSelection& selection, TClientListOrder order);

// Whether a client of that territory is printed.
bool KeepsTerritory(const TClientListSelection& selection, const QString& territory);

class Tcustlist_dm : public TModuleData {
  Q_OBJECT
 public:
  explicit Tcustlist_dm(QObject* owner);
  ~Tcustlist_dm() override;

  Table* Cli = nullptr;

 protected:
  void CreateTables() override;
};
