/*
 * Prints mailing labels for a party file and keeps, between runs, which field prints on which line
 * of a label. ReadLabelLayout turns the layout table into boxes keyed by code, and
 * WriteLabelLayout replaces every row of that table under a batch lock and one atomic write.
 * CheckLabelGeometry turns the lines, across and gap boxes into inches, or names the first box it
 * refuses. TLabelReport takes the boxes, a geometry and a selection and gets its rows from
 * LabelLayoutRows. It limits the fields read to those rows, opens the cursor through
 * SelectLabelParties, and hands the rows to the layout builder. The territory pattern is applied
 * in memory by TerritoryPattern, or as bound SQL conditions by AppendTerritoryConditions.
 */
#include "ledger/labels.h"

#include <algorithm>

#include "runtime/db/database.h"
#include "runtime/db/locked_write.h"
#include "runtime/db/query.h"
#include "runtime/db/table.h"
#include "runtime/report/report.h"
#include "runtime/report/report_items.h"
#include "runtime/report/report_page.h"
#include "runtime/report/report_table_source.h"
#include "runtime/settings/regional.h"

namespace {

constexpr double kLinesPerInch = 6;
constexpr double kLabelLeft = 0.1;  // inches inside the label
const QString kLabelBand = QStringLiteral("D");
const QString kLabelSource = QStringLiteral("labels");

// With prefix "lab", the suffix "_line" gives "lab_line", which must match the names
// LabelLayoutTableDef builds from the same prefix.
QString LayoutField(const TLabelProfile& p, const char* suffix) { return p.LayoutPrefix + QLatin1String(suffix); }

// A whole number above 0, or none.
std::optional<int> PositiveWhole(const QString& text) {
  bool ok = false;
  // "3.5", "abc" and blank text fail the conversion; 0 and negatives are refused after it.
  const int n = text.trimmed().toInt(&ok);
  if (!ok || n <= 0) return std::nullopt;
  return n;
}

}  // namespace

bool TerritoryPattern(const QString& pattern, const QString& territory) {
  if (pattern.isEmpty()) return true;
  // Only positions 0 to 2 are tested, so pattern characters past the third never count.
  for (qsizetype p = 0; p < 3; ++p) {
    // Past the pattern's end, the pattern says "the end": the territory
    // must end here too (and so at every later position).
    if (p >= pattern.size()) return territory.size() <= p;
    const QChar c = pattern.at(p);
    // As a trace, pattern "A" against territory "AB" matches at p=0, then at p=1 the pattern has
    // ended while the territory is 2 long, so the result is false.
    if (c == QLatin1Char(' ') || c == QLatin1Char('?')) continue;
    // A territory shorter than a fixed pattern position fails, so "AB" refuses "A".
    if (p >= territory.size() || territory.at(p) != c) return false;
  }
  return true;
}

void AppendTerritoryConditions(const QString& pattern, const QString& field, QStringList& conditions,
                               QVariantList& params) {
  if (pattern.isEmpty()) return;
  for (qsizetype p = 0; p < 3; ++p) {
    if (p >= pattern.size()) {
      // Pattern "A" yields "substr(f, 1, 1) = ?" bound to "A", then "length(f) <= 1", which is the
      // same end rule as TerritoryPattern.
      conditions << QStringLiteral("length(%1) <= %2").arg(field).arg(p);
      return;
    }
    const QChar c = pattern.at(p);
    if (c == QLatin1Char(' ') || c == QLatin1Char('?')) continue;
    // SQL substr counts from 1, hence p + 1. Only the character is bound; the field name goes into
    // the text as given.
    conditions << QStringLiteral("substr(%1, %2, 1) = ?").arg(field).arg(p + 1);
    params << QString(c);
  }
}

TTableDef LabelLayoutTableDef(const QString& table, const QString& prefix) {
  // No key: the rows keep the order they were written in.
  return TTableDef{table,
                   {{prefix + QStringLiteral("_field"), TFieldType::Long},
                    {prefix + QStringLiteral("_line"), TFieldType::Long},
                    {prefix + QStringLiteral("_pos"), TFieldType::Long}},
                   {},
                   {}};
}

