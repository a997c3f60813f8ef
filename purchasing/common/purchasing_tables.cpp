/*
 * Builds the definitions of the purchasing and stock tables, each as a list of typed fields, a
 * primary key and named indexes, and registers them in two lists. Small helpers turn C strings
 * into fields and name lists and append numbered runs of fields. The four statistics tables share
 * one builder and differ only in their key and in whether they carry a unit cost. The
 * previous-year table and the yearly archives reuse those definitions under another name, and the
 * two root templates reuse the order lines and receipt lines without their indexes. The company
 * list is paired with the function that seeds the single control record.
 */
#include "purchasing/common/purchasing_tables.h"

#include <QRegularExpression>

#include "runtime/db/company_schema.h"
#include "runtime/db/root_schema.h"
#include "runtime/db/table.h"
#include "runtime/settings/exception.h"

namespace {

using T = TFieldType;

// Size 0 is the default for fields that take no length, as every Date, Money, Logical, Memo and
// Autoinc field here uses it.
TFieldDef F(const char* name, TFieldType type, int size = 0) { return TFieldDef{QString::fromLatin1(name), type, size}; }

// Keeps the order given, which matters where the list becomes a primary key or index: the first
// name is the most significant column.
QStringList Names(std::initializer_list<const char*> names) {
  QStringList list;
  for (const char* n : names) list << QString::fromLatin1(n);
  return list;
}

// `stem`1 .. `stem`n.
void AddNumbered(TTableDef& def, const char* stem, int n, TFieldType type, int size = 0) {
  // Appends after the fields already present, so its position in Fields depends on the order of
  // calls; an n of 0 or less adds nothing. For example, stem "Qty" with n 3 gives Qty1, Qty2,
  // Qty3.
  for (int k = 1; k <= n; ++k) def.Fields << TFieldDef{QString::fromLatin1(stem) + QString::number(k), type, size};
}

// A statistics table: its key fields, Cost1..12 (money), Qty1..12, Date,
// PO, then `Cost` (unless the table has none) and `Total`.
TTableDef StatsTable(const char* name, QList<TFieldDef> key, bool unitCost) {
  // The key fields come first in Fields and form the primary key in their given order, and no
  // indexes are added. The append order fixes every later position, so sastats (one key field, no
  // Cost) has 1 + 12 + 12 + 2 + 1 = 28 fields, sastatp has 30, and sastatsp and sastatmp have 31.
  TTableDef def{QString::fromLatin1(name), key, {}, {}};
  for (const TFieldDef& f : key) def.PrimaryKey << f.Name;
  AddNumbered(def, "Cost", 12, T::Money);
  AddNumbered(def, "Qty", 12, T::Number);
  def.Fields << F("Date", T::Date) << F("PO", T::Long);
  if (unitCost) def.Fields << F("Cost", T::Money);
  def.Fields << F("Total", T::Money);
  return def;
}

// Expects a lower-case base name. Any name other than the first three falls through to sastatmp,
// so it must only get one of the four names, as StatsArchiveTableDef ensures with its pattern
// match.
TTableDef StatsTableDef(const QString& name) {
  if (name == QLatin1String("sastats")) return SastatsTableDef();
  if (name == QLatin1String("sastatp")) return SastatpTableDef();
  if (name == QLatin1String("sastatsp")) return SastatspTableDef();
  return SastatmpTableDef();
}

}  // namespace

TTableDef IvprodTableDef() {
  // Both alternate-key indexes end in the primary key columns, so rows with equal alternate keys
  // still have a fixed order.
  TTableDef def{QStringLiteral("ivprod"),
                {F("Ivprod_line_code", T::Text, 3), F("Ivprod_item_code", T::Text, 20), F("Ivprod_desc_1", T::Text, 40),
                 F("Ivprod_desc_2", T::Text, 40), F("Ivprod_um", T::Text, 3), F("Ivprod_sup1", T::Text, 10),
                 F("Ivprod_alt_key1", T::Text, 21), F("Ivprod_alt_key2", T::Text, 21)},
                Names({"Ivprod_line_code", "Ivprod_item_code"}),
                {{QStringLiteral("AltKey1"), Names({"Ivprod_alt_key1", "Ivprod_line_code", "Ivprod_item_code"}), 0},
                 {QStringLiteral("AltKey2"), Names({"Ivprod_alt_key2", "Ivprod_line_code", "Ivprod_item_code"}), 0}}};
  // Ivprod_price1 to Ivprod_price9 follow the eight text fields; Ivprod_price1 is the first price
  // that the receipt labels read.
  AddNumbered(def, "Ivprod_price", 9, T::Number);
  def.Fields << F("Ivprod_price_unit", T::Number) << F("Ivprod_std_cost", T::Number) << F("Ivprod_serial_no", T::Logical)
             << F("Ivprod_kit", T::Logical) << F("Ivprod_upc", T::Text, 40) << F("Ivprod_VolumeProduct", T::Logical);
  return def;
}

