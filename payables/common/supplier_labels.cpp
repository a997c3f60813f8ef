#include "payables/common/supplier_labels.h"

#include "runtime/db/root_schema.h"

namespace {

TLabelField F(int code, const char* box, const char* field) {
  return {code, QString::fromLatin1(box), QString::fromLatin1(field)};
}

const TRootTables kSupplierLabelTables([] { return QList<TTableDef>{AplabsTableDef()}; });

}  // namespace

TTableDef AplabsTableDef() { return LabelLayoutTableDef(QStringLiteral("aplabs"), QStringLiteral("Aplabs")); }

const TLabelProfile& SupplierLabelProfile() {
  static const TLabelProfile profile = [] {
    TLabelProfile p;
    p.ModuleCode = QStringLiteral("vendlabels");
    p.Caption = QStringLiteral("Supplier labels");
    p.HelpContext = 313;
    p.LayoutTable = QStringLiteral("aplabs");
    p.LayoutPrefix = QStringLiteral("Aplabs");
    p.LayoutAtDataRoot = true;
    // In the form's order.
    p.Fields = {F(1, "SuppCode", "Sup_code"),       F(2, "Name", "Sup_name"),
                F(3, "Contact", "Sup_contact"),     F(4, "Address1", "Sup_adr1"),
                F(5, "address2", "Sup_adr2"),       F(6, "City", "Sup_city"),
                F(7, "PostalCode", "Sup_postal_code"), F(8, "Province", "Sup_prov"),
                F(9, "Country", "Sup_country"),     F(10, "Phone", "Sup_tel"),
                F(12, "CreditLimit", "Sup_credit_limit"), F(13, "DueDays", "Sup_du_days"),
                F(14, "Discount", "Sup_purch_discount"), F(11, "PO", "Sup_po_req")};
    p.PartyTable = QStringLiteral("sup");
    p.CodeField = QStringLiteral("Sup_code");
    p.TerritoryField = QStringLiteral("Sup_terr");
    p.BalanceField = QStringLiteral("Sup_current_bal");
    p.FromCodeBox = QStringLiteral("FromSupplier");
    p.ToCodeBox = QStringLiteral("ToSupplier");
    return p;
  }();
  return profile;
}
