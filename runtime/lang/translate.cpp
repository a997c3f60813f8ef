#include "runtime/lang/translate.h"

#include <QFontMetrics>
#include <QLayout>
#include <algorithm>
#include <QScreen>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

#include "runtime/lang/intl_strings.h"
#include "runtime/lang/language_db.h"
#include "runtime/link/linku.h"

namespace {

bool SetMemo(QObject* o, const QStringList& lines) {
  if (auto* e = qobject_cast<QPlainTextEdit*>(o)) {
    e->setPlainText(lines.join(QLatin1Char('\n')));
  } else if (auto* t = qobject_cast<QTextEdit*>(o)) {
    t->setPlainText(lines.join(QLatin1Char('\n')));
  } else if (auto* s = qobject_cast<TIntlStrings*>(o)) {
    s->SetStrings(lines);
  } else {
    return false;
  }
  return true;
}

void SetGridTitles(QObject* o, const QStringList& lines) {
  auto* view = qobject_cast<QAbstractItemView*>(o);
  if (!view || !view->model()) return;
  QAbstractItemModel* model = view->model();
  const int n = qMin(model->columnCount(), static_cast<int>(lines.size()));
  for (int i = 0; i < n; ++i) model->setHeaderData(i, Qt::Horizontal, lines.at(i));
}

void SetRadioGroup(QObject* o, const TLangRow& row) {
  auto* group = qobject_cast<QGroupBox*>(o);
  if (!group) return;
  group->setTitle(row.Caption);
  const auto buttons = group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
  const int n = qMin(static_cast<int>(buttons.size()), static_cast<int>(row.Lines.size()));
  for (int i = 0; i < n; ++i) buttons.at(i)->setText(row.Lines.at(i));
}

void SetItems(QObject* o, const TLangRow& row) {
  if (auto* combo = qobject_cast<QComboBox*>(o)) {
    combo->clear();
    combo->addItems(row.Lines);
  } else if (auto* list = qobject_cast<QListWidget*>(o)) {
    list->clear();
    for (const QString& line : row.Lines) {
      auto* item = new QListWidgetItem(line, list);
      if (row.IsCheckList) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
      }
    }
  }
}

// The tab widget that shows `page`, if any.
QTabWidget* TabOf(QWidget* page) {
  auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
  return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

bool HasCaptionProperty(const QObject* o) { return o->metaObject()->indexOfProperty("caption") >= 0; }

void SetCaptionAndHint(QObject* o, const TLangRow& row) {
  if (auto* label = qobject_cast<QLabel*>(o)) {
    label->setTextFormat(Qt::PlainText);  // a caption is text, never markup
    label->setText(row.Caption);
  } else if (auto* button = qobject_cast<QAbstractButton*>(o)) {
    button->setText(row.Caption);
  } else if (auto* group = qobject_cast<QGroupBox*>(o)) {
    group->setTitle(row.Caption);
  } else if (HasCaptionProperty(o)) {
    o->setProperty("caption", row.Caption);  // a control of our own that draws its caption
  } else if (auto* w = qobject_cast<QWidget*>(o)) {
    if (QTabWidget* tabs = TabOf(w)) {
      tabs->setTabText(tabs->indexOf(w), row.Caption);
    } else if (w->isWindow()) {
      w->setWindowTitle(row.Caption);
    }
  }
  if (!row.Hint.isEmpty()) {
    if (auto* w = qobject_cast<QWidget*>(o))
      w->setToolTip(row.Hint);
    else if (auto* a = qobject_cast<QAction*>(o))
      a->setToolTip(row.Hint);
  }
}

void Apply(QObject* o, const TLangRow& row) {
  if (row.IsMemo) {
    SetMemo(o, row.Lines);
  } else if (row.IsDBGrid) {
    SetGridTitles(o, row.Lines);
  } else if (row.IsRadioGroup) {
    SetRadioGroup(o, row);
  } else if (row.IsCombobox || row.IsCheckList) {
    SetItems(o, row);
  } else if (auto* action = qobject_cast<QAction*>(o)) {
    action->setText(row.Caption);
  } else if (auto* menu = qobject_cast<QMenu*>(o)) {
    menu->setTitle(row.Caption);
  } else if (o->objectName() == QLatin1String("DBNavigator1")) {
    o->setProperty("hints", row.Lines);
  } else if (!qobject_cast<QWidget*>(o) && HasCaptionProperty(o)) {
    o->setProperty("caption", row.Caption);
  } else {
    SetCaptionAndHint(o, row);
  }
}

}  // namespace

