#pragma once
// The user's desktop apart from its windows: the six list panels (their
// tables, columns and the option each needs), the panel size rules, which
// restored components the user may still see, the stored form of each
// component, and the save and restore of the rows of Desktop.db.
//
// Stored form: each component is one row of Desktop.db (type, number) whose
// blob is a small JSON document, {"v": 1, ...}, holding the properties the
// desktop restores (geometry, Tag, caption, name, pictures as base64 PNG,
// grid column widths, the things-to-do text). A blob of another version or
// one that cannot be read is ignored at restore. Qt's own widget state is
// never stored.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "runtime/db/database.h"

enum class TDesktopComponentType { Wallpaper = 0, Shortcut = 1, ListPanel = 2, ListGrid = 3, ThingsToDo = 4 };

// One list panel of the desktop.
struct TDesktopPanel {
  QString Name;          // group box: ClientList, ...
  int Number = 0;        // 0..5
  QString IconName;      // its panel icon: ClientBtn, ...
  QString GridName;      // DBGrid1..DBGrid5, empty for things to do
  int GridNumber = -1;   // 0..4
  QString Table;         // company table shown, empty for things to do
  QStringList Fields;
  QString Option;        // the option the user must be allowed to run; empty: none
  QString InsertOption;  // run by the Insert key in the grid
};
const std::vector<TDesktopPanel>& DesktopPanels();
const TDesktopPanel* FindPanelByNumber(int number);
const TDesktopPanel* FindPanelByGrid(int gridNumber);
const TDesktopPanel* FindPanelByIcon(const QString& iconName);

// Whether the user may show the panel: its option is one of the options the
// user may run (exact names; the things-to-do panel needs none).
bool PanelAllowed(const TDesktopPanel& panel, const QStringList& allowedOptions);
// Whether a restored shortcut icon may be shown: a panel icon by its panel's
// option, any other by the option it names (its name less the final "S").
bool ShortcutAllowed(const QString& iconName, const QStringList& allowedOptions);

// Enlarge: width × 1.15, height × 1.25; reduce: ÷ the same; each truncated.
QSize EnlargedPanel(QSize size);
QSize ReducedPanel(QSize size);
// The things-to-do pop-up's enlarge and reduce: both sides × or ÷ 1.15.
QSize EnlargedToDo(QSize size);
QSize ReducedToDo(QSize size);
// The panel's close, enlarge and reduce buttons at the width minus 23, 46
// and 65 pixels; its grid or text fills the height minus 34.
inline constexpr int kPanelButtonOffsets[3] = {23, 46, 65};
inline constexpr int kPanelHeaderHeight = 34;

// The stored properties of each kind of component.
struct TPanelState {
  QRect Geometry;
  int Tag = 0;  // 1 while shown
};
struct TShortcutState {
  QString Name;  // option + "S", or a panel icon's name
  QString Caption;
  QRect Geometry;
  int Tag = 1;
  int BorderWidth = 0;
  bool Movable = true;
  QImage Glyph;
};
struct TGridState {
  QList<int> ColumnWidths;
};
struct TWallpaperState {
  QImage Picture;
};
struct TThingsToDoState {
  QString Html;
};

QByteArray EncodePanel(const TPanelState& s);
QByteArray EncodeShortcut(const TShortcutState& s);
QByteArray EncodeGrid(const TGridState& s);
QByteArray EncodeWallpaper(const TWallpaperState& s);
QByteArray EncodeThingsToDo(const TThingsToDoState& s);
std::optional<TPanelState> DecodePanel(const QByteArray& blob);
std::optional<TShortcutState> DecodeShortcut(const QByteArray& blob);
std::optional<TGridState> DecodeGrid(const QByteArray& blob);
std::optional<TWallpaperState> DecodeWallpaper(const QByteArray& blob);
std::optional<TThingsToDoState> DecodeThingsToDo(const QByteArray& blob);

// One row of Desktop.db.
struct TDesktopRow {
  TDesktopComponentType Type = TDesktopComponentType::Wallpaper;
  int Index = 0;  // panel or grid number, otherwise the component's position
  QByteArray Component;
};

// The user's rows in the order they were written.
std::vector<TDesktopRow> LoadDesktop(Database& dataRoot, const QString& userCode);
// Replaces the user's rows by `rows` in one atomic write: on any failure
// (a row of unknown type among them) the saved desktop stays as it was and
// the error goes to the caller.
void SaveDesktop(Database& dataRoot, const QString& userCode, const std::vector<TDesktopRow>& rows);