// Blank or non-numeric text gives 0, while negatives pass through unchanged.
int LabelBoxNumber(const QString& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  return ok ? n : 0;
}

QList<int> LabelLayoutCodes(const TLabelProfile& profile) {
  QList<int> codes;
  for (const TLabelField& f : profile.Fields) codes << f.Code;
  // Only the field codes are sorted, and the sheet codes follow in the profile's order. Fields 3,
  // 1, 2 with the default sheet give 1, 2, 3, 98, 99, 96.
  std::sort(codes.begin(), codes.end());
  codes << profile.SheetCodes;
  return codes;
}

TLabelBoxes ReadLabelLayout(Database& db, const TLabelProfile& profile) {
  const QList<int> known = LabelLayoutCodes(profile);
  TLabelBoxes boxes;
  Table layout(db, profile.LayoutTable);
  layout.Open();
  TField& code = layout.FieldByName(LayoutField(profile, "_field"));
  TField& line = layout.FieldByName(LayoutField(profile, "_line"));
  // insert replaces an earlier value of the same code, so the later row in table order wins. The
  // line is stored as decimal text, so a saved 0 reads back as "0".
  for (layout.First(); !layout.Eof(); layout.Next())
    if (known.contains(code.AsInteger())) boxes.insert(code.AsInteger(), QString::number(line.AsInteger()));
  return boxes;
}

void WriteLabelLayout(Database& db, const TLabelProfile& profile, const TLabelBoxes& boxes, TRetryWait& wait,
                      const std::function<void(int code)>& afterRow) {
  // Opening refuses a table that another station holds exclusively.
  Table layout(db, profile.LayoutTable);
  layout.Open();
  // Stations saving at once take turns: each replaces the rows the one
  // before it committed, never adds to them.
  TBatchLocks turn(db, {profile.LayoutTable}, wait);
  // The delete and every append below belong to this write and are committed together at the end.
  TAtomicWrite write(db);
  // Every row goes, including rows of codes the profile does not know.
  Query(db, QStringLiteral("DELETE FROM %1").arg(TableKey(profile.LayoutTable))).ExecSql();
  TField& code = layout.FieldByName(LayoutField(profile, "_field"));
  TField& line = layout.FieldByName(LayoutField(profile, "_line"));
  TField& pos = layout.FieldByName(LayoutField(profile, "_pos"));
  for (int c : LabelLayoutCodes(profile)) {
    layout.Append();
    code.SetAsInteger(c);
    line.SetAsInteger(LabelBoxNumber(boxes.value(c)));
    pos.SetAsInteger(0);
    layout.Post();
    // This runs after each row is posted, before the commit.
    if (afterRow) afterRow(c);
  }
  write.Commit();
}

TLabelGeometryCheck CheckLabelGeometry(const TLabelBoxes& boxes) {
  TLabelGeometryCheck check;
  // Lines are checked first, so when both boxes are bad the refused code is kLabelLinesCode.
  const std::optional<int> lines = PositiveWhole(boxes.value(kLabelLinesCode));
  if (!lines) {
    check.RefusedCode = kLabelLinesCode;
    return check;
  }
  const std::optional<int> across = PositiveWhole(boxes.value(kLabelAcrossCode));
  if (!across) {
    check.RefusedCode = kLabelAcrossCode;
    return check;
  }
  check.Geometry = TLabelGeometry{*lines / kLinesPerInch, *across, LabelBoxNumber(boxes.value(kLabelGapCode)) / 100.0};
  return check;
}

std::vector<TLayoutRow> LabelLayoutRows(const TLabelProfile& profile, const TLabelBoxes& boxes) {
  std::vector<TLayoutRow> rows;
  for (const TLabelField& f : profile.Fields) {
    const int line = LabelBoxNumber(boxes.value(f.Code));
    // A blank, non-numeric or "0" box keeps the field off the labels.
    if (line == 0) continue;
    rows.push_back(TLayoutRow{f.Code, QString::number(f.Code), kLabelBand, line / kLinesPerInch, kLabelLeft, {}});
  }
  return rows;
}

