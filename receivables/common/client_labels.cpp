/*
 * Registers the `arlabs` layout table among the company tables and supplies the client labels'
 * profile to the label engine. The profile maps fifteen numbered label fields to `cli` columns and
 * names the code, representative, territory and balance fields and the from/to range boxes. It is
 * built once and handed out by reference on every call.
 */
#include "receivables/common/client_labels.h"

#include "runtime/db/company_schema.h"

namespace {

// The effect of this object comes from constructing it, which lists `arlabs` among the company
// tables; nothing else in this file refers to it.
const TCompanyTables kClientLabelTables(21, [] { return QList<TTableDef>{ArlabsTableDef()}; });

}  // namespace

// The table name and field prefix here must match the profile's LayoutTable and LayoutPrefix
// below.
TTableDef ArlabsTableDef() { return LabelLayoutTableDef(QStringLiteral("arlabs"), QStringLiteral("Arlabs")); }

const TLabelProfile& ClientLabelProfile() {
  // A function-local static, initialised on the first call and shared by every caller after that.
  static const TLabelProfile profile{
      .ModuleCode = QStringLiteral("custlabels"),
      .Caption = QStringLiteral("Client labels"),
      .HelpContext = 210,
      .LayoutTable = QStringLiteral("arlabs"),
      .LayoutPrefix = QStringLiteral("Arlabs"),
      .QuietWhenLayoutHeld = true,
      .Fields = {{1, "ClientCode", "Cli_code"}, {2, "Name", "Cli_name"}, {3, "Contact", "Cli_contact"},
                 {4, "Address1", "Cli_adr1"}, {5, "address2", "Cli_adr2"}, {6, "City", "Cli_city"},
                 {7, "PostalCode", "Cli_postal_code"}, {8, "Province", "Cli_prov"}, {9, "Country", "Cli_country"},
                 {10, "Phone", "Cli_tel"}, {11, "Salesman", "Cli_salesrep"}, {12, "Territory", "Cli_terr"},
                 {13, "CreditLimit", "Cli_credit_limit"}, {14, "DueDays", "Cli_du_days"},
                 {15, "Discount", "Cli_discount"}},
      .PartyTable = QStringLiteral("cli"),
      .CodeField = QStringLiteral("Cli_code"),
      .RepresentativeField = QStringLiteral("Cli_salesrep"),
      .TerritoryField = QStringLiteral("Cli_terr"),
      .BalanceField = QStringLiteral("Cli_current_bal"),
      .FromCodeBox = QStringLiteral("FromClient"),
      .ToCodeBox = QStringLiteral("ToClient"),
      .FromRepresentativeBox = QStringLiteral("FromSalesman"),
      .ToRepresentativeBox = QStringLiteral("ToSalesman"),
  };
  return profile;
}
