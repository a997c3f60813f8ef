/*
 * Builds and runs the desktop below the menus on top of the tiling wallpaper. The constructor
 * makes one group box per entry of DesktopPanels, with three tool buttons and either a database
 * grid fed through a TDataSource or the things-to-do text, all hidden, and then adds one hidden
 * icon per panel. A panel's "Tag" property records whether the user asked for it; it is shown only
 * when its option is allowed and, for a grid panel, its table exists in the current company, whose
 * tables are opened on show and closed on hide, company change and destruction. Restore rebuilds
 * icons, panels, column widths and the note from saved rows, and Components writes them back in
 * the same kinds of rows. Every user change to icons, panels or the note sets dirty_.
 */
#include "shell/deskmain/desk_surface.h"

#include <QGroupBox>
#include <QHash>
#include <QIcon>
#include <QStyle>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QImage>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include "runtime/db/table.h"
#include "runtime/forms/data_source.h"
#include "runtime/forms/db_grid.h"
#include "runtime/settings/exception.h"

// One per panel definition; Data is the panel's open table, and Stock is a second table opened
// beside it only for the product panel.
struct TDesktopSurface::TPanelWidgets {
  const TDesktopPanel* Def = nullptr;
  QGroupBox* Box = nullptr;
  QToolButton* Buttons[3] = {};  // close, enlarge, reduce
  QWidget* Body = nullptr;       // the grid or the things-to-do text
  THollenbyDBGrid* Grid = nullptr;
  TDataSource* Source = nullptr;
  std::unique_ptr<Table> Data;
  std::unique_ptr<Table> Stock;  // the product panel's ivinv
};

namespace {

const char* const kIconCaptions[] = {"Clients", "Suppliers", "Accounts", "Employees", "Things to do", "Products"};

// The standard places of the panels: two columns of three beside the icons,
// apart from each other, so that none covers another's title.
QRect StandardPanelPlace(int number) {
  // Example: panel 3 is in column 1, row 1, so its box is at x 100 + 438 = 538 and y 8 + 208 =
  // 216, 430 by 200.
  constexpr int left = 100, top = 8, width = 430, height = 200, gap = 8;
  return {left + (number % 2) * (width + gap), top + (number / 2) * (height + gap), width, height};
}

// A plain picture for an icon: from the desktop's icon theme when it has
// one, else the style's own.
QImage IconPicture(const QWidget* widget, const char* themeName, QStyle::StandardPixmap fallback) {
  // The style's standard icon is the fallback handed to fromTheme, so a theme without the name
  // still yields a 32 by 32 picture.
  const QIcon icon = QIcon::fromTheme(QString::fromLatin1(themeName), widget->style()->standardIcon(fallback));
  return icon.pixmap(32, 32).toImage();
}

QImage PanelIconPicture(const QWidget* widget, int number) {
  const struct {
    const char* theme;
    QStyle::StandardPixmap fallback;
  } pictures[] = {{"system-users", QStyle::SP_DirHomeIcon},          {"network-server", QStyle::SP_DriveNetIcon},
                  {"accessories-calculator", QStyle::SP_FileDialogDetailedView}, {"user-info", QStyle::SP_DirHomeIcon},
                  {"accessories-text-editor", QStyle::SP_FileDialogContentsView}, {"package-x-generic", QStyle::SP_DriveHDIcon}};
  // The table is indexed by the panel number, in the same order as kIconCaptions.
  const auto& p = pictures[number];
  return IconPicture(widget, p.theme, p.fallback);
}

QString ErrorText(const std::exception& e) {
  // The program's own Exception gives its message; any other exception falls back to what(), read
  // as UTF-8.
  if (const auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
  return QString::fromUtf8(e.what());
}

// The things-to-do text: a note may hold markup, but it loads nothing from
// outside (an <img src=path> in a note would open a local file). Every
// picture it names is a blank pixel: an empty answer would make Qt load the
// file itself.
class TNoResourceDocument : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

 protected:
  QVariant loadResource(int type, const QUrl&) override {
    if (type != QTextDocument::ImageResource) return QVariant();
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return blank;
  }
};

}  // namespace

