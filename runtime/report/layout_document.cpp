/*
 * Turns a document's three layout tables into a report. ReadLayout takes the first page row and
 * every item row, each joined by index to its font row. WriteLayout appends rows, giving each font
 * row the key the items table assigned on Post. TLayoutBuilder collects band letters, data
 * sources, a logo and field conditions before Build. Build then makes one label, field or logo per
 * row. Items matching a condition are gathered as they are made, and the conditions are chained
 * onto their bands' OnBeforePrint and cleared.
 */
#include "runtime/report/layout_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "runtime/db/database.h"
#include "runtime/db/table.h"
#include "runtime/link/linku.h"
#include "runtime/report/report.h"
#include "runtime/report/report_items.h"
#include "runtime/report/report_page.h"

namespace {

// A width of exactly 8.5 inches stays portrait.
constexpr double kPortraitWidth = 8.5;  // inches; wider pages print landscape

QString Name(const QString& prefix, const char* suffix) { return prefix + QLatin1String(suffix); }

// Codes count from 1: "03Amount" gives code 3 and list[2]. Code 0 or a code past the list's end
// gives an empty string.
QString CodeListEntry(const QStringList& list, const QString& fieldText) {
  const int code = LayoutFieldCode(fieldText);
  return code >= 1 && code <= list.size() ? list[code - 1].trimmed() : QString();
}

}  // namespace

TLayoutTables LayoutTablesNamed(const QString& items, const QString& prefix) {
  return {items, items + QLatin1Char('1'), items + QLatin1Char('2'), prefix};
}

// Keyed on the autoincrement index that WriteLayout reads back to link font rows.
TTableDef LayoutItemsTableDef(const TLayoutTables& t) {
  using T = TFieldType;
  const QString& p = t.Prefix;
  return TTableDef{t.Items,
                   {{Name(p, "_index"), T::Autoinc},
                    {Name(p, "_field"), T::Text, 30},
                    {Name(p, "_band"), T::Text, 10},
                    {Name(p, "_line"), T::Number},
                    {Name(p, "_pos"), T::Number}},
                   {Name(p, "_index")},
                   {}};
}

// Unkeyed, and its fields carry Prefix + "1": prefix "Apchqfrm" gives "Apchqfrm1_page_len".
TTableDef LayoutPageTableDef(const TLayoutTables& t) {
  const QString p = t.Prefix + QLatin1Char('1');
  TTableDef def{t.Page, {}, {}, {}};
  for (const char* f : {"_page_len", "_page_width", "_header_len", "_detail_len", "_footer_len"})
    def.Fields << TFieldDef{Name(p, f), TFieldType::Number};
  return def;
}

// Fixed field names, not prefixed. Fontname is defined here but never read or written in this
// file.
TTableDef LayoutFontsTableDef(const TLayoutTables& t) {
  using T = TFieldType;
  return TTableDef{t.Fonts,
                   {{QStringLiteral("Index"), T::Long},
                    {QStringLiteral("Fontname"), T::Text, 30},
                    {QStringLiteral("Size"), T::Long},
                    {QStringLiteral("Style"), T::Long},
                    {QStringLiteral("Width"), T::Long}},
                   {QStringLiteral("Index")},
                   {}};
}

