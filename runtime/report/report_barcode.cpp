/*
 * Turns 12 or 13 digits into an EAN-13 symbol, measured in modules. The text is checked for length
 * and digits before zint is asked for a vector rendering. Bars come from zint's rectangles and
 * digit groups from its strings, each divided by the unit that one module spans. Any refusal
 * returns a symbol with ok false and a localized error.
 */
#include "runtime/report/report_barcode.h"

#include "runtime/report/report.h"

#include <zint.h>

#include <QByteArray>
#include <memory>

namespace {

// Lets the unique_ptr free the zint symbol on every early return.
struct TZintDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

}  // namespace

TEan13Symbol EncodeEan13(const QString& text) {
  TEan13Symbol symbol;
  // Spaces around the text are dropped before counting, so " 123456789012 " is accepted.
  const QString code = text.trimmed();
  if (code.size() != 12 && code.size() != 13) {
    symbol.error = ReportMessage(TReportMessage::BarCodeLength).arg(code);
    return symbol;
  }
  for (QChar c : code) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
      symbol.error = ReportMessage(TReportMessage::BarCodeDigits).arg(code);
      return symbol;
    }
  }
  std::unique_ptr<zint_symbol, TZintDeleter> z(ZBarcode_Create());
  if (!z) {
    symbol.error = ReportMessage(TReportMessage::BarCodeLibrary);
    return symbol;
  }
  // Human-readable text is switched on so that zint produces the digit strings turned into groups
  // below.
  z->symbology = BARCODE_EANX;
  z->show_hrt = 1;
  const QByteArray data = code.toLatin1();
  const int rc = ZBarcode_Encode_and_Buffer_Vector(
      z.get(), reinterpret_cast<const unsigned char*>(data.constData()), data.size(), 0);
  // Codes below ZINT_ERROR are warnings and still give a symbol; zint's own message is passed on.
  if (rc >= ZINT_ERROR || !z->vector) {
    symbol.error = ReportMessage(TReportMessage::BarCodeRefused)
                       .arg(code, QString::fromLatin1(z->errtxt));
    return symbol;
  }
  // zint's vector output draws one module as two units at scale 1; guard bars
  // are the taller ones.
  const double unit = 2.0 * static_cast<double>(z->scale > 0 ? z->scale : 1.0f);
  // A first pass finds the shortest bar; a bar taller than that is marked as a guard. When all
  // bars are the same height, none is marked.
  float shortest = 0;
  for (const zint_vector_rect* r = z->vector->rectangles; r; r = r->next)
    if (shortest == 0 || r->height < shortest) shortest = r->height;
  for (const zint_vector_rect* r = z->vector->rectangles; r; r = r->next)
    symbol.bars.push_back({r->x / unit, r->width / unit, r->height > shortest});
  for (const zint_vector_string* s = z->vector->strings; s; s = s->next) {
    TBarcodeDigits g;
    g.text = QString::fromLatin1(reinterpret_cast<const char*>(s->text), s->length);
    g.width = s->width / unit;
    if (s->halign == 2) {  // right-aligned at x
      // Example: x 14 and width 10 in zint units give width 5 and left 7 − 5 = 2 modules.
      g.left = s->x / unit - g.width;
      g.alignRight = true;
    } else if (s->halign == 1) {  // left-aligned at x
      g.left = s->x / unit;
    } else {  // centred on x
      g.left = s->x / unit - g.width / 2;
    }
    symbol.groups.push_back(g);
  }
  symbol.width = z->vector->width / unit;
  // zint's text holds the digits as encoded, including the check digit it computed or verified.
  symbol.digits = QString::fromLatin1(reinterpret_cast<const char*>(z->text));
  symbol.ok = true;
  return symbol;
}
