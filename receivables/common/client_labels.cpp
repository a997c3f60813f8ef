#include "receivables/common/client_labels.h"

#include "runtime/db/company_schema.h"

namespace {

TLabelField F(int code, const char* box, const char* field) {
  return {code, QString::fromLatin1(box), QString::fromLatin1(field)};
}

const TCompanyTables kClientLabelTables(21, [] { return QList<TTableDef>{ArlabsTableDef()}; });

}  // namespace

TTableDef ArlabsTableDef() { return LabelLayoutTableDef(QStringLiteral("arlabs"), QStringLiteral("Arlabs")); }

const TLabelProfile& ClientLabelProfile() {
  static const TLabelProfile profile = [] {
    TLabelProfile p;
    p.ModuleCode = QStringLiteral("custlabels");
    p.Caption = QStringLiteral("Client labels");
    p.HelpContext = 210;
    p.LayoutTable = QStringLiteral("arlabs");
    p.LayoutPrefix = QStringLiteral("Arlabs");
    p.QuietWhenLayoutHeld = true;
    p.Fields = {F(1, "ClientCode", "Cli_code"),       F(2, "Name", "Cli_name"),
                F(3, "Contact", "Cli_contact"),       F(4, "Address1", "Cli_adr1"),
                F(5, "address2", "Cli_adr2"),         F(6, "City", "Cli_city"),
                F(7, "PostalCode", "Cli_postal_code"), F(8, "Province", "Cli_prov"),
                F(9, "Country", "Cli_country"),       F(10, "Phone", "Cli_tel"),
                F(11, "Salesman", "Cli_salesrep"),    F(12, "Territory", "Cli_terr"),
                F(13, "CreditLimit", "Cli_credit_limit"), F(14, "DueDays", "Cli_du_days"),
                F(15, "Discount", "Cli_discount")};
    p.PartyTable = QStringLiteral("cli");
    p.CodeField = QStringLiteral("Cli_code");
    p.RepresentativeField = QStringLiteral("Cli_salesrep");
    p.TerritoryField = QStringLiteral("Cli_terr");
    p.BalanceField = QStringLiteral("Cli_current_bal");
    p.FromCodeBox = QStringLiteral("FromClient");
    p.ToCodeBox = QStringLiteral("ToClient");
    p.FromRepresentativeBox = QStringLiteral("FromSalesman");
    p.ToRepresentativeBox = QStringLiteral("ToSalesman");
    return p;
  }();
  return profile;
}