TDesktopSurface::TDesktopSurface(QWidget* parent) : TWallpaper(parent) {
  setObjectName(QStringLiteral("Wallpaper1"));
  setContextMenuPolicy(Qt::CustomContextMenu);
  // Before popping up, the shared menu's PopupComponent property is set to the surface, so its
  // actions can tell which component they were opened on.
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (!popup_) return;
    popup_->setProperty("PopupComponent", QVariant::fromValue<QObject*>(this));
    popup_->popup(mapToGlobal(at));
  });
  setAcceptDrops(false);
  for (const TDesktopPanel& def : DesktopPanels()) {
    auto p = std::make_unique<TPanelWidgets>();
    p->Def = &def;
    // Each box starts with Tag 0, meaning not asked for, and is filtered so it can be dragged and
    // the grid can catch Insert.
    p->Box = new QGroupBox(def.Name, this);
    p->Box->setObjectName(def.Name);
    p->Box->setProperty("Tag", 0);
    p->Box->setGeometry(StandardPanelPlace(def.Number));
    p->Box->installEventFilter(this);
    const char* const texts[] = {"X", "+", "-"};
    const char* const suffixes[] = {"Close", "Enlarge", "Reduce"};
    // The button order close, enlarge, reduce is the order of Buttons and of kPanelButtonOffsets
    // used in PlacePanel.
    for (int i = 0; i < 3; ++i) {
      auto* b = new QToolButton(p->Box);
      b->setObjectName(def.Name + QString::fromLatin1(suffixes[i]));
      b->setText(QString::fromLatin1(texts[i]));
      b->resize(20, 18);
      p->Buttons[i] = b;
    }
    const int number = def.Number;
    connect(p->Buttons[0], &QToolButton::clicked, this, [this, number] { TogglePanel(number); });
    connect(p->Buttons[1], &QToolButton::clicked, this, [this, number] { EnlargePanel(number); });
    connect(p->Buttons[2], &QToolButton::clicked, this, [this, number] { ReducePanel(number); });
    if (def.GridName.isEmpty()) {
      toDo_ = new QTextEdit(p->Box);
      toDo_->setObjectName(QStringLiteral("RichEdit1"));
      toDo_->setDocument(new TNoResourceDocument(toDo_));
      auto* menu = new QMenu(p->Box);
      menu->setObjectName(QStringLiteral("PopupMenu2"));
      QAction* enlarge = menu->addAction(QStringLiteral("Enlarge"));
      enlarge->setObjectName(QStringLiteral("Enlarge2"));
      connect(enlarge, &QAction::triggered, this, &TDesktopSurface::EnlargeThingsToDo);
      QAction* reduce = menu->addAction(QStringLiteral("Reduce"));
      reduce->setObjectName(QStringLiteral("Reduce2"));
      connect(reduce, &QAction::triggered, this, &TDesktopSurface::ReduceThingsToDo);
      // Both the text and its box open the enlarge and reduce menu, so a right click on the
      // panel's frame works too.
      for (QWidget* w : {static_cast<QWidget*>(toDo_), static_cast<QWidget*>(p->Box)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [menu, w](const QPoint& at) { menu->popup(w->mapToGlobal(at)); });
      }
      // Any edit of the note, typed or set, marks the desktop dirty; Restore blocks this signal
      // while loading the saved note.
      connect(toDo_, &QTextEdit::textChanged, this, [this] { dirty_ = true; });
      p->Body = toDo_;
    } else {
      p->Grid = new THollenbyDBGrid(p->Box);
      p->Grid->setObjectName(def.GridName);
      p->Grid->installEventFilter(this);
      p->Source = new TDataSource(p->Box);
      p->Source->setObjectName(def.GridName + QStringLiteral("Source"));
      p->Grid->SetDataSource(p->Source);
      // Every column from the start, so that the language table titles them
      // before any table is open.
      p->Grid->SetColumns(def.Fields);
      p->Body = p->Grid;
    }
    // Sized and hidden here; a panel becomes visible only through ShowPanel or SetCompany.
    PlacePanel(*p);
    p->Box->hide();
    panels_.push_back(std::move(p));
  }
  BuildStandardDesktop();
}

TDesktopSurface::~TDesktopSurface() {
  // Detaches each data source before its tables are freed.
  for (auto& p : panels_) ClosePanelTable(*p);
}

void TDesktopSurface::BuildStandardDesktop() {
  int i = 0;
  for (const TDesktopPanel& def : DesktopPanels()) {
    // The caption comes from the panel number and the place from the order in DesktopPanels: the
    // icon at position i sits at y = 12 + 80 i, so the third is at y 172.
    TTransparentButton* icon = MakeIcon(def.IconName, QString::fromLatin1(kIconCaptions[def.Number]));
    icon->SetGlyph(PanelIconPicture(this, def.Number));
    icon->setGeometry(4, 12 + 80 * i++, 90, 72);  // wide enough for the French captions
    icon->hide();  // shown once the user's rights are known
  }
}

