#pragma once
// The user's desktop below the menus: the wallpaper `Wallpaper1` with the
// six list panels (group boxes with their grid or the things-to-do text and
// the close, enlarge and reduce buttons) and the shortcut icons. It shows a
// panel or icon only for an option the user may run, reads the panels'
// tables from the company database it is given, and gives and takes its
// state as the rows of Desktop.db (shell/core/desktop_store.h).

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "shell/core/desktop_store.h"
#include "shell/deskmain/desk_components.h"

class QGroupBox;
class QMenu;
class QTextEdit;
class QToolButton;
class TDataSource;
class THollenbyDBGrid;
class Table;

class TDesktopSurface : public TWallpaper {
  Q_OBJECT
 public:
  explicit TDesktopSurface(QWidget* parent = nullptr);
  ~TDesktopSurface() override;

  // The options the user may run (the enabled lines of DllList).
  // Icons of options the user may not run are hidden.
  void SetAllowedOptions(const QStringList& options);
  // Runs an option (icon double-click, Insert in a grid).
  void SetLauncher(std::function<void(const QString&)> launch) { launch_ = std::move(launch); }
  // Shows a failure (a table that cannot be opened).
  void SetErrorReporter(std::function<void(const QString&)> report) { report_ = std::move(report); }
  // Says that a list cannot show because its table does not exist in this
  // company yet (the user asked for it); gets the panel's caption.
  void SetMissingTableReporter(std::function<void(const QString&)> report) { missing_ = std::move(report); }
  // The pop-up menu of the wallpaper and of every icon.
  void SetPopupMenu(QMenu* menu);

  // The company database the panels read; the shown panels' tables are
  // opened again on it (nullptr closes them). The database outlives the call
  // that replaces it.
  void SetCompany(Database* company);
  // The company database connected again after a lost connection: the shown
  // panels read their rows again at their records.
  void CompanyReconnected();

  // The saved desktop: icons of the standard desktop are replaced when there
  // are rows; a row that cannot be read, or of a number out of range, is
  // ignored.
  void Restore(const std::vector<TDesktopRow>& rows);
  // The desktop as rows of Desktop.db, in the order of its components.
  std::vector<TDesktopRow> Components() const;

  bool Dirty() const { return dirty_; }
  void SetDirty(bool dirty) { dirty_ = dirty; }

  // Show or hide a panel (its close button and its icon's double-click):
  // nothing happens for a panel whose option the user may not run.
  void TogglePanel(int number);
  void EnlargePanel(int number);
  void ReducePanel(int number);

  // A shortcut icon to the option; false, with `error` the message line to
  // show (17: not allowed, 1: already there), when none is made.
  // The things-to-do pop-up's enlarge and reduce.
  void EnlargeThingsToDo();
  void ReduceThingsToDo();
  // The properties of an icon: its caption, and the picture file as its
  // glyph when one is given. False when the picture cannot be loaded (the
  // old glyph stays; the caption is taken).
  bool ChangeIcon(TTransparentButton* icon, const QString& caption, const QString& pictureFile);
  // Another wallpaper picture; false (the old one stays) when it cannot be loaded.
  bool ChangeWallpaper(const QString& pictureFile);

  bool AddShortcut(const QString& option, const QString& caption, const QImage& glyph, int& errorLine);
  void DeleteShortcut(TTransparentButton* icon);

  QGroupBox* Panel(int number) const;
  THollenbyDBGrid* Grid(int gridNumber) const;
  Table* PanelTable(int number) const;
  QTextEdit* ThingsToDo() const { return toDo_; }
  QList<TTransparentButton*> Icons() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TPanelWidgets;
  void BuildStandardDesktop();
  TTransparentButton* MakeIcon(const QString& name, const QString& caption);
  void ConnectIcon(TTransparentButton* icon);
  void PlacePanel(TPanelWidgets& p);
  void ResizePanel(int number, QSize (*rule)(QSize));
  bool OpenPanelTable(TPanelWidgets& p);
  bool TableMissing(const TPanelWidgets& p) const;
  void ClosePanelTable(TPanelWidgets& p);
  void ShowPanel(TPanelWidgets& p);
  TPanelWidgets* PanelOf(QObject* o);

  std::vector<std::unique_ptr<TPanelWidgets>> panels_;
  QTextEdit* toDo_ = nullptr;
  Database* company_ = nullptr;
  QStringList allowed_;
  std::function<void(const QString&)> launch_;
  std::function<void(const QString&)> report_;
  std::function<void(const QString&)> missing_;
  QPointer<QMenu> popup_;
  bool dirty_ = false;
  QPoint panelPress_;
  bool movingPanel_ = false;
};