std::optional<Currency> LabelMinimum(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  const QChar separator = FormatSettings().DecimalSeparator;
  // Only text without a point is converted, so with a comma separator "12,50" becomes "12.50",
  // while text that already holds a point is parsed as typed.
  if (separator != QLatin1Char('.') && !t.contains(QLatin1Char('.'))) t.replace(separator, QLatin1Char('.'));
  try {
    return Currency::Parse(t);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void SelectLabelParties(Table& parties, const TLabelProfile& profile, const TLabelSelection& selection) {
  QStringList conditions;
  QVariantList params;
  auto bound = [&](const QString& field, const char* op, const QString& value) {
    if (value.isEmpty()) return;  // an empty bound is open
    conditions << field + QLatin1String(op);
    params << value;
  };
  // The bounds compare as text in the database's ordering of the field.
  bound(profile.CodeField, " >= ?", selection.FromCode);
  bound(profile.CodeField, " <= ?", selection.ToCode);
  // Without a representative field, that selection's ranges and order are ignored even when given.
  const bool representatives = !profile.RepresentativeField.isEmpty();
  if (representatives) {
    bound(profile.RepresentativeField, " >= ?", selection.FromRepresentative);
    bound(profile.RepresentativeField, " <= ?", selection.ToRepresentative);
  }
  AppendTerritoryConditions(selection.Territory, profile.TerritoryField, conditions, params);
  if (const std::optional<Currency> minimum = LabelMinimum(selection.Minimum)) {
    conditions << profile.BalanceField + QStringLiteral(" >= ?");
    // The amount is bound through the database dialect's money form of its count.
    params << parties.Db().Dialect().MoneyValue(minimum->Count());
  }

  parties.SetTableName(profile.PartyTable);
  parties.SetKeysetOnly(true);  // nothing is read before the report's first row
  parties.Open();
  if (representatives && selection.ByRepresentative)
    parties.SetIndexFieldNames({profile.RepresentativeField});  // ties by the key, the code
  // Every condition is joined with AND. With none, the filter text is empty.
  parties.SetFilter(conditions.join(QLatin1String(" AND ")), params);
}

TLabelReport::TLabelReport(Database& parties, const TLabelProfile& profile, const TLabelBoxes& boxes,
                           const TLabelGeometry& geometry, const TLabelSelection& selection)
    : parties_(std::make_unique<Table>(parties)), report_(std::make_unique<TReport>()) {
  // The builder's code list: entry n - 1 is the field of code n.
  QStringList fields;
  // The list is padded with empty names so index code - 1 exists, assuming each code is at least
  // 1. Codes 2 and 5 give ["", f2, "", "", f5].
  for (const TLabelField& f : profile.Fields) {
    while (fields.size() < f.Code) fields << QString();
    fields[f.Code - 1] = f.Field;
  }
  const std::vector<TLayoutRow> rows = LabelLayoutRows(profile, boxes);
  QStringList read;
  // Only fields that actually print are read from the party file.
  for (const TLayoutRow& row : rows) read << fields[row.Index - 1];
  parties_->SetFieldsRead(read);
  // Selection opens the cursor, so the fields to read are set before it.
  SelectLabelParties(*parties_, profile, selection);
  rows_ = std::make_unique<TTableDataSource>(*parties_);

  TReport& r = *report_;
  r.SetTitle(profile.Caption);
  r.SetPaper(QPageSize::Letter);
  r.SetOrientation(QPageLayout::Portrait);
  r.SetDataSource(rows_.get());
  detail_ = r.AddBand(TBandType::Detail, QStringLiteral("QRBand3"), Inches(geometry.BandHeight));
  // Labels run in geometry.Across columns separated by the gap.
  r.SetColumns(geometry.Across, Inches(geometry.Gap));

  TLayoutBuilder builder;
  builder.FieldNames = fields;
  // Every code reads from the one source named "labels".
  builder.SourceNames = QStringList(fields.size(), kLabelSource);
  builder.AddSource(kLabelSource, rows_.get());
  // Band "D" of LabelLayoutRows is mapped onto the detail band.
  builder.MapBand(kLabelBand.front(), detail_);
  builder.OnItem = [](const TLayoutItem& item) { item.Item->setObjectName(item.FieldName); };
  builder.Build(rows);
}

// Defaulted here, where the types held by unique_ptr are complete.
TLabelReport::~TLabelReport() = default;