TLayout ReadLayout(Database& db, const TLayoutTables& t) {
  TLayout layout;
  {
    Table page(db, t.Page);
    page.Open();
    // Only the first row counts; an empty table leaves layout.Page unset.
    page.First();
    if (!page.Eof()) {
      const QString p = t.Prefix + QLatin1Char('1');
      auto inches = [&](const char* f) { return page.FieldByName(Name(p, f)).AsFloat(); };
      layout.Page = TLayoutPage{inches("_page_len"), inches("_page_width"), inches("_header_len"),
                                inches("_detail_len"), inches("_footer_len")};
    }
  }
  // Font rows are few (one per item): read once, then joined by index.
  QHash<int, TLayoutFont> fonts;
  {
    Table font(db, t.Fonts);
    font.Open();
    // Fetched once; each AsInteger inside the loop reads the record the cursor is on.
    TField& index = font.FieldByName(QStringLiteral("Index"));
    TField& size = font.FieldByName(QStringLiteral("Size"));
    TField& style = font.FieldByName(QStringLiteral("Style"));
    TField& width = font.FieldByName(QStringLiteral("Width"));
    // A repeated Index replaces the earlier entry, so the last font row with that index wins.
    for (font.First(); !font.Eof(); font.Next())
      fonts.insert(index.AsInteger(), TLayoutFont{size.AsInteger(), style.AsInteger(), width.AsInteger()});
  }
  Table items(db, t.Items);
  items.Open();
  TField& index = items.FieldByName(Name(t.Prefix, "_index"));
  TField& field = items.FieldByName(Name(t.Prefix, "_field"));
  TField& band = items.FieldByName(Name(t.Prefix, "_band"));
  TField& line = items.FieldByName(Name(t.Prefix, "_line"));
  TField& pos = items.FieldByName(Name(t.Prefix, "_pos"));
  for (items.First(); !items.Eof(); items.Next()) {
    // Font stays empty unless a font row has the same index.
    TLayoutRow row{index.AsInteger(), field.AsString(), band.AsString(), line.AsFloat(), pos.AsFloat(), {}};
    const auto font = fonts.constFind(row.Index);
    if (font != fonts.constEnd()) row.Font = *font;
    layout.Rows.push_back(std::move(row));
  }
  return layout;
}

void WriteLayout(Database& db, const TLayoutTables& t, const TLayoutPage& page, const std::vector<TLayoutRow>& rows) {
  // Existing tables are appended to, not emptied, so a second write adds a second page row, which
  // ReadLayout ignores.
  for (const TTableDef& def : {LayoutItemsTableDef(t), LayoutPageTableDef(t), LayoutFontsTableDef(t)})
    if (!db.TableExists(def.Name)) db.CreateTable(def);
  {
    const QString p = t.Prefix + QLatin1Char('1');
    Table pages(db, t.Page);
    pages.Open();
    pages.Append();
    const std::pair<const char*, double> values[] = {{"_page_len", page.Length},     {"_page_width", page.Width},
                                                     {"_header_len", page.HeaderLen}, {"_detail_len", page.DetailLen},
                                                     {"_footer_len", page.FooterLen}};
    for (const auto& [field, inches] : values) pages.FieldByName(Name(p, field)).SetAsFloat(inches);
    pages.Post();
  }
  Table items(db, t.Items);
  Table fonts(db, t.Fonts);
  items.Open();
  fonts.Open();
  for (const TLayoutRow& row : rows) {
    items.Append();
    items.FieldByName(Name(t.Prefix, "_field")).SetAsString(row.Field);
    items.FieldByName(Name(t.Prefix, "_band")).SetAsString(row.Band);
    items.FieldByName(Name(t.Prefix, "_line")).SetAsFloat(row.Line);
    items.FieldByName(Name(t.Prefix, "_pos")).SetAsFloat(row.Pos);
    items.Post();
    // Rows without a font make no font row, and ReadLayout then reads them back with no font.
    if (!row.Font) continue;
    fonts.Append();
    // Read after Post, so this is the index the items table gave the new row.
    fonts.FieldByName(QStringLiteral("Index")).SetAsInteger(items.FieldByName(Name(t.Prefix, "_index")).AsInteger());
    fonts.FieldByName(QStringLiteral("Size")).SetAsInteger(row.Font->Size);
    fonts.FieldByName(QStringLiteral("Style")).SetAsInteger(row.Font->Style);
    fonts.FieldByName(QStringLiteral("Width")).SetAsInteger(row.Font->Width);
    fonts.Post();
  }
}

// "12Total" gives 12, " 5x" gives 5 after trimming, and "A1" or "-1" give 0 because every
// character must be a digit.
int LayoutFieldCode(const QString& fieldText) {
  const QString head = fieldText.left(2).trimmed();
  if (head.isEmpty()) return 0;
  for (QChar c : head)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
  return head.toInt();
}