TTableDef IvinvTableDef() {
  TTableDef def{QStringLiteral("ivinv"),
                {F("Ivinv_Line_Code", T::Text, 3), F("Ivinv_item_code", T::Text, 20), F("Ivinv_store", T::Long),
                 F("Ivinv_bin", T::Text, 10)},
                Names({"Ivinv_Line_Code", "Ivinv_item_code", "Ivinv_store"}),
                {}};
  // The three runs are appended one after the other, so the fields are qty1..5, then cost1..5,
  // then date_cost1..5, not grouped per layer.
  AddNumbered(def, "Ivinv_qty", 5, T::Number);
  AddNumbered(def, "Ivinv_cost", 5, T::Number);
  AddNumbered(def, "Ivinv_date_cost", 5, T::Date);
  def.Fields << F("Ivinv_on_order", T::Number) << F("Ivinv_cli_order", T::Number) << F("Ivinv_min", T::Long)
             << F("Ivinv_max", T::Long) << F("Ivinv_min_order", T::Long) << F("Ivinv_lead_days", T::Long)
             << F("Ivinv_mth_purch", T::Number) << F("Ivinv_ytd_purch", T::Number) << F("Ivinv_mth_rec", T::Number)
             << F("Ivinv_ytd_rec", T::Number) << F("Ivinv_date_lst_rc", T::Date) << F("Ivinv_CylindersOnHand", T::Long);
  return def;
}

TTableDef IvmagTableDef() {
  return TTableDef{QStringLiteral("ivmag"),
                   {F("Ivmag_store_number", T::Long), F("Ivmag_store_name", T::Text, 40)},
                   Names({"Ivmag_store_number"}),
                   {}};
}

TTableDef IvctrlTableDef() {
  TTableDef def{QStringLiteral("ivctrl"), {F("Ivctrl_fifo", T::Long), F("Ivctrl_po_number", T::Long)}, {}, {}};
  // The price-list names exist only for 6 to 9, so they are built with arg() because AddNumbered
  // always starts at 1. The table has neither a primary key nor indexes.
  for (int k = 6; k <= 9; ++k) def.Fields << TFieldDef{QStringLiteral("Ivctrl_pl_name%1").arg(k), T::Text, 15};
  def.Fields << F("Ivctrl_inv_accnt", T::Long) << F("Ivctrl_period_no", T::Long) << F("Ivctrl_gl", T::Logical)
             << F("Ivctrl_pm_ns", T::Number) << F("Ivctrl_auto_numbering", T::Logical)
             << F("Ivctrl_block_orders", T::Logical);
  return def;
}

TTableDef IvtrxhhTableDef() {
  // The key is the autoincrement Ivtrxh_seq alone, and the reference is only indexed, so it is not
  // part of the key.
  return TTableDef{QStringLiteral("ivtrxhh"),
                   {F("Ivtrxh_reference", T::Text, 15), F("Ivtrxh_date", T::Date), F("Ivtrxh_seq", T::Autoinc),
                    F("Ivtrxh_store", T::Long), F("Ivtrxh_supplier", T::Text, 10), F("Ivtrxh_client", T::Text, 10),
                    F("Ivtrxh_project", T::Text, 10), F("Ivtrxh_phase", T::Text, 10), F("Ivtrxh_type", T::Text, 30),
                    F("Ivtrxh_comment", T::Memo), F("Ivtrxh_TypeCode", T::Long)},
                   Names({"Ivtrxh_seq"}),
                   {{QStringLiteral("ByReference"), Names({"Ivtrxh_reference"}), 0}}};
}