// Every icon made here is frameless, has no border and gets the surface's pop-up menu and handlers
// through ConnectIcon.
TTransparentButton* TDesktopSurface::MakeIcon(const QString& name, const QString& caption) {
  auto* icon = new TTransparentButton(this);
  icon->setObjectName(name);
  icon->SetCaption(caption);
  icon->Tag = 1;
  icon->BorderWidth = 0;
  icon->FrameStyle = TFrameStyle::None;
  ConnectIcon(icon);
  return icon;
}

void TDesktopSurface::ConnectIcon(TTransparentButton* icon) {
  icon->SetPopUpMenu(popup_);
  // A double-click on a panel's own icon shows or hides that panel; any other icon runs the option
  // named by its object name through launch_, when a launcher is set.
  connect(icon, &TTransparentButton::DblClick, this, [this, icon] {
    if (const TDesktopPanel* panel = FindPanelByIcon(icon->objectName()))
      TogglePanel(panel->Number);
    else if (launch_)
      launch_(icon->objectName());
  });
  connect(icon, &TTransparentButton::MouseMove, this, [this, icon] {
    // Movement while a movable icon is tracking the mouse means it is being dragged, so the layout
    // has changed.
    if (icon->Movable && icon->Tracking()) dirty_ = true;
  });
}

void TDesktopSurface::SetAllowedOptions(const QStringList& options) {
  allowed_ = options;
  // An icon shows only when its Tag is 1 and its option is in the allowed list; an icon with Tag 0
  // stays hidden even when allowed.
  for (TTransparentButton* icon : Icons()) icon->setVisible(icon->Tag == 1 && ShortcutAllowed(icon->objectName(), allowed_));
}

void TDesktopSurface::SetPopupMenu(QMenu* menu) {
  // Kept for icons made later, since ConnectIcon hands popup_ to each new icon.
  popup_ = menu;
  for (TTransparentButton* icon : Icons()) icon->SetPopUpMenu(menu);
}

QList<TTransparentButton*> TDesktopSurface::Icons() const {
  // Only direct children count, so an icon whose parent has been cleared by DeleteShortcut is no
  // longer listed.
  return findChildren<TTransparentButton*>(QString(), Qt::FindDirectChildrenOnly);
}

QGroupBox* TDesktopSurface::Panel(int number) const {
  for (const auto& p : panels_)
    if (p->Def->Number == number) return p->Box;
  return nullptr;
}

THollenbyDBGrid* TDesktopSurface::Grid(int gridNumber) const {
  for (const auto& p : panels_)
    if (p->Def->GridNumber == gridNumber) return p->Grid;
  return nullptr;
}

Table* TDesktopSurface::PanelTable(int number) const {
  for (const auto& p : panels_)
    if (p->Def->Number == number) return p->Data.get();
  return nullptr;
}

TDesktopSurface::TPanelWidgets* TDesktopSurface::PanelOf(QObject* o) {
  for (auto& p : panels_)
    if (p->Box == o || p->Grid == o) return p.get();
  return nullptr;
}

void TDesktopSurface::PlacePanel(TPanelWidgets& p) {
  const int width = p.Box->width();
  // The three buttons keep fixed offsets from the box's right edge, so they follow its width after
  // every resize.
  for (int i = 0; i < 3; ++i) p.Buttons[i]->move(width - kPanelButtonOffsets[i], 2);
  p.Body->setGeometry(4, 24, width - 8, p.Box->height() - kPanelHeaderHeight);
}

