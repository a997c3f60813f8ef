/*
 * Builds the four invoice table definitions from two stem lists. Each field name is a table prefix
 * joined to a stem, so the current and archived tables share one field list. Header makes headers
 * keyed on doc and invoice; Lines makes lines keyed on the autoincrement line, with the by-invoice
 * index. The archived flag drops the header's user and stamp and renames the line's core cost. All
 * four are listed together as company tables.
 */
#include "receivables/common/invoicing_tables.h"

#include "runtime/db/company_schema.h"

namespace {

using T = TFieldType;

// One field without its prefix. The size stays 0 unless the list gives one, as it does for the
// text fields.
struct TStem {
  const char* name;
  TFieldType type;
  int size = 0;
};

// The header's fields after their prefix.
const TStem kHeader[] = {
    {"doc", T::Text, 1},          {"invoice", T::Text, 10},       {"client", T::Text, 10},
    {"order", T::Long},           {"date", T::Date},              {"du_date", T::Date},
    {"slsm", T::Text, 10},        {"comm", T::Number},            {"shp_nom", T::Text, 40},
    {"shp_adr1", T::Text, 40},    {"shp_adr2", T::Text, 40},      {"shp_city", T::Text, 40},
    {"shp_prov", T::Text, 40},    {"shp_cp", T::Text, 12},        {"shp_country", T::Text, 40},
    {"shp_tel", T::Text, 20},     {"charge_to", T::Text, 10},     {"terms", T::Long},
    {"po", T::Text, 20},          {"date_shp", T::Date},          {"ship_via", T::Text, 40},
    {"total", T::Money},          {"tax1", T::Money},             {"tax2", T::Money},
    {"g_total", T::Money},        {"memo", T::Memo},              {"date_order", T::Date},
    {"time_order", T::Time},      {"time_invoice", T::Time},      {"status", T::Long},
    {"pmt1", T::Money},           {"pmt2", T::Money},             {"pmt3", T::Money},
    {"pmt4", T::Money},           {"pmt5", T::Money},             {"pmt6", T::Money},
    {"pmt7", T::Money},           {"pmt8", T::Money},             {"pmt9", T::Money},
    {"pmt10", T::Money},          {"pmt_received", T::Money},     {"tender", T::Money},
    {"user", T::Text, 10},        {"stamp", T::Timestamp},        {"duration", T::Long},
    {"start_date", T::Date},      {"end_date", T::Date},          {"type", T::Long},
    {"last_invoice_date", T::Date}, {"next_invoice_date", T::Date}, {"dys_mths_yrs", T::Long},
    {"store", T::Long}};

// The line's fields after their prefix.
const TStem kLine[] = {
    {"doc", T::Text, 1},        {"invoice", T::Text, 10},  {"line", T::Autoinc},      {"line_code", T::Text, 3},
    {"item_code", T::Text, 20}, {"desc", T::Text, 80},     {"kit", T::Logical},       {"core", T::Logical},
    {"core_cost", T::Number},   {"qty_order", T::Number},  {"qty_ship", T::Number},   {"bo", T::Logical},
    {"tax1_code", T::Logical},  {"tax2_code", T::Logical}, {"price", T::Number},      {"discount", T::Number},
    {"sales_accnt", T::Long},   {"cost_accnt", T::Long},   {"cost", T::Money},        {"total", T::Money},
    {"tax1", T::Money},         {"tax2", T::Money},        {"bin_loc", T::Text, 6},   {"perc_comm", T::Number},
    {"Serial", T::Text, 20}};

// For example, prefix "Fahdra_" and stem "invoice" give "Fahdra_invoice".
QString Name(const char* prefix, const char* stem) { return QLatin1String(prefix) + QLatin1String(stem); }

TTableDef Header(const char* table, const char* prefix, bool archived) {
  // Fields are appended in kHeader order; the primary key names doc and invoice through the same
  // prefix.
  TTableDef def{QLatin1String(table), {}, {Name(prefix, "doc"), Name(prefix, "invoice")}, {}};
  for (const TStem& s : kHeader) {
    const QLatin1String stem(s.name);
    // Archived headers skip these two stems, so `fahdra` has 50 fields against the 52 of `fahdr`.
    if (archived && (stem == QLatin1String("user") || stem == QLatin1String("stamp"))) continue;
    def.Fields << TFieldDef{Name(prefix, s.name), s.type, s.size};
  }
  return def;
}

TTableDef Lines(const char* table, const char* prefix, bool archived) {
  // The primary key is the line number alone; the by-invoice index orders an invoice's lines by
  // doc, then invoice, then line.
  TTableDef def{QLatin1String(table),
                {},
                {Name(prefix, "line")},
                {{QLatin1String(kInvoiceLinesIndex), {Name(prefix, "doc"), Name(prefix, "invoice"), Name(prefix, "line")}, 0}}};
  for (const TStem& s : kLine) {
    // In the archive the core cost keeps the `Fadet_` name and becomes money instead of a number,
    // so `fadeta` holds `Fadet_core_cost` beside `Fadeta_core`.
    if (archived && QLatin1String(s.name) == QLatin1String("core_cost")) {
      def.Fields << TFieldDef{QStringLiteral("Fadet_core_cost"), T::Money, 0};
      continue;
    }
    def.Fields << TFieldDef{Name(prefix, s.name), s.type, s.size};
  }
  return def;
}

// Constructing this object lists all four definitions among the company tables.
const TCompanyTables kInvoicingTables(22, [] {
  return QList<TTableDef>{FahdrTableDef(), FadetTableDef(), FahdraTableDef(), FadetaTableDef()};
});

}  // namespace

// Current tables pass false and archives pass true; that flag is the only thing that makes the two
// shapes differ.
TTableDef FahdrTableDef() { return Header("fahdr", "Fahdr_", false); }
TTableDef FahdraTableDef() { return Header("fahdra", "Fahdra_", true); }
TTableDef FadetTableDef() { return Lines("fadet", "Fadet_", false); }
TTableDef FadetaTableDef() { return Lines("fadeta", "Fadeta_", true); }
