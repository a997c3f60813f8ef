#pragma once
// EAN-13 symbols, encoded by zint and kept as bars and digit groups measured
// in modules (the width of the narrowest bar), so that a report item can lay
// them out at any size and tests can count them.

#include <QString>
#include <vector>

struct TBarcodeBar {
  double left = 0;   // modules from the left edge of the symbol (quiet zone included)
  double width = 0;  // modules
  bool guard = false;  // start, centre and end guards, drawn longer
};

struct TBarcodeDigits {
  QString text;
  double left = 0;   // box of the group, in modules
  double width = 0;
  bool alignRight = false;  // the leading digit stands right-aligned left of the bars
};

struct TEan13Symbol {
  bool ok = false;
  QString error;   // why the text was refused, when not ok
  QString digits;  // the 13 digits, check digit included
  double width = 0;  // modules, quiet zones included
  std::vector<TBarcodeBar> bars;
  std::vector<TBarcodeDigits> groups;
};

// Twelve digits get their check digit; thirteen are checked. Anything else is
// refused with a message.
TEan13Symbol EncodeEan13(const QString& text);
