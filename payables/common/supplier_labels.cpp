/*
 * Registers the label layout table `aplabs` with the root schema and supplies the label engine's
 * profile for suppliers. The profile binds the engine to the fields of `sup`, the range boxes of
 * supplier codes, and the territory and balance fields. It is a function-local static: it is built
 * on the first call and the same object is returned afterwards.
 */
#include "payables/common/supplier_labels.h"

#include "runtime/db/root_schema.h"

namespace {

// Goes to the root schema rather than the company schema, and unlike the company tables it is
// given no number.
const TRootTables kSupplierLabelTables([] { return QList<TTableDef>{AplabsTableDef()}; });

}  // namespace

TTableDef AplabsTableDef() { return LabelLayoutTableDef(QStringLiteral("aplabs"), QStringLiteral("Aplabs")); }

const TLabelProfile& SupplierLabelProfile() {
  // Each field entry pairs a number, a caption key and a `sup` field. The entries follow the
  // form's order, not their numbers, so number 11 (the PO flag) comes after 14.
  static const TLabelProfile profile{
      .ModuleCode = QStringLiteral("vendlabels"),
      .Caption = QStringLiteral("Supplier labels"),
      .HelpContext = 313,
      .LayoutTable = QStringLiteral("aplabs"),
      .LayoutPrefix = QStringLiteral("Aplabs"),
      .LayoutAtDataRoot = true,
      // In the form's order: the PO required last.
      .Fields = {{1, "SuppCode", "Sup_code"}, {2, "Name", "Sup_name"}, {3, "Contact", "Sup_contact"},
                 {4, "Address1", "Sup_adr1"}, {5, "address2", "Sup_adr2"}, {6, "City", "Sup_city"},
                 {7, "PostalCode", "Sup_postal_code"}, {8, "Province", "Sup_prov"}, {9, "Country", "Sup_country"},
                 {10, "Phone", "Sup_tel"}, {12, "CreditLimit", "Sup_credit_limit"}, {13, "DueDays", "Sup_du_days"},
                 {14, "Discount", "Sup_purch_discount"}, {11, "PO", "Sup_po_req"}},
      .PartyTable = QStringLiteral("sup"),
      .CodeField = QStringLiteral("Sup_code"),
      .TerritoryField = QStringLiteral("Sup_terr"),
      .BalanceField = QStringLiteral("Sup_current_bal"),
      .FromCodeBox = QStringLiteral("FromSupplier"),
      .ToCodeBox = QStringLiteral("ToSupplier"),
  };
  return profile;
}