TTableDef IvtrxdhTableDef() {
  // Lines are tied to their header only by the reference, through the matching ByReference index;
  // neither table keys on it.
  return TTableDef{QStringLiteral("ivtrxdh"),
                   {F("Ivtrxd_reference", T::Text, 15), F("Ivtrxd_date", T::Date), F("Ivtrxd_line_code", T::Text, 3),
                    F("Ivtrxd_item_code", T::Text, 20), F("Ivtrxd_seq", T::Autoinc), F("Ivtrxd_qty", T::Number),
                    F("Ivtrxd_cost", T::Number), F("Ivtrxd_balance", T::Number), F("Ivtrxd_store", T::Long),
                    F("Ivtrxd_desc", T::Text, 40)},
                   Names({"Ivtrxd_seq"}),
                   {{QStringLiteral("ByReference"), Names({"Ivtrxd_reference"}), 0}}};
}

TTableDef IvserinTableDef() {
  // The key is product and serial, so one serial appears once per product whatever the store;
  // Ivserin_store is a plain field.
  return TTableDef{QStringLiteral("ivserin"),
                   {F("Ivserin_line_code", T::Text, 3), F("Ivserin_item_code", T::Text, 20),
                    F("Ivserin_serial", T::Text, 40), F("Ivserin_store", T::Long), F("Ivserin_PO", T::Text, 10),
                    F("Ivserin_supplier", T::Text, 10), F("Ivserin_date", T::Date), F("Ivserin_qty", T::Number),
                    F("Ivserin_comments", T::Memo), F("Ivserin_type", T::Logical)},
                   Names({"Ivserin_line_code", "Ivserin_item_code", "Ivserin_serial"}),
                   {}};
}

// Passing false leaves out the Cost field, so in sastats Total follows PO directly.
TTableDef SastatsTableDef() { return StatsTable("sastats", {F("Supplier", T::Text, 10)}, false); }
TTableDef SastatpTableDef() {
  return StatsTable("sastatp", {F("Line_code", T::Text, 3), F("Item_code", T::Text, 20)}, true);
}
TTableDef SastatspTableDef() {
  return StatsTable("sastatsp", {F("Supplier", T::Text, 10), F("Line_code", T::Text, 3), F("Item_code", T::Text, 20)},
                    true);
}
TTableDef SastatmpTableDef() {
  return StatsTable("sastatmp", {F("Store", T::Long), F("Line_code", T::Text, 3), F("Item_code", T::Text, 20)}, true);
}
TTableDef PsastatsTableDef() {
  // Same fields and key as sastats; only the name changes.
  TTableDef def = SastatsTableDef();
  def.Name = QStringLiteral("psastats");
  return def;
}