bool TDesktopSurface::OpenPanelTable(TPanelWidgets& p) {
  // A panel without a table, the things-to-do panel, has nothing to open and counts as success.
  if (!p.Def || p.Def->Table.isEmpty()) return true;
  ClosePanelTable(p);
  // With no company the panel's old table stays closed and the open fails.
  if (!company_) return false;
  try {
    auto data = std::make_unique<Table>(*company_, p.Def->Table);
    data->Open();
    if (p.Def->Table == QLatin1String("ivprod")) {
      p.Stock = std::make_unique<Table>(*company_, QStringLiteral("ivinv"));
      p.Stock->Open();
    }
    // Only fields the opened table has become columns, so a table lacking a field still opens.
    QStringList columns;
    for (const QString& f : p.Def->Fields)
      if (data->FindField(f)) columns << f;
    // The titles (from the language table) go with their fields.
    QAbstractItemModel* model = p.Grid->model();
    // Titles are saved by field name before the columns change, because dropping a field shifts
    // the columns after it. Example: fields A, B, C with B missing; C's title is read from column
    // 2 and set on column 1.
    QHash<QString, QString> titles;
    const QStringList shown = p.Grid->Columns();
    for (int c = 0; c < shown.size(); ++c) titles[shown[c]] = model->headerData(c, Qt::Horizontal).toString();
    p.Data = std::move(data);
    p.Source->SetDataSet(p.Data.get());
    p.Grid->SetColumns(columns);
    for (int c = 0; c < columns.size(); ++c)
      if (titles.contains(columns[c])) model->setHeaderData(c, Qt::Horizontal, titles.value(columns[c]));
    return true;
  } catch (const std::exception& e) {
    // Whatever was opened before the failure, including Stock, is closed again and the message
    // goes to report_ if one is set.
    ClosePanelTable(p);
    if (report_) report_(ErrorText(e));
    return false;
  }
}

void TDesktopSurface::ClosePanelTable(TPanelWidgets& p) {
  // The source lets go of the table before the table is destroyed.
  if (p.Source) p.Source->SetDataSet(nullptr);
  p.Data.reset();
  p.Stock.reset();
}

bool TDesktopSurface::TableMissing(const TPanelWidgets& p) const {
  if (!p.Def || p.Def->Table.isEmpty() || !company_) return false;
  try {
    return !company_->TableExists(p.Def->Table);
  } catch (const std::exception&) {
    // A failing check does not hide the panel; OpenPanelTable then meets the same fault and
    // reports it.
    return false;  // opening it will say what is wrong
  }
}

void TDesktopSurface::ShowPanel(TPanelWidgets& p) {
  // Tag is set before the table check, so a panel asked for in a company without its table is
  // remembered and SetCompany shows it in a company that has it.
  p.Box->setProperty("Tag", 1);
  // A list whose table this company does not have yet (its module is not
  // there) stays hidden until the table exists.
  if (TableMissing(p)) return;
  OpenPanelTable(p);
  p.Box->show();
  p.Box->raise();
  PlacePanel(p);
}

void TDesktopSurface::SetCompany(Database* company) {
  // All tables on the old database are closed before the pointer changes.
  for (auto& p : panels_) ClosePanelTable(*p);
  company_ = company;
  if (!company_) return;
  for (auto& p : panels_) {
    // Only panels that were asked for and whose option is allowed are reopened on the new company.
    if (p->Box->property("Tag").toInt() != 1 || !PanelAllowed(*p->Def, allowed_)) continue;
    if (TableMissing(*p)) {
      p->Box->hide();  // stays asked for: it shows in a company that has its table
    } else {
      OpenPanelTable(*p);
      // PlacePanel runs only for a panel that was hidden; a panel already shown keeps its layout.
      if (p->Box->isHidden()) {
        p->Box->show();
        PlacePanel(*p);
      }
    }
  }
}

void TDesktopSurface::CompanyReconnected() {
  for (auto& p : panels_)
    if (p->Source && p->Data && p->Data->Active()) p->Source->DataChanged(TDataChange::Reset);
}

void TDesktopSurface::TogglePanel(int number) {
  for (auto& p : panels_) {
    if (p->Def->Number != number) continue;
    // A disallowed panel ignores the request without changing its Tag.
    if (!PanelAllowed(*p->Def, allowed_)) return;
    if (!p->Box->isHidden()) {
      p->Box->setProperty("Tag", 0);
      p->Box->hide();
      ClosePanelTable(*p);
    } else if (TableMissing(*p)) {
      if (missing_) missing_(p->Box->title());
      return;
    } else {
      ShowPanel(*p);
    }
    dirty_ = true;
  }
}

void TDesktopSurface::EnlargePanel(int number) { ResizePanel(number, EnlargedPanel); }

void TDesktopSurface::ReducePanel(int number) { ResizePanel(number, ReducedPanel); }

void TDesktopSurface::ResizePanel(int number, QSize (*rule)(QSize)) {
  for (auto& p : panels_)
    if (p->Def->Number == number) {
      // The rule maps the current size to the new one; the body and buttons are placed again to
      // fit it.
      p->Box->resize(rule(p->Box->size()));
      PlacePanel(*p);
      dirty_ = true;
    }
}

// Panel number 4 is the one whose icon caption is "Things to do".
void TDesktopSurface::EnlargeThingsToDo() { ResizePanel(4, EnlargedToDo); }

