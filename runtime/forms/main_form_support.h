#pragma once
// What every module's main form does the same way: Enter-key navigation,
// enabling its buttons around long work, help by context number, and the
// test for an open window such as the quick-link window.

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "runtime/link/linku.h"

// Which controls the Enter, Up and Down keys stop on.
using TEditTypeTest = std::function<bool(const QWidget*)>;

// The edit-type controls of most modules: edits (plain, masked and
// data-aware), data-aware combo boxes (not plain ones), list boxes and memos.
bool IsEditTypeControl(const QWidget* w);
// Those, and also check boxes, radio buttons and plain combo boxes: the
// Enter key of a list's selection form walks through its choices too.
bool IsEditTypeOrChoiceControl(const QWidget* w);

// Moves the focus along the form's tab order (backwards when `forward` is
// false) to the next control that `isEditType` accepts, wrapping around.
// Returns false, leaving the focus where it was, when the form has no such
// control that can take the focus.
bool MoveToNextEditControl(QWidget* form, bool forward, const TEditTypeTest& isEditType = IsEditTypeControl);

// Every push button of the form (and, when asked, every tool button) gets
// `enabled`; those of a dialog that the form owns keep their state.
void EnableButtons(QWidget* form, bool enabled, bool speedButtons = false);

// The help folder: NativeFolder(ProgDir) + "/Help", followed by LangCode
// when the language is not 1.
QString HelpFolder(const TLinkSection& link);

// The page of a help context: <folder>/<context>.html.
QString HelpPage(const QString& helpFolder, int context);

enum class THelpResult { Opened, NoPage, NoBrowser };

// Opens the page of `context` with the system's browser.
THelpResult OpenHelpPage(const QString& helpFolder, int context);

// What a help page that did not open says, from the runtime's language
// table in the language `langCode` ("en", "fr"): the missing page's file
// and the folder where help pages go, or that no browser is installed.
QString HelpFailureText(THelpResult result, const QString& helpFolder, int context, const QString& langCode);

// One top-level window of the program.
struct TWindowObject {
  quintptr Handle = 0;
  QString Caption;  // at most 255 characters
  quint32 ThreadId = 0;
  bool Visible = false;
  bool Enabled = false;
  bool Iconic = false;
  QRect Rect;
};

// The program's top-level windows, taken when created and on Refresh.
class TWindowList {
 public:
  TWindowList();
  void Refresh();
  int Count() const { return static_cast<int>(items_.size()); }
  TWindowObject GetItem(int index) const;

 private:
  std::vector<TWindowObject> items_;
};

// Whether a visible window has exactly this caption.
bool IsWindowOpen(const QString& caption);

// Whether the quick-link window is open ("Quick Link" or "Lien Rapide").
bool IsQuickLinkOpen();
