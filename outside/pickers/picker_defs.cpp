/*
 * Builds the one list of picker definitions on first use and finds an entry by its library name.
 * Col, IntCol and Def only turn literal strings into the definition structs. Field, table, library
 * and function names are read as Latin-1, and the English and French captions as UTF-8. PickerDefs
 * keeps the list in a function-local static, so the vector and every pointer FindPickerDef returns
 * stay valid for the rest of the program.
 */
#include "outside/pickers/picker_defs.h"

namespace {

// The kind defaults to Text; IntCol is the same call with Integer.
TPickerColumn Col(const char* field, const char* english, const char* french,
                  TPickerColumnKind kind = TPickerColumnKind::Text) {
  return {QString::fromLatin1(field), kind, QString::fromUtf8(english), QString::fromUtf8(french)};
}

TPickerColumn IntCol(const char* field, const char* english, const char* french) {
  return Col(field, english, french, TPickerColumnKind::Integer);
}

// The result defaults to Text, and an empty parameterField means the rows are not narrowed by the
// caller's Parameter.
TPickerDef Def(const char* library, const char* function, TPickerFolder folder, const char* table,
               const char* english, const char* french, std::vector<TPickerColumn> columns,
               TPickerResult result = TPickerResult::Text, const char* parameterField = "") {
  return {QString::fromLatin1(library), QString::fromLatin1(function), folder, QString::fromLatin1(table),
          QString::fromUtf8(english),   QString::fromUtf8(french),     std::move(columns), result,
          QString::fromLatin1(parameterField)};
}

// In each entry the first column is the one the list is sorted on at start and the one ResultValue
// reads. ProductKey also reads the second, which is why classpick lists the line code before the
// item code.
std::vector<TPickerDef> BuildDefs() {
  using F = TPickerFolder;
  using R = TPickerResult;
  return {
      Def("vendpick", "PickSupplierCode", F::Company, "sup", "Suppliers", "Fournisseurs",
          {Col("Sup_code", "Code", "Code"), Col("Sup_name", "Name", "Nom"), Col("Sup_city", "City", "Ville"),
           Col("Sup_tel", "Telephone", "Téléphone")}),
      Def("vendzonepick", "PickSupplierZone", F::DataRoot, "apterr", "Supplier territories",
          "Territoires des fournisseurs",
          {Col("Apterr_code", "Territory", "Territoire"), Col("Apterr_desc", "Description", "Description")}),
      Def("custpick", "PickClientCode", F::Company, "cli", "Clients", "Clients",
          {Col("Cli_code", "Code", "Code"), Col("Cli_name", "Name", "Nom"), Col("Cli_city", "City", "Ville"),
           Col("Cli_tel", "Telephone", "Téléphone")}),
      Def("reppick", "PickSalesRepCode", F::Company, "slsm", "Sales representatives", "Représentants",
          {Col("Slsm_code", "Code", "Code"), Col("Slsm_name", "Name", "Nom")}),
      Def("custzonepick", "PickClientZone", F::DataRoot, "arterr", "Client territories", "Territoires des clients",
          {Col("Arterr_code", "Territory", "Territoire"), Col("Arterr_desc", "Description", "Description")}),
      Def("duepick", "ArGet_Terms", F::DataRoot, "arterms", "Terms", "Termes",
          {IntCol("Arterms_code", "Code", "Code"), Col("Arterms_desc", "Description", "Description"),
           IntCol("Arterms_days", "Due days", "Jours")},
          R::Integer),
      Def("ledgerpick", "PickLedgerAccount", F::Company, "glm", "General ledger accounts",
          "Comptes du grand livre",
          {IntCol("Glm_account", "Account", "Compte"), Col("Glm_description", "Description", "Description")},
          R::Integer),
      Def("orderpick", "CfhdrGetDoc", F::Company, "cfhdr", "Orders", "Commandes",
          {Col("Cfhdr_order_number", "Number", "Numéro", TPickerColumnKind::NumericText),
           Col("Cfhdr_supplier", "Supplier", "Fournisseur"), Col("Cfhdr_shp_nom", "Ship to", "Livrer à")},
          R::Text, "Cfhdr_doc"),
      Def("classpick", "GetLineCd", F::Company, "ivprod", "Products", "Produits",
          {Col("Ivprod_line_code", "Line", "Ligne"), Col("Ivprod_item_code", "Item", "Article"),
           Col("Ivprod_desc_1", "Description", "Description")},
          R::ProductKey),
      Def("depotpick", "IvmagGetStore", F::Company, "ivmag", "Stores", "Magasins",
          {IntCol("Ivmag_store_number", "Store", "Magasin"), Col("Ivmag_store_name", "Name", "Nom")}, R::Integer),
      Def("jobpick", "Getproject", F::Company, "jcproject", "Projects", "Projets",
          {Col("JcProject_no", "Project", "Projet"), Col("JcProject_desc", "Description", "Description")}),
  };
}

}  // namespace

const std::vector<TPickerDef>& PickerDefs() {
  // Built once; since C++11 the initialisation of a function-local static is done once even if
  // several threads call in.
  static const std::vector<TPickerDef> defs = BuildDefs();
  return defs;
}

const TPickerDef* FindPickerDef(const QString& library) {
  // A linear search with a case-sensitive compare. If two entries shared a library name, the first
  // would win.
  for (const TPickerDef& d : PickerDefs())
    if (d.Library == library) return &d;
  return nullptr;
}
