#pragma once
// The purchasing part of the generated company (GenerateCompany first, for
// the suppliers and the company tables): stores, products with their stock,
// the inventory control record, purchase orders with their quantities on
// order and the receipts of those received, a year of purchase statistics
// and the previous year archived.

#include <QString>

#include "runtime/db/database.h"

struct TGeneratedPurchasing {
  int Stores = 3;
  int Products = 10000;
  int Orders = 100000;      // of 1 to 8 lines each, numbered 1 .. Orders
  int UsualSuppliers = 50;  // the products' usual suppliers: the first suppliers
  int Year = 0;             // the statistics' year; 0: the current year
};

QString GeneratedItemCode(int n);   // "P000001"
QString GeneratedLineCode(int n);   // the product's line code, "L01" .. "L20"
QString GeneratedPackingSlip(int n);  // the packing slip of order n's receipt, "PS" + n

// Fills the empty purchasing tables of the company with prepared SQL in
// batches (one transaction per 10,000 rows): `ivmag`, `ivprod` (every 50th
// product serialised, every 97th a kit, alternate keys "ALT" + item code and
// the bar code digits), `ivinv` (a row per product and store, two cost
// layers, the quantity on order equal to the sum of the product's `cfpkey`
// rows in that store), `ivctrl` (layered costs, the last order number),
// `cfhdr`/`cfdet`/`cfpkey` (every third order received in full: its lines'
// received quantities equal the ordered ones and its `cfpkey` rows are 0;
// its receipt in `cfrhd`/`cfrdet`: one packing slip, dated five days after
// the order, a line per order line received in full),
// `sastats`, `sastatp`, `sastatsp`, `sastatmp` for the year, `psastats` and
// the four yearly archives of the year before, and its line in
// "SastatYears" of the company folder (when that folder is on this machine).
void GeneratePurchasing(Database& db, const TGeneratedPurchasing& size);