void TranslateFormFrom(QWidget* form, const TLanguageRows& rows) {
  if (!form) return;
  const QString formName = form->objectName();
  if (const TLangRow* own = rows.Find(formName, formName)) form->setWindowTitle(own->Caption);
  // Applying a row may delete objects that were listed (a memo's text
  // replaces its document's frames): each is checked before its turn.
  QList<QPointer<QObject>> objects;
  for (QObject* o : form->findChildren<QObject*>()) objects << o;
  for (const QPointer<QObject>& o : objects) {
    if (!o) continue;
    const QString name = o->objectName();
    if (name.isEmpty() || name == formName) continue;
    if (const TLangRow* row = rows.Find(formName, name)) Apply(o, *row);
  }
  FitWindowToContents(form);
}

int TitleWidth(const QWidget* window) {
  if (window->windowTitle().isEmpty()) return 0;
  QFont bold = window->font();
  bold.setBold(true);
  // The frame's icon and its three buttons, and the title's margins.
  constexpr int kFrame = 140;
  return QFontMetrics(bold).horizontalAdvance(window->windowTitle()) + kFrame;
}

void FitWindowToContents(QWidget* window) {
  // Dialogs only: a main window keeps the bounds its program gives it.
  if (!qobject_cast<QDialog*>(window) || !window->isWindow() || !window->layout()) return;
  // A tab widget asks for room for all its titles instead of scrolling them.
  for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) tabs->setUsesScrollButtons(false);
  // A combo box asks for room for its longest item, and never less (Qt
  // keeps its smallest size from the items it had first).
  for (QComboBox* combo : window->findChildren<QComboBox*>()) {
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    QSizePolicy policy = combo->sizePolicy();
    if (policy.horizontalPolicy() == QSizePolicy::Preferred) policy.setHorizontalPolicy(QSizePolicy::Minimum);
    combo->setSizePolicy(policy);
  }
  // The minimum follows the layout from now on, whatever texts or items come
  // later; the design's minimum is kept as the least size the window opens at.
  static const char* const kDesignMinimum = "hbDesignMinimumSize";
  if (!window->property(kDesignMinimum).isValid()) window->setProperty(kDesignMinimum, window->minimumSize());
  const QSize design = window->property(kDesignMinimum).toSize();
  QLayout* layout = window->layout();
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  layout->invalidate();
  layout->activate();
  // The window manager's frame and title bar come around it.
  constexpr int kFrameWidth = 8, kFrameHeight = 40;
  const QScreen* screen = window->screen();
  const QSize area = screen ? screen->availableGeometry().size() - QSize(kFrameWidth, kFrameHeight) : QSize();
  // What it holds and its title ask for, as far as the screen has room (a
  // long title may be cut by the window manager rather than push the window
  // off the screen).
  const auto openingSize = [&] {
    QSize size = window->sizeHint().expandedTo(design).expandedTo(QSize(TitleWidth(window), 0));
    if (screen) size = size.boundedTo(area);
    return size.expandedTo(window->minimumSize());
  };
  // The first time it shows, a window takes the size of what it holds by then.
  static const char* const kOpened = "hbOpenedAtContentsSize";
  const bool opened = window->property(kOpened).toBool();
  if (window->isVisible() && !opened) {
    window->setProperty(kOpened, true);
    window->resize(openingSize());
  }
  if (window->isVisible()) {
    // Grown after it was placed: moved back inside the screen where it can.
    if (screen) {
      const QRect bounds = screen->availableGeometry();
      const QRect frame = window->frameGeometry();
      QPoint at = frame.topLeft();
      at.setX(std::max(bounds.left(), std::min(at.x(), bounds.right() + 1 - frame.width())));
      at.setY(std::max(bounds.top(), std::min(at.y(), bounds.bottom() + 1 - frame.height())));
      if (at != frame.topLeft()) window->move(at);
    }
    return;
  }
  window->resize(openingSize());
}

void TranslateForm(QWidget* form, const QString& tableName, Database& languages) {
  TranslateFormFrom(form, ReadLanguageTable(languages, tableName));
}

void TranslateForm(QWidget* form, const QString& tableName) {
  Database languages(LanguagesDbConfig(false), LanguagesFolder());
  TranslateForm(form, tableName, languages);
}

void TranslateLibraryForm(QWidget* form, const QString& code) { TranslateLibraryForm(form, code, LinkSection.LangCode); }

void TranslateLibraryForm(QWidget* form, const QString& code, const QString& langCode) {
  const QString table = LanguageTableName(code, langCode);
  try {
    TranslateForm(form, table);
  } catch (const std::exception& e) {
    qWarning("The language table %s cannot be read (%s): %s keeps its design texts.", qUtf8Printable(table), e.what(),
             qUtf8Printable(form->objectName()));
  }
}
