/*
 * Shared behaviour of the modules' main forms. MoveToNextEditControl walks the focus chain to the
 * first control that a TEditTypeTest accepts, with IsEditTypeControl as the usual test.
 * EnableButtons switches a form's buttons. HelpFolder and HelpPage build the path of a help page,
 * which OpenHelpPage opens through OpenUrl; HelpFailureText words a failed open from the runtime's
 * language table. TWindowList takes a snapshot of the application's top-level widgets, and
 * IsWindowOpen searches a new snapshot by caption on each call.
 */
#include "runtime/forms/main_form_support.h"

#include "runtime/lang/language_db.h"

#include "runtime/forms/db_controls.h"
#include "runtime/forms/open_mailto.h"
#include "runtime/forms/print_form.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTextEdit>
#include <QThread>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

bool IsEditTypeControl(const QWidget* w) {
  if (!w) return false;
  // Plain combo boxes are not edit controls: only the data-aware ones.
  if (qobject_cast<const QComboBox*>(w))
    return qobject_cast<const TDBComboBox*>(w) || qobject_cast<const TDBLookupComboBox*>(w);
  // QListView also covers list widgets. QTableView and QTreeView do not derive from it, so grids
  // and trees reach the last test and give false.
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w))
    return true;
  // List boxes, but not grids.
  return qobject_cast<const QListView*>(w) != nullptr;
}

bool IsEditTypeOrChoiceControl(const QWidget* w) {
  return IsEditTypeControl(w) || qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w) ||
         qobject_cast<const QComboBox*>(w);
}

namespace {

// A control of another window that sits in the chain is skipped, as is one that hands its focus to
// a proxy; the proxy is weighed on its own turn in the chain.
bool CanTakeTabFocus(const QWidget* w, const QWidget* form) {
  return w->window() == form && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(form) &&
         !w->focusProxy();
}

}  // namespace

bool MoveToNextEditControl(QWidget* form, bool forward, const TEditTypeTest& isEditType) {
  if (!form) return false;
  // With no focused control the walk starts at the form itself, so the first stop is the earliest
  // accepted control in tab order, or the latest when going backwards.
  QWidget* start = form->focusWidget();
  if (!start) start = form;
  // One turn round the focus chain at most: a form without an edit never hangs.
  QWidget* w = start;
  for (;;) {
    w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    // Coming back to `start` means a whole turn found nothing, and the focus is left where it was.
    if (!w || w == start) break;
    if (CanTakeTabFocus(w, form) && isEditType(w)) {
      w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return false;
}

void EnableButtons(QWidget* form, bool enabled, bool speedButtons) {
  if (!form) return;
  // Only the form's own: a dialog the form owns keeps its buttons.
  for (QPushButton* b : form->findChildren<QPushButton*>())
    if (b->window() == form->window()) b->setEnabled(enabled);
  if (speedButtons)
    for (QToolButton* b : form->findChildren<QToolButton*>())
      if (b->window() == form->window()) b->setEnabled(enabled);
}

QString HelpFolder(const TLinkSection& link) {
  QString folder = QDir(NativeFolder(link.ProgDir)).filePath(QStringLiteral("Help"));
  // Example: with language 2 and LangCode "fr", the folder is the program folder's "Help" followed
  // by "fr", that is ".../Helpfr". Language 1 keeps ".../Help".
  if (link.Language != 1) folder += link.LangCode;
  return folder;
}

QString HelpPage(const QString& helpFolder, int context) {
  // Context 120 in folder F gives F/120.html.
  return QDir(helpFolder).filePath(QStringLiteral("%1.html").arg(context));
}

THelpResult OpenHelpPage(const QString& helpFolder, int context) {
  const QString page = HelpPage(helpFolder, context);
  // A missing file is reported before any browser is tried, so NoBrowser only ever follows a page
  // that exists.
  if (!QFileInfo(page).isFile()) return THelpResult::NoPage;
  return OpenUrl(QUrl::fromLocalFile(page)) ? THelpResult::Opened : THelpResult::NoBrowser;
}

QString HelpFailureText(THelpResult result, const QString& helpFolder, int context, const QString& langCode) {
  // Line 0 a missing page (%1 the page, %2 the folder), 1 no browser.
  const auto line = [&langCode](int n) {
    return RuntimeMessageLine(QStringLiteral("HelpForm"), QStringLiteral("HelpStrings"), n, langCode);
  };
  if (result == THelpResult::NoBrowser) return line(1);
  return line(0).arg(HelpPage(helpFolder, context), QDir::toNativeSeparators(helpFolder));
}

TWindowList::TWindowList() { Refresh(); }

void TWindowList::Refresh() {
  items_.clear();
  for (const QWidget* w : QApplication::topLevelWidgets()) {
    TWindowObject o;
    o.Handle = reinterpret_cast<quintptr>(w);
    // Captions are cut to 255 characters, so IsWindowOpen never matches a caption longer than
    // that.
    o.Caption = w->windowTitle().left(255);
    o.ThreadId = static_cast<quint32>(reinterpret_cast<quintptr>(w->thread()));
    o.Visible = w->isVisible();
    o.Enabled = w->isEnabled();
    o.Iconic = w->isMinimized();
    o.Rect = w->frameGeometry();
    items_.push_back(o);
  }
}

TWindowObject TWindowList::GetItem(int index) const {
  // An index out of range gives a default object, with Visible false and an empty caption, so a
  // search by caption passes over it.
  if (index < 0 || index >= Count()) return {};
  return items_[static_cast<size_t>(index)];
}

bool IsWindowOpen(const QString& caption) {
  // A fresh snapshot is taken on each call, so the answer reflects the windows open at this
  // moment.
  const TWindowList list;
  for (int i = 0; i < list.Count(); ++i) {
    const TWindowObject o = list.GetItem(i);
    if (o.Visible && o.Caption == caption) return true;
  }
  return false;
}

bool IsQuickLinkOpen() {
  return IsWindowOpen(QStringLiteral("Quick Link")) || IsWindowOpen(QStringLiteral("Lien Rapide"));
}
