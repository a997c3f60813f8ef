/*
 * Stores the desktop's components as versioned compact JSON blobs in Desktop.db, one row set per
 * user, and holds the fixed table of list panels with their lookups and option checks. Every
 * encoder goes through Encode, which stamps the version key, and every decoder through Decode,
 * which rejects any other version or unreadable text. Images travel as base64 PNG text.
 * SaveDesktop deletes the user's rows and appends the new ones inside one TAtomicWrite, committed
 * only after every row has been posted.
 */
#include "shell/core/desktop_store.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "runtime/db/table.h"
#include "runtime/settings/exception.h"
#include "shell/core/root_tables.h"

namespace {

// Written under "v" in every blob; changing it makes Decode reject every blob stored before.
constexpr int kFormatVersion = 1;

QStringList Fields(std::initializer_list<const char*> names) {
  QStringList out;
  for (const char* n : names) out << QString::fromLatin1(n);
  return out;
}

// Order is x, y, width, height; RectFrom gives a null rectangle for any other length, including a
// missing key, and non-numeric entries read as 0.
QJsonArray RectJson(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
QRect RectFrom(const QJsonValue& v) {
  const QJsonArray a = v.toArray();
  if (a.size() != 4) return {};
  return {a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()};
}

QString ImageText(const QImage& image) {
  // A null image is stored as empty text, and ImageFrom turns empty text back into a null image.
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return QString::fromLatin1(bytes.toBase64());
}
QImage ImageFrom(const QJsonValue& v) {
  QImage image;
  const QByteArray bytes = QByteArray::fromBase64(v.toString().toLatin1());
  // Bad base64 or PNG data leaves the image null instead of failing the whole decode.
  if (!bytes.isEmpty()) image.loadFromData(bytes, "PNG");
  return image;
}

QByteArray Encode(QJsonObject o) {
  // Inserted last, so it overrides any "v" a caller might pass.
  o.insert(QStringLiteral("v"), kFormatVersion);
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
// The object of a blob of this version, or nothing.
std::optional<QJsonObject> Decode(const QByteArray& blob) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(blob, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  QJsonObject o = doc.object();
  // A missing "v" reads as 0 and is rejected like any other version.
  if (o.value(QStringLiteral("v")).toInt() != kFormatVersion) return std::nullopt;
  return o;
}

}  // namespace

const std::vector<TDesktopPanel>& DesktopPanels() {
  // Number is the panel's position 0..5; GridNumber skips the things-to-do panel, which has -1 and
  // no grid, table, fields or option. InsertOption values take the shortcut form, an option name
  // plus "S".
  static const std::vector<TDesktopPanel> panels = {
      {QStringLiteral("ClientList"), 0, QStringLiteral("ClientBtn"), QStringLiteral("DBGrid1"), 0,
       QStringLiteral("cli"),
       Fields({"Cli_code", "Cli_name", "Cli_tel", "Cli_adr1", "Cli_adr2", "Cli_city", "Cli_prov", "Cli_country",
               "Cli_postal_code", "Cli_fax", "Cli_contact", "Cli_email", "Cli_salesrep"}),
       QStringLiteral("custinquiry"), QStringLiteral("custmaintS")},
      {QStringLiteral("SupplierList"), 1, QStringLiteral("SupplierBtn"), QStringLiteral("DBGrid2"), 1,
       QStringLiteral("sup"),
       Fields({"Sup_code", "Sup_name", "Sup_tel", "Sup_adr1", "Sup_adr2", "Sup_city", "Sup_prov", "Sup_country",
               "Sup_postal_code", "Sup_fax", "Sup_contact", "Sup_email"}),
       QStringLiteral("vendinquiry"), QStringLiteral("vendmaintS")},
      {QStringLiteral("AccountsList"), 2, QStringLiteral("AccountsBtn"), QStringLiteral("DBGrid3"), 2,
       QStringLiteral("glm"), Fields({"Glm_account", "Glm_Description"}), QStringLiteral("acctinquiry"),
       QStringLiteral("acctmaintS")},
      {QStringLiteral("EmployeeList"), 3, QStringLiteral("EmployeeBtn"), QStringLiteral("DBGrid4"), 3,
       QStringLiteral("emp"),
       Fields({"Emp_Code", "Emp_Name", "Emp_Telephone", "Emp_Adr1", "Emp_Adr2", "Emp_City", "Emp_province",
               "Emp_Postal_code", "Emp_Occupation"}),
       QStringLiteral("wageinquiry"), QStringLiteral("wageemployeesS")},
      {QStringLiteral("ThingsToDoList"), 4, QStringLiteral("ToDoListBtn"), QString(), -1, QString(), {}, QString(),
       QString()},
      {QStringLiteral("ProductList"), 5, QStringLiteral("ProductBtn"), QStringLiteral("DBGrid5"), 4,
       QStringLiteral("ivprod"),
       Fields({"Ivprod_line_code", "Ivprod_item_code", "Ivprod_desc_1", "Ivprod_upc", "Ivprod_sup1", "Ivprod_price1",
               "Ivprod_price2", "Ivprod_price3", "Ivprod_price4", "Ivprod_price5", "Ivprod_price6", "Ivprod_price7",
               "Ivprod_price8", "Ivprod_price9", "Ivprod_std_cost"}),
       QStringLiteral("stockinquiry"), QStringLiteral("stockmaintS")},
  };
  return panels;
}

// Linear scans returning the first match, or nullptr.
const TDesktopPanel* FindPanelByNumber(int number) {
  for (const TDesktopPanel& p : DesktopPanels())
    if (p.Number == number) return &p;
  return nullptr;
}

const TDesktopPanel* FindPanelByGrid(int gridNumber) {
  // Rejecting negatives first keeps -1 from matching the things-to-do panel.
  if (gridNumber < 0) return nullptr;
  for (const TDesktopPanel& p : DesktopPanels())
    if (p.GridNumber == gridNumber) return &p;
  return nullptr;
}

const TDesktopPanel* FindPanelByIcon(const QString& iconName) {
  for (const TDesktopPanel& p : DesktopPanels())
    if (p.IconName == iconName) return &p;
  return nullptr;
}

bool PanelAllowed(const TDesktopPanel& panel, const QStringList& allowedOptions) {
  // An empty Option always passes; the match is exact and case-sensitive.
  return panel.Option.isEmpty() || allowedOptions.contains(panel.Option);
}

bool ShortcutAllowed(const QString& iconName, const QStringList& allowedOptions) {
  // Panel icons are tried first, so "ClientBtn" is judged by "custinquiry"; otherwise "custmaintS"
  // needs "custmaint", while a bare "S" or a name without a final uppercase S is refused.
  if (const TDesktopPanel* panel = FindPanelByIcon(iconName)) return PanelAllowed(*panel, allowedOptions);
  if (!iconName.endsWith(QLatin1Char('S')) || iconName.size() < 2) return false;
  return allowedOptions.contains(iconName.chopped(1));
}

QSize EnlargedPanel(QSize s) {
  // Each side is truncated, so a round trip can lose pixels: height 101 enlarges to 126 (126.25)
  // and reduces to 100 (100.8).
  return {static_cast<int>(s.width() * 1.15), static_cast<int>(s.height() * 1.25)};
}

QSize ReducedPanel(QSize s) {
  return {static_cast<int>(s.width() / 1.15), static_cast<int>(s.height() / 1.25)};
}

QSize EnlargedToDo(QSize s) {
  return {static_cast<int>(s.width() * 1.15), static_cast<int>(s.height() * 1.15)};
}

QSize ReducedToDo(QSize s) {
  return {static_cast<int>(s.width() / 1.15), static_cast<int>(s.height() / 1.15)};
}

QByteArray EncodePanel(const TPanelState& s) {
  // The encoders write fixed keys; their decoders read them back, with defaults for anything
  // missing.
  return Encode({{QStringLiteral("geometry"), RectJson(s.Geometry)}, {QStringLiteral("tag"), s.Tag}});
}

QByteArray EncodeShortcut(const TShortcutState& s) {
  return Encode({{QStringLiteral("name"), s.Name},
                 {QStringLiteral("caption"), s.Caption},
                 {QStringLiteral("geometry"), RectJson(s.Geometry)},
                 {QStringLiteral("tag"), s.Tag},
                 {QStringLiteral("borderWidth"), s.BorderWidth},
                 {QStringLiteral("movable"), s.Movable},
                 {QStringLiteral("glyph"), ImageText(s.Glyph)}});
}

QByteArray EncodeGrid(const TGridState& s) {
  QJsonArray widths;
  for (int w : s.ColumnWidths) widths.append(w);
  return Encode({{QStringLiteral("columnWidths"), widths}});
}

QByteArray EncodeWallpaper(const TWallpaperState& s) {
  return Encode({{QStringLiteral("picture"), ImageText(s.Picture)}});
}

QByteArray EncodeThingsToDo(const TThingsToDoState& s) { return Encode({{QStringLiteral("html"), s.Html}}); }

std::optional<TPanelState> DecodePanel(const QByteArray& blob) {
  const auto o = Decode(blob);
  if (!o) return std::nullopt;
  // A missing geometry gives a null rectangle and a missing tag 0.
  return TPanelState{RectFrom(o->value(QStringLiteral("geometry"))), o->value(QStringLiteral("tag")).toInt()};
}

std::optional<TShortcutState> DecodeShortcut(const QByteArray& blob) {
  const auto o = Decode(blob);
  if (!o) return std::nullopt;
  TShortcutState s;
  s.Name = o->value(QStringLiteral("name")).toString();
  // A missing or empty name makes the blob count as unreadable, like a wrong version.
  if (s.Name.isEmpty()) return std::nullopt;
  s.Caption = o->value(QStringLiteral("caption")).toString();
  s.Geometry = RectFrom(o->value(QStringLiteral("geometry")));
  // A missing tag reads as 0, not the struct's default of 1, while a missing movable flag reads as
  // true.
  s.Tag = o->value(QStringLiteral("tag")).toInt();
  s.BorderWidth = o->value(QStringLiteral("borderWidth")).toInt();
  s.Movable = o->value(QStringLiteral("movable")).toBool(true);
  s.Glyph = ImageFrom(o->value(QStringLiteral("glyph")));
  return s;
}

std::optional<TGridState> DecodeGrid(const QByteArray& blob) {
  const auto o = Decode(blob);
  if (!o) return std::nullopt;
  TGridState s;
  // Widths keep column order; a missing key gives an empty list and non-numeric entries 0.
  for (const QJsonValue& w : o->value(QStringLiteral("columnWidths")).toArray()) s.ColumnWidths << w.toInt();
  return s;
}

std::optional<TWallpaperState> DecodeWallpaper(const QByteArray& blob) {
  const auto o = Decode(blob);
  if (!o) return std::nullopt;
  return TWallpaperState{ImageFrom(o->value(QStringLiteral("picture")))};
}

std::optional<TThingsToDoState> DecodeThingsToDo(const QByteArray& blob) {
  const auto o = Decode(blob);
  if (!o) return std::nullopt;
  return TThingsToDoState{o->value(QStringLiteral("html")).toString()};
}

std::vector<TDesktopRow> LoadDesktop(Database& dataRoot, const QString& userCode) {
  std::vector<TDesktopRow> rows;
  // The ByUser index with the user code at both range ends limits the scan to that user's rows.
  Table desk(dataRoot, QStringLiteral("Desktop.db"));
  OpenForReading(desk);
  desk.SetIndexName(QStringLiteral("ByUser"));
  desk.SetRange({userCode}, {userCode});
  // The type is cast from the stored integer without a range check here.
  for (desk.First(); !desk.Eof(); desk.Next())
    rows.push_back({static_cast<TDesktopComponentType>(
                        desk.FieldByName(QStringLiteral("Desktop_Component_type")).AsInteger()),
                    desk.FieldByName(QStringLiteral("Desktop_ComponentIndex")).AsInteger(),
                    desk.FieldByName(QStringLiteral("Desktop_Component")).Value().toByteArray()});
  return rows;
}

void SaveDesktop(Database& dataRoot, const QString& userCode, const std::vector<TDesktopRow>& rows) {
  // Created before any change; a throw from the type check or any table call leaves it
  // uncommitted.
  TAtomicWrite write(dataRoot);
  Table desk(dataRoot, QStringLiteral("Desktop.db"));
  desk.Open();
  desk.SetIndexName(QStringLiteral("ByUser"));
  desk.SetRange({userCode}, {userCode});
  // Rows are deleted at the cursor until the user's range is exhausted.
  desk.First();
  while (!desk.Eof()) desk.Delete();
  // The range is dropped before appending so the new rows are not written through the user filter.
  desk.CancelRange();
  for (const TDesktopRow& r : rows) {
    const int type = static_cast<int>(r.Type);
    // Checked row by row after the old rows are already deleted, so an unknown type relies on the
    // uncommitted write to keep the old desktop.
    if (type < 0 || type > static_cast<int>(TDesktopComponentType::ThingsToDo))
      throw Exception(QStringLiteral("A desktop component of unknown type %1 cannot be saved.").arg(type));
    desk.Append();
    desk.FieldByName(QStringLiteral("Desktop_user")).SetAsString(userCode);
    desk.FieldByName(QStringLiteral("Desktop_Component_type")).SetAsInteger(static_cast<int>(r.Type));
    desk.FieldByName(QStringLiteral("Desktop_ComponentIndex")).SetAsInteger(r.Index);
    desk.FieldByName(QStringLiteral("Desktop_Component")).SetValue(r.Component);
    desk.Post();
  }
  write.Commit();
}
