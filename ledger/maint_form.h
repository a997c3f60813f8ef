#pragma once
// What the maintenance forms of both ledgers do alike around the engine
// (ledger/maint.h): the page and focus of an outcome, the numbered combos
// and the copies spin box from the screen values, the browse keys, the
// party picker called without the user's detail, the mail link and the
// controls that some field exits let the focus go to.

#include <QComboBox>
#include <QList>
#include <QSpinBox>
#include <QString>
#include <QTabWidget>
#include <functional>
#include <utility>

#include "ledger/maint.h"
#include "runtime/books/bank_accounts.h"
#include "runtime/forms/db_controls.h"

class TModuleMainForm;

// Controls (or their parents) of this Tag: a field exit that skips for them
// lets the focus go there without its check.
inline constexpr int kMaintExitTag = 13;
bool HasMaintExitTag(QWidget* w);

// The outcome's page shown (or the page holding its control), its control
// focused when enabled; the code edit `codeControl` gets its text selected.
void ShowMaintPageAndFocus(QWidget* form, QTabWidget* pages, const TMaintOutcome& outcome, const QString& codeControl);

// A combo whose entries stand for numbers, and its list.
using TMaintCombo = std::pair<QComboBox*, const QList<TNumberedChoice>*>;
// Each combo shows the entry of its screen value (none without one).
void ShowMaintCombos(TMaintEngine& engine, const QList<TMaintCombo>& combos);
// An entry chosen in a combo becomes its screen value.
void ConnectMaintCombos(QObject* context, const std::function<TMaintEngine&()>& engine, const QList<TMaintCombo>& combos);
// The copies spin box shows its screen value; a number outside its range
// shows as the nearest, which is what a post stores. The caller keeps its
// valueChanged handler quiet meanwhile.
void ShowMaintCopies(TMaintEngine& engine, QSpinBox* copies);

// The keys of browse mode: F2 runs `search`, Home, End, Up, Down, Page Up,
// Page Down, Del and Ins the navigator's buttons; true when used.
bool MaintBrowseKey(TDBNavigator& navigator, int key, const std::function<void()>& search);

// A party code from a picker, with the session's UserDetail at 0 around
// the call; empty when none was chosen.
QString LookupPartyCode(const QString& library, const QString& function);

// Opens a message to `address`; a refusal shows message line `badLine` or
// `noProgramLine` of `form`.
void OpenPartyMailto(TModuleMainForm* form, const QString& address, int badLine, int noProgramLine);
