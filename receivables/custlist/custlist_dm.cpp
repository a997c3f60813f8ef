#include "receivables/custlist/custlist_dm.h"

#include <QStringList>
#include <QVariantList>

#include "ledger/labels.h"

void SelectClients(Table& cli, const TClientListSelection& selection, TClientListOrder order) {
  QStringList conditions;
  QVariantList params;
  auto bound = [&](const char* condition, const QString& value) {
    if (value.isEmpty()) return;  // an empty From keeps everything, an empty To is open
    conditions << QString::fromLatin1(condition);
    params << value;
  };
  bound("Cli_code >= ?", selection.FromClient);
  bound("Cli_code <= ?", selection.ToClient);
  bound("Cli_salesrep >= ?", selection.FromSalesrep);
  bound("Cli_salesrep <= ?", selection.ToSalesrep);
  // The territory pattern narrows the statement too; the report's record
  // filter still tests it on every row returned.
  AppendTerritoryConditions(selection.Territory, QStringLiteral("Cli_terr"), conditions, params);

  cli.SetTableName(QStringLiteral("cli"));
  cli.SetKeysetOnly(true);  // nothing is read before the report's first row
  cli.Open();
  cli.SetIndexName(order == TClientListOrder::Salesrep ? QStringLiteral("BySalesrep") : QString());
  cli.SetFilter(conditions.join(QLatin1String(" AND ")), params);
}

bool KeepsTerritory(const TClientListSelection& selection, const QString& territory) {
  return TerritoryPattern(selection.Territory, territory);
}

Tcustlist_dm::Tcustlist_dm(QObject* owner) : TModuleData(owner) { setObjectName(QStringLiteral("custlist_dm")); }
Tcustlist_dm::~Tcustlist_dm() = default;

void Tcustlist_dm::CreateTables() { Cli = AddTable(QStringLiteral("cli")); }