TTableDef StatsArchiveTableDef(const QString& name) {
  // Compiled once. The match ignores case and is anchored at both ends, so names such as
  // "sastats12" or "sastatsp12345" fail and throw.
  static const QRegularExpression pattern(QStringLiteral("^(sastats|sastatp|sastatsp|sastatmp)([0-9]{4})$"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = pattern.match(name);
  if (!m.hasMatch())
    throw Exception(QStringLiteral("\"%1\" is not a yearly statistics table: a statistics table followed by a year of "
                                   "four digits.")
                        .arg(name));
  // The base part is lower-cased both for the lookup and in the new name. For example,
  // "SASTATP1234" yields the fields of sastatp under the name "sastatp1234".
  TTableDef def = StatsTableDef(m.captured(1).toLower());
  def.Name = m.captured(1).toLower() + m.captured(2);
  return def;
}

TTableDef CfhdrTableDef() {
  // Cfhdr_doc is part of the primary key, so the same order number may appear under different
  // document kinds. ByNumber is the only index in these tables that passes ixNumericText; all
  // others pass 0.
  return TTableDef{
      QStringLiteral("cfhdr"),
      {F("Cfhdr_doc", T::Text, 1), F("Cfhdr_order_number", T::Text, 10), F("Cfhdr_supplier", T::Text, 10),
       F("Cfhdr_date", T::Date), F("Cfhdr_date_req", T::Date), F("Cfhdr_date_prom", T::Date),
       F("Cfhdr_shp_to", T::Text, 10), F("Cfhdr_shp_nom", T::Text, 40), F("Cfhdr_shp_adr1", T::Text, 40),
       F("Cfhdr_shp_adr2", T::Text, 40), F("Cfhdr_shp_city", T::Text, 40), F("Cfhdr_shp_prov", T::Text, 40),
       F("Cfhdr_shp_cp", T::Text, 12), F("Cfhdr_shp_country", T::Text, 40), F("Cfhdr_shp_tel", T::Text, 20),
       F("Cfhdr_date_received", T::Date), F("Cfhdr_ship_via", T::Text, 40), F("Cfhdr_total", T::Money),
       F("Cfhdr_total_received", T::Money), F("Cfhdr_memo", T::Memo), F("Cfhdr_store", T::Long),
       F("Cfhdr_project", T::Text, 10), F("Cfhdr_UpdatedJC", T::Logical)},
      Names({"Cfhdr_doc", "Cfhdr_order_number"}),
      {{QStringLiteral("ByNumber"), Names({"Cfhdr_order_number"}), ixNumericText},
       {QStringLiteral("BySupplier"), Names({"Cfhdr_supplier"}), 0}}};
}

TTableDef CfdetTableDef() {
  // Lines reach their header through ByOrder on (doc, order number), the same pair as cfhdr's
  // primary key. The product index leads with doc, so a lookup by product stays within one
  // document kind.
  return TTableDef{QStringLiteral("cfdet"),
                   {F("Cfdet_doc", T::Text, 1), F("Cfdet_order_number", T::Text, 10), F("Cfdet_line", T::Autoinc),
                    F("Cfdet_line_code", T::Text, 3), F("Cfdet_item_code", T::Text, 20), F("Cfdet_desc", T::Text, 60),
                    F("Cfdet_qty_order", T::Number), F("Cfdet_qty_received", T::Number), F("Cfdet_price", T::Number),
                    F("Cfdet_discount", T::Number), F("Cfdet_total", T::Money), F("Cfdet_bin_loc", T::Text, 6),
                    F("Cfdet_ant_del_date", T::Date)},
                   Names({"Cfdet_line"}),
                   {{QStringLiteral("ByOrder"), Names({"Cfdet_doc", "Cfdet_order_number"}), 0},
                    {QStringLiteral("product"),
                     Names({"Cfdet_doc", "Cfdet_line_code", "Cfdet_item_code", "Cfdet_order_number"}),
                     0}}};
}

TTableDef Cfdet01TableDef() {
  // Keeps every field of cfdet and its Cfdet_line primary key, and drops both indexes.
  TTableDef def = CfdetTableDef();
  def.Name = QStringLiteral("cfdet01");
  def.Indexes.clear();
  return def;
}

TTableDef CfpkeyTableDef() {
  // The key ends in Cfpkey_order, so one product in one store has one row per order. Cfpkey_line
  // is a plain field.
  return TTableDef{QStringLiteral("cfpkey"),
                   {F("Cfpkey_line_code", T::Text, 3), F("Cfpkey_item_code", T::Text, 20), F("Cfpkey_store", T::Long),
                    F("Cfpkey_order", T::Text, 10), F("Cfpkey_line", T::Long), F("Cfpkey_supplier", T::Text, 10),
                    F("Cfpkey_qty", T::Number), F("Cfpkey_cost", T::Number), F("Cfpkey_date", T::Date)},
                   Names({"Cfpkey_line_code", "Cfpkey_item_code", "Cfpkey_store", "Cfpkey_order"}),
                   {{QStringLiteral("ByOrder"), Names({"Cfpkey_order"}), 0}}};
}

TTableDef CfrhdTableDef() {
  // Keyed by the packing slip alone; the order number is only indexed, so several receipts can
  // point to one order.
  return TTableDef{
      QStringLiteral("cfrhd"),
      {F("Cfrhd_packing_slip", T::Text, 10), F("Cfrhd_order_number", T::Text, 10), F("Cfrhd_supplier", T::Text, 10),
       F("Cfrhd_date", T::Date), F("Cfrhd_date_req", T::Date), F("Cfrhd_date_prom", T::Date),
       F("Cfrhd_shp_to", T::Text, 10), F("Cfrhd_shp_nom", T::Text, 40), F("Cfrhd_shp_adr1", T::Text, 40),
       F("Cfrhd_shp_adr2", T::Text, 40), F("Cfrhd_shp_city", T::Text, 40), F("Cfrhd_shp_prov", T::Text, 40),
       F("Cfrhd_shp_cp", T::Text, 12), F("Cfrhd_shp_country", T::Text, 40), F("Cfrhd_shp_tel", T::Text, 20),
       F("Cfhrd_date_received", T::Date), F("Cfrhd_ship_via", T::Text, 40), F("Cfrhd_total", T::Money),
       F("Cfrhd_total_received", T::Money), F("Cfrhd_memo", T::Memo), F("Cfrhd_store", T::Long),
       F("Cfrhd_Project", T::Text, 10)},
      Names({"Cfrhd_packing_slip"}),
      {{QStringLiteral("ByOrder"), Names({"Cfrhd_order_number"}), 0}}};
}

TTableDef CfrdetTableDef() {
  // Cfrdet_CylindersReceived has to stay the last field, because Cfrdet01TableDef drops it by
  // removing the last entry.
  return TTableDef{QStringLiteral("cfrdet"),
                   {F("Cfrdet_paking_slip", T::Text, 10), F("Cfrdet_line", T::Autoinc),
                    F("Cfrdet_order_number", T::Text, 10), F("Cfrdet_line_code", T::Text, 3),
                    F("Cfrdet_item_code", T::Text, 20), F("Cfrdet_desc", T::Text, 60), F("Cfrdet_qty_order", T::Number),
                    F("Cfrdet_qty_received", T::Number), F("Cfrdet_price", T::Number), F("Cfrdet_discount", T::Number),
                    F("Cfrdet_total", T::Money), F("Cfrdet_bin_loc", T::Text, 6), F("Cfrdet_from_po", T::Logical),
                    F("Cfrdet_CylindersReceived", T::Long)},
                   Names({"Cfrdet_line"}),
                   {{QStringLiteral("BySlip"), Names({"Cfrdet_paking_slip"}), 0}}};
}

TTableDef Cfrdet01TableDef() {
  TTableDef def = CfrdetTableDef();
  def.Name = QStringLiteral("cfrdet01");
  def.Fields.removeLast();  // no cylinders
  // As with cfdet01, the Cfrdet_line primary key stays and the indexes go.
  def.Indexes.clear();
  return def;
}

void CreatePurchasingControlRecord(Database& company) {
  // Does nothing when ivctrl already holds a row, so a second call leaves the existing row
  // unchanged.
  Table ivctrl(company, QStringLiteral("ivctrl"));
  ivctrl.Open();
  if (!ivctrl.IsEmpty()) return;
  ivctrl.Append();
  // Sets the five numeric fields to 0, including the Number-typed Ivctrl_pm_ns. The four
  // price-list names are not set, so they keep whatever Append gives them.
  for (const char* f : {"Ivctrl_fifo", "Ivctrl_po_number", "Ivctrl_inv_accnt", "Ivctrl_period_no", "Ivctrl_pm_ns"})
    ivctrl.FieldByName(QString::fromLatin1(f)).SetAsInteger(0);
  for (const char* f : {"Ivctrl_gl", "Ivctrl_auto_numbering", "Ivctrl_block_orders"})
    ivctrl.FieldByName(QString::fromLatin1(f)).SetAsBoolean(false);
  ivctrl.Post();
}

namespace {

// Registers the seventeen company tables under the number 30, together with the control-record
// function. The yearly archives and the two entry templates are not in this list.
const TCompanyTables kPurchasingTables(
    30,
    [] {
      return QList<TTableDef>{IvprodTableDef(),   IvinvTableDef(),    IvmagTableDef(),    IvctrlTableDef(),
                              IvtrxhhTableDef(),  IvtrxdhTableDef(),  IvserinTableDef(),  SastatsTableDef(),
                              SastatpTableDef(),  SastatspTableDef(), SastatmpTableDef(), PsastatsTableDef(),
                              CfhdrTableDef(),    CfdetTableDef(),    CfpkeyTableDef(),
                              CfrhdTableDef(),    CfrdetTableDef()};
    },
    CreatePurchasingControlRecord);

// The two entry templates are registered on their own, through TRootTables rather than with the
// company tables.
const TRootTables kPurchasingRootTables([] { return QList<TTableDef>{Cfdet01TableDef(), Cfrdet01TableDef()}; });

}  // namespace