QString Get_layout_field_name(const QStringList& fieldNames, const QString& fieldText) {
  return CodeListEntry(fieldNames, fieldText);
}

QString Get_layout_table_name(const QStringList& sourceNames, const QString& fieldText) {
  return CodeListEntry(sourceNames, fieldText);
}

bool SetLayoutPage(TReport& report, const TLayoutPage& page) {
  // Written as negations so a NaN size is refused too.
  if (!(page.Width > 0) || !(page.Length > 0)) return false;
  // A landscape page is given to the printer as the portrait sheet turned.
  const bool landscape = page.Width > kPortraitWidth;
  // Width 11 by length 8.5 is landscape: the paper is set to 8.5 by 11 and turned.
  if (landscape) {
    // On failure the function returns before orientation and margins are touched.
    if (!report.SetPaperSizeInches(page.Length, page.Width)) return false;
  } else if (!report.SetPaperSizeInches(page.Width, page.Length)) {
    return false;
  }
  report.SetOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  report.SetMargins(0, 0, 0, 0);
  return true;
}

void TLayoutBuilder::AddSource(const QString& name, TReportDataSource* source) {
  // Lower-cased so the lookup in Create_layout_field matches whatever case the source list uses.
  sources_.insert(name.toLower(), source);
}

void TLayoutBuilder::MapBand(QChar letter, TReportBand* band) { bands_.insert(letter, band); }

void TLayoutBuilder::SetRowBand(TReportBand* band) { rowBands_.insert(band); }

TReportText* TLayoutBuilder::Create_layout_field(TReportBand* band, const TLayoutRow& row) {
  // The index keeps item names distinct, e.g. "Item7".
  const QString itemName = QStringLiteral("Item%1").arg(row.Index);
  const QString fieldName = Get_layout_field_name(FieldNames, row.Field);
  TReportText* item = nullptr;
  if (fieldName.isEmpty()) {
    // A row whose code names no field prints its whole stored text, digits included.
    item = new TReportLabel(band, itemName, row.Field);
  } else {
    // An unknown source name yields null, giving a field with no data.
    TReportDataSource* source = sources_.value(Get_layout_table_name(SourceNames, row.Field).toLower());
    item = new TReportField(band, itemName, source, fieldName);
  }
  item->SetLeft(Inches(row.Pos));
  // A row band prints once per data row, so its items ignore the row's line.
  item->SetTop(rowBands_.contains(band) ? 0 : Inches(row.Line));
  if (row.Font) {
    item->SetFontSize(row.Font->Size);  // a size that is not positive keeps the report's
    item->SetBold(row.Font->Style == 1);
    item->SetUnderline(row.Font->Style == 2);
    if (row.Font->Width > 0) {
      item->SetWidth(row.Font->Width);
      item->SetAutoSize(false);
    }
  }
  // Only data items can join a condition, matched by lower-case field name and by the same band.
  if (!fieldName.isEmpty())
    for (TFieldCondition& c : conditions_)
      if (c.Band == band && c.Fields.contains(fieldName.toLower())) c.Items.push_back(item);
  // Row points at the caller's element and stays valid only while that vector lives.
  if (OnItem) OnItem(TLayoutItem{item, &row, LayoutFieldCode(row.Field), fieldName});
  return item;
}

void TLayoutBuilder::SetLogo(const QString& listFile, TReportBand* band) {
  logo_ = true;
  logoList_ = listFile;
  logoBand_ = band;
}

QString TLayoutBuilder::LogoPictureFile(const QString& listFile) {
  QFile list(listFile);
  if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  const QString firstLine = QString::fromUtf8(list.readLine()).trimmed();
  // For a first line "logo.png, Company", the item is "logo.png", resolved against the list file's
  // folder.
  const QString item = firstLine.section(QLatin1Char(','), 0, 0).trimmed();
  if (item.isEmpty()) return {};
  const QString path = NativeFolder(item);
  return QFileInfo(path).isAbsolute() ? path : QFileInfo(listFile).dir().filePath(path);
}

