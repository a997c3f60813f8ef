#pragma once
// The purchasing and stock tables of a company folder: products `ivprod`,
// stock per product and store `ivinv`, stores `ivmag`, the inventory
// control record `ivctrl`, the stock history `ivtrxhh`/`ivtrxdh`, serial
// numbers `ivserin`, the purchase statistics `sastats`, `sastatp`,
// `sastatsp`, `sastatmp` (and the previous year `psastats`), and the
// purchase orders `cfhdr`, `cfdet`, `cfpkey`, and the stock receipts
// `cfrhd`, `cfrdet`. Money fields are Money,
// quantities, prices and unit costs Number. A product is known by its line
// code (3) and item code (20).

#include <QString>

#include "runtime/db/database.h"
#include "runtime/db/table_def.h"

// Primary key (`Ivprod_line_code`, `Ivprod_item_code`); indexes "AltKey1"
// (`Ivprod_alt_key1`, line code, item code) and "AltKey2" (`Ivprod_alt_key2`, ...).
TTableDef IvprodTableDef();
// Primary key (`Ivinv_Line_Code`, `Ivinv_item_code`, `Ivinv_store`); five
// cost layers `Ivinv_qty1..5`, `Ivinv_cost1..5`, `Ivinv_date_cost1..5`.
TTableDef IvinvTableDef();
// Primary key `Ivmag_store_number`.
TTableDef IvmagTableDef();
// One row per company, no key: costing method `Ivctrl_fifo`, last order
// number `Ivctrl_po_number`, price-list names 6 to 9.
TTableDef IvctrlTableDef();
// A new company's `ivctrl` row (when it has none): weighted average, no
// order numbered yet, every other number 0 and every flag off.
void CreatePurchasingControlRecord(Database& company);
// Stock history: headers keyed by `Ivtrxh_seq` (index "ByReference" on
// `Ivtrxh_reference`), lines keyed by `Ivtrxd_seq` (index "ByReference").
TTableDef IvtrxhhTableDef();
TTableDef IvtrxdhTableDef();
// Primary key (`Ivserin_line_code`, `Ivserin_item_code`, `Ivserin_serial`).
TTableDef IvserinTableDef();

// The purchase statistics, fields in their fixed order (the month columns
// are addressed by position, PurchaseStatsCostPosition).
TTableDef SastatsTableDef();   // by supplier
TTableDef SastatpTableDef();   // by product
TTableDef SastatspTableDef();  // by supplier and product
TTableDef SastatmpTableDef();  // by store and product
TTableDef PsastatsTableDef();  // the previous year, as sastats

// A yearly archive of a statistics table: its name followed by a year of
// four digits ("sastatsp1999"), with that table's fields. Any other name
// raises an Exception.
TTableDef StatsArchiveTableDef(const QString& name);

// Order headers: primary key (`Cfhdr_doc`, `Cfhdr_order_number`); index
// "ByNumber" on the order number as a number (the number-text order) and
// "BySupplier" on `Cfhdr_supplier` (ties in key order).
TTableDef CfhdrTableDef();
// Order lines in insertion order (autoincrement `Cfdet_line`), indexes
// "ByOrder" (`Cfdet_doc`, `Cfdet_order_number`) and "product" (`Cfdet_doc`,
// `Cfdet_line_code`, `Cfdet_item_code`, `Cfdet_order_number`).
TTableDef CfdetTableDef();
// The template of the order-entry session tables at the data root: the
// fields of `cfdet`, under the name `cfdet01`.
TTableDef Cfdet01TableDef();
// Quantity still on order: primary key (`Cfpkey_line_code`,
// `Cfpkey_item_code`, `Cfpkey_store`, `Cfpkey_order`); index "ByOrder" on
// `Cfpkey_order` (the rows of one order, by its exact number).
TTableDef CfpkeyTableDef();

// Receipt headers: primary key `Cfrhd_packing_slip`; index "ByOrder" on
// `Cfrhd_order_number` (the receipts of one order). Positions 1 to 21 are
// those of `cfhdr` (an order's header copies into its receipt by name);
// position 15 keeps its spelling `Cfhrd_date_received`.
TTableDef CfrhdTableDef();
// Receipt lines in insertion order (autoincrement `Cfrdet_line`), index
// "BySlip" on `Cfrdet_paking_slip` (spelling kept; ties in key order).
// Positions 0 to 13, the last `Cfrdet_CylindersReceived`.
TTableDef CfrdetTableDef();
// The template of the receipt-entry work lines at the data root: positions
// 0 to 12 of `cfrdet` (no cylinders), under the name `cfrdet01`.
TTableDef Cfrdet01TableDef();

// The document kind of a purchase order in `Cfhdr_doc` and `Cfdet_doc`.
inline constexpr char kPurchaseOrderDoc[] = "2";