void TDesktopSurface::ReduceThingsToDo() { ResizePanel(4, ReducedToDo); }

bool TDesktopSurface::ChangeIcon(TTransparentButton* icon, const QString& caption, const QString& pictureFile) {
  // No icon means nothing to change, which counts as success.
  if (!icon) return true;
  icon->SetCaption(caption);
  // The caption is taken and the desktop marked dirty even when the picture then fails to load.
  dirty_ = true;
  return pictureFile.isEmpty() || icon->LoadGlyph(pictureFile);
}

bool TDesktopSurface::ChangeWallpaper(const QString& pictureFile) {
  // Marked dirty whether or not the picture loads.
  dirty_ = true;
  return LoadWallpaper(pictureFile);
}

bool TDesktopSurface::AddShortcut(const QString& option, const QString& caption, const QImage& glyph, int& errorLine) {
  if (option.isEmpty() || !allowed_.contains(option)) {
    errorLine = 17;
    return false;
  }
  // The shortcut's icon is named after its option with an S appended: option "abc" gives icon
  // "abcS", so a second shortcut to "abc" is refused.
  const QString name = option + QLatin1Char('S');
  for (TTransparentButton* icon : Icons())
    if (icon->objectName() == name) {
      errorLine = 1;
      return false;
    }
  TTransparentButton* icon = MakeIcon(name, caption);
  // The generic picture is set first and replaced only when the caller's glyph is not null.
  icon->SetGlyph(IconPicture(this, "application-x-executable", QStyle::SP_FileIcon));
  icon->setGeometry(296, 256, 89, 89);
  QFont font(QStringLiteral("Arial"), 10);
  icon->setFont(font);
  QPalette palette = icon->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  icon->setPalette(palette);
  if (!glyph.isNull()) icon->SetGlyph(glyph);
  icon->show();
  dirty_ = true;
  return true;
}

void TDesktopSurface::DeleteShortcut(TTransparentButton* icon) {
  // Only icons on this surface are removed; others are ignored.
  if (!icon || icon->parentWidget() != this) return;
  // Removing a panel's icon also hides that panel, clears its Tag and closes its table.
  if (const TDesktopPanel* panel = FindPanelByIcon(icon->objectName()))
    for (auto& p : panels_)
      if (p->Def == panel && !p->Box->isHidden()) {
        p->Box->setProperty("Tag", 0);
        p->Box->hide();
        ClosePanelTable(*p);
      }
  icon->hide();
  icon->deleteLater();
  // Clearing the parent takes the icon out of Icons and Components at once, before the deferred
  // deletion runs.
  icon->setParent(nullptr);
  dirty_ = true;
}

void TDesktopSurface::Restore(const std::vector<TDesktopRow>& rows) {
  // No rows leave the standard desktop as built; any row at all replaces every existing icon.
  if (rows.empty()) return;
  for (TTransparentButton* icon : Icons()) delete icon;
  // The first pass sets the wallpaper and the panels, so ShowPanel has opened each table and set
  // its grid's columns before the second pass applies the saved column widths.
  for (const TDesktopRow& row : rows) {
    if (row.Type == TDesktopComponentType::Wallpaper) {
      if (const auto s = DecodeWallpaper(row.Component)) SetWallpaper(s->Picture);
    } else if (row.Type == TDesktopComponentType::ListPanel) {
      const auto s = DecodePanel(row.Component);
      for (auto& p : panels_) {
        if (!s || p->Def->Number != row.Index) continue;
        // A saved place is used only when valid; otherwise the panel keeps its standard place.
        if (s->Geometry.isValid()) p->Box->setGeometry(s->Geometry);
        p->Box->setProperty("Tag", s->Tag);
        // A panel asked for but no longer allowed is hidden and closed while keeping its saved
        // Tag.
        if (s->Tag == 1 && PanelAllowed(*p->Def, allowed_)) {
          ShowPanel(*p);
        } else {
          p->Box->hide();
          ClosePanelTable(*p);
        }
      }
    }
  }
  for (const TDesktopRow& row : rows) {
    if (row.Type == TDesktopComponentType::Shortcut) {
      const auto s = DecodeShortcut(row.Component);
      if (!s) continue;
      TTransparentButton* icon = MakeIcon(s->Name, s->Caption);
      // The default picture depends on whether the name is a panel's icon; a saved glyph that is
      // not null replaces it.
      if (const TDesktopPanel* panel = FindPanelByIcon(s->Name))
        icon->SetGlyph(PanelIconPicture(this, panel->Number));
      else
        icon->SetGlyph(IconPicture(this, "application-x-executable", QStyle::SP_FileIcon));
      icon->hide();
      if (s->Geometry.isValid()) icon->setGeometry(s->Geometry);
      icon->Tag = s->Tag;
      icon->BorderWidth = s->BorderWidth;
      icon->Movable = s->Movable;
      if (!s->Glyph.isNull()) icon->SetGlyph(s->Glyph);
      icon->setVisible(s->Tag == 1 && ShortcutAllowed(s->Name, allowed_));
    } else if (row.Type == TDesktopComponentType::ListGrid) {
      const auto s = DecodeGrid(row.Component);
      THollenbyDBGrid* grid = Grid(row.Index);
      if (!s || !grid) continue;
      // Widths of zero or less are skipped, leaving those columns at their current width.
      for (int c = 0; c < s->ColumnWidths.size(); ++c)
        if (s->ColumnWidths[c] > 0) grid->horizontalHeader()->resizeSection(c, s->ColumnWidths[c]);
    } else if (row.Type == TDesktopComponentType::ThingsToDo) {
      if (const auto s = DecodeThingsToDo(row.Component)) {
        // Blocking textChanged keeps the loaded note from marking the desktop dirty.
        const QSignalBlocker block(toDo_);
        toDo_->setHtml(s->Html);
      }
    }
  }
  // The desktop now matches its saved rows, whatever the steps above flagged.
  dirty_ = false;
}