QString TLayoutBuilder::MissingLogoFile(const QString& listFile) {
  const QString file = LogoPictureFile(listFile);
  // An unreadable list file, or one naming no picture, reports the list file itself.
  if (file.isEmpty()) return listFile;
  QImageReader reader(file);
  reader.setDecideFormatFromContent(true);
  return reader.canRead() ? QString() : file;
}

void TLayoutBuilder::ShowFieldsWhen(TReportBand* band, const QStringList& fieldNames, std::function<bool()> shown) {
  TFieldCondition c{band, {}, std::move(shown), {}};
  // Names blank after trimming are dropped; a condition left with no names gathers no items.
  for (const QString& name : fieldNames)
    if (!name.trimmed().isEmpty()) c.Fields.insert(name.trimmed().toLower());
  conditions_.push_back(std::move(c));
}

void TLayoutBuilder::HookConditions() {
  QHash<TReportBand*, std::vector<const TFieldCondition*>> byBand;
  // Conditions that gathered no items are skipped, leaving their bands' hooks unchanged.
  for (const TFieldCondition& c : conditions_)
    if (c.Band && !c.Items.empty()) byBand[c.Band].push_back(&c);
  for (auto it = byBand.begin(); it != byBand.end(); ++it) {
    // The band keeps copies: the builder may be gone when the report runs.
    std::vector<std::pair<std::function<bool()>, std::vector<TReportText*>>> checks;
    for (const TFieldCondition* c : it.value()) checks.emplace_back(c->Shown, c->Items);
    TReportBand* band = it.key();
    // The band's previous hook runs first. The checks then run in registration order, so an item
    // under two conditions ends with the later one's answer.
    band->OnBeforePrint = [own = std::move(band->OnBeforePrint), checks = std::move(checks)](TReportBand& b,
                                                                                              bool& print) {
      if (own) own(b, print);
      for (const auto& [shown, items] : checks) {
        const bool on = shown();
        for (TReportText* item : items) item->SetEnabled(on);
      }
    };
  }
  // Cleared so a later Build does not chain the same conditions again.
  conditions_.clear();
}

TReportImage* TLayoutBuilder::CreateLogo(TReportBand* band, const TLayoutRow& row) {
  const QString file = LogoPictureFile(logoList_);
  if (file.isEmpty()) return nullptr;
  // Whatever the file's name says, only a picture is taken.
  QImageReader reader(file);
  reader.setDecideFormatFromContent(true);
  const QImage picture = reader.read();
  // Content that is not a decodable image makes no item, and the row counts as nothing.
  if (picture.isNull()) return nullptr;
  // Named by the row index, e.g. "Logo4", apart from the "Item" names of texts.
  auto* image = new TReportImage(band, QStringLiteral("Logo%1").arg(row.Index));
  image->SetPicture(picture);
  image->SetAutoSize(true);
  image->SetLeft(Inches(row.Pos));
  image->SetTop(Inches(row.Line));
  return image;
}

int TLayoutBuilder::Build(const std::vector<TLayoutRow>& rows) {
  int made = 0;
  for (const TLayoutRow& row : rows) {
    // A row with no band letter is skipped before any lookup.
    if (row.Band.isEmpty()) continue;
    // An unmapped letter gives a null band.
    TReportBand* band = bands_.value(row.Band.front());
    // Checked before the null-band test: with a logo band set, a "~" row prints even under an
    // unmapped letter. Without SetLogo, "~" becomes an ordinary label.
    if (logo_ && row.Field == QLatin1String("~")) {
      // Counted only when a picture item was actually made.
      if (TReportBand* target = logoBand_ ? logoBand_ : band; target && CreateLogo(target, row)) ++made;
      continue;
    }
    if (!band) continue;
    Create_layout_field(band, row);
    ++made;
  }
  // Runs after every item exists, so each condition holds all its items when hooked.
  HookConditions();
  return made;
}
