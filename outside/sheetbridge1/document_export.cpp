#include "outside/sheetbridge1/document_export.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>


namespace {

// Report units (1/96 inch) in twips (1/1440 inch).
int Twips(double units) { return static_cast<int>(std::lround(units * 15)); }

QByteArray Number(int n) { return QByteArray::number(n); }

// A picture as an RTF picture group.
QByteArray RtfPicture(const TPageImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.image.save(&buffer, "PNG");
  QByteArray out = "{\\pict\\pngblip\\picw" + Number(image.image.width()) + "\\pich" +
                   Number(image.image.height()) + "\\picwgoal" + Number(Twips(image.box.width())) +
                   "\\pichgoal" + Number(Twips(image.box.height())) + "\n";
  const QByteArray hex = png.toHex();
  for (qsizetype at = 0; at < hex.size(); at += 128) out += hex.mid(at, 128) + '\n';
  return out + "}";
}

// What one paragraph holds: a line of texts and the pictures beside it
// (those whose height overlaps the line), left to right.
struct TRow {
  double top = 0, bottom = 0;
  std::vector<const TPageText*> texts;
  std::vector<const TPageImage*> images;
};

// The page in rows, top to bottom: its lines of text, each picture joined to
// the row it overlaps (a row of its own otherwise), rows that then overlap
// merged.
std::vector<TRow> PageRows(const TReportPage& page) {
  std::vector<TRow> rows;
  for (const TPageTextLine& line : PageTextLines(page)) rows.push_back({line.top, line.bottom, line.texts, {}});
  for (const TPageImage& image : page.images) {
    auto row = std::find_if(rows.begin(), rows.end(), [&image](const TRow& r) {
      return r.top < image.box.bottom() && image.box.top() < r.bottom;
    });
    if (row == rows.end()) {
      rows.push_back({image.box.top(), image.box.bottom(), {}, {&image}});
    } else {
      row->images.push_back(&image);
      row->top = std::min(row->top, image.box.top());
      row->bottom = std::max(row->bottom, image.box.bottom());
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.top < b.top; });
  std::vector<TRow> merged;
  for (TRow& row : rows) {
    if (!merged.empty() && row.top < merged.back().bottom &&
        !(merged.back().images.empty() && row.images.empty())) {
      TRow& last = merged.back();
      last.bottom = std::max(last.bottom, row.bottom);
      last.texts.insert(last.texts.end(), row.texts.begin(), row.texts.end());
      last.images.insert(last.images.end(), row.images.begin(), row.images.end());
    } else {
      merged.push_back(std::move(row));
    }
  }
  return merged;
}

// A row: each text or picture at a tab stop on its alignment side. A row of
// text only has the exact height of the page's line; one with pictures is
// as high as they are.
QByteArray RtfRow(const TReportPage& page, const TRow& row, double left) {
  struct TCell {
    double at;
    QByteArray kind;  // tab stop kind: left (empty), right, centre
    QByteArray content;
  };
  std::vector<TCell> cells;
  for (const TPageText* t : row.texts) {
    TCell cell{t->box.left(), {}, {}};
    if (t->alignment & Qt::AlignRight) {
      cell.at = t->box.right();
      cell.kind = "\\tqr";
    } else if (t->alignment & Qt::AlignHCenter) {
      cell.at = t->box.center().x();
      cell.kind = "\\tqc";
    }
    const QFont& font = page.fonts.at(static_cast<size_t>(t->font));
    cell.content = "{\\f0\\fs" + Number(static_cast<int>(std::lround(font.pointSizeF() * 2)));
    if (font.bold()) cell.content += "\\b";
    if (font.italic()) cell.content += "\\i";
    if (font.underline()) cell.content += "\\ul";
    cell.content += ' ' + RtfText(t->text) + '}';
    cells.push_back(cell);
  }
  for (const TPageImage* image : row.images) cells.push_back({image->box.left(), {}, RtfPicture(*image)});
  std::stable_sort(cells.begin(), cells.end(), [](const TCell& a, const TCell& b) {
    return a.at < b.at;
  });

  QByteArray stops, body;
  int lastStop = 0;
  for (const TCell& cell : cells) {
    int stop = Twips(cell.at - left);
    if (!(body.isEmpty() && cell.kind.isEmpty() && stop <= 0)) {
      stop = std::max(stop, lastStop + 15);  // stops must grow
      stops += cell.kind + "\\tx" + Number(stop);
      body += "\\tab";
      lastStop = stop;
    }
    body += cell.content;
  }
  const QByteArray spacing =
      row.images.empty() ? "\\sl-" + Number(Twips(row.bottom - row.top)) + "\\slmult0" : QByteArray();
  return spacing + stops + body;
}

// One page: its rows top to bottom, each spaced from the one before as far
// as the page has them apart. Each page from the second on starts with a
// page break before its first paragraph.
QByteArray RtfPage(const TReport& report, const TReportPage& page) {
  const QByteArray firstParagraph = page.number > 1 ? "\\pard\\plain\\pagebb" : "\\pard\\plain";
  QByteArray out;
  double cursor = report.TopMargin();
  for (const TRow& row : PageRows(page)) {
    const double top = std::max(row.top, cursor);
    out += out.isEmpty() ? firstParagraph : QByteArray("\\pard\\plain");
    out += "\\sb" + Number(Twips(top - cursor)) + "\\sa0" + RtfRow(page, row, report.LeftMargin()) + "\\par\n";
    cursor = top + (row.bottom - row.top);
  }
  if (out.isEmpty()) out = firstParagraph + "\\par\n";
  return out;
}

QByteArray RtfHeader(const TReport& report) {
  const QSizeF size = report.PageSize();
  const bool landscape = report.Orientation() == QPageLayout::Landscape;
  const QByteArray paper = "\\paperw" + Number(Twips(size.width())) + "\\paperh" +
                           Number(Twips(size.height())) + "\\margl" + Number(Twips(report.LeftMargin())) +
                           "\\margr" + Number(Twips(report.RightMargin())) + "\\margt" +
                           Number(Twips(report.TopMargin())) + "\\margb" +
                           Number(Twips(report.BottomMargin())) + (landscape ? "\\landscape" : "");
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fnil " + RtfText(report.FontFamily()) +
         ";}}\n{\\info{\\title " + RtfText(report.Title()) + "}}\n" + paper + "\n";
}

}  // namespace

QByteArray RtfText(const QString& text) {
  QByteArray out;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u == '\t') {
      out += "\\tab ";
    } else if (u == '\n') {
      out += "\\line ";
    } else if (u < 0x20) {
      continue;
    } else if (u < 0x80) {
      out += static_cast<char>(u);
    } else {
      out += "\\u" + Number(static_cast<std::int16_t>(u)) + '?';
    }
  }
  return out;
}

bool ExportReportDocument(TReport& report, const QString& fileName, const TExportProgress& progress,
                          QString* error, const TExportTexts& texts) {
  TPageWriter writer;
  writer.head = RtfHeader(report);
  writer.page = [&report](const TReportPage& page) { return RtfPage(report, page); };
  writer.tail = "}\n";
  return ExportReportPages(report, fileName, writer, progress, error, texts);
}