std::vector<TDesktopRow> TDesktopSurface::Components() const {
  std::vector<TDesktopRow> rows;
  // Wallpaper, shortcuts and the note are numbered in order: with three icons they get 0, 1 to 3,
  // and 4. Panels use their panel number and grids their grid number instead.
  int position = 0;
  rows.push_back({TDesktopComponentType::Wallpaper, position++, EncodeWallpaper({Wallpaper()})});
  for (TTransparentButton* icon : Icons()) {
    TShortcutState s{icon->objectName(), icon->Caption(), icon->geometry(), icon->Tag, icon->BorderWidth,
                     icon->Movable, icon->Glyph()};
    rows.push_back({TDesktopComponentType::Shortcut, position++, EncodeShortcut(s)});
  }
  for (const auto& p : panels_)
    rows.push_back({TDesktopComponentType::ListPanel, p->Def->Number,
                    EncodePanel({p->Box->geometry(), p->Box->property("Tag").toInt()})});
  for (const auto& p : panels_) {
    if (!p->Grid) continue;
    TGridState s;
    // Every header section's width is saved, in column order, for Restore to give back by index.
    for (int c = 0; c < p->Grid->horizontalHeader()->count(); ++c)
      s.ColumnWidths << p->Grid->horizontalHeader()->sectionSize(c);
    rows.push_back({TDesktopComponentType::ListGrid, p->Def->GridNumber, EncodeGrid(s)});
  }
  rows.push_back({TDesktopComponentType::ThingsToDo, position++, EncodeThingsToDo({toDo_->toHtml()})});
  return rows;
}

bool TDesktopSurface::eventFilter(QObject* watched, QEvent* event) {
  TPanelWidgets* p = PanelOf(watched);
  if (!p) return TWallpaper::eventFilter(watched, event);
  // Insert in a grid runs the panel's insert option, then rereads the open table so a new record
  // shows, and the key is consumed.
  if (watched == p->Grid && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert) {
    if (launch_) launch_(p->Def->InsertOption);
    if (p->Data && p->Data->Active()) {
      p->Data->Refresh();
      p->Source->DataChanged();
    }
    return true;
  }
  // The remaining handling only drags and raises the group box itself, not its children.
  if (watched != p->Box) return TWallpaper::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The press point is in the box's own coordinates, so after each move at - panelPress_ is
        // how far the mouse has moved from where it grabbed.
        panelPress_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        movingPanel_ = true;
        p->Box->raise();
        dirty_ = true;
      }
      break;
    case QEvent::MouseMove:
      if (movingPanel_) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // DragTarget gets the box's geometry, the offset and the surface size to choose the new
        // place.
        p->Box->move(DragTarget(p->Box->geometry(), at - panelPress_, size()));
        dirty_ = true;
      }
      break;
    case QEvent::MouseButtonRelease:
      movingPanel_ = false;
      break;
    case QEvent::Enter:
      p->Box->raise();
      break;
    default:
      break;
  }
  // Box events are observed, never consumed, so the group box still gets them.
  return TWallpaper::eventFilter(watched, event);
}
