#pragma once
// A lost connection to the database (the server restarted, the network or
// the data folder's share went away): the user is told so in their
// language and chooses Retry, which connects again, or Close, which ends the
// window that met it. The desktop always goes on.
//
// One notice at a time: while it is open, every other control, grid or
// source that meets the loss (they go on painting and asking under the
// notice) is answered by that notice and shows nothing of its own.

#include <QList>
#include <QString>
#include <exception>
#include <functional>

#include "runtime/settings/exception.h"

class QObject;
class QWidget;
class TDataSource;
class Table;

// One part of a reconnection; raises when it cannot be done.
using TReconnectStep = std::function<void()>;

// What a step throws when the desktop itself cannot go on (another desktop
// took its session meanwhile): its message, complete and in the session's
// language, says so and what happens next; it is shown as it stands.
class ESessionEnded : public Exception {
 public:
  using Exception::Exception;
  ~ESessionEnded() override;
};

// The desktop's part, set for its whole run: its own databases connected
// again and its session row held again. Returns the step it replaces.
TReconnectStep SetSessionReconnect(TReconnectStep step);
// The open module's part (its data modules), set by its main form while it
// is open. Returns the step it replaces, which the form puts back.
TReconnectStep SetModuleReconnect(TReconnectStep step);

// Whether the exception is the engine error of a lost connection.
bool IsConnectionLost(const std::exception_ptr& e);

// Reads the texts of the notice from the runtime's language table in the
// session's language (LinkSection.LangCode, kept for LinkSection.Language),
// while the database answers: a module's first activation. Until then, and
// for a table that cannot be read, the texts built in for English and
// French (language 2) serve.
void ReadLostConnectionTexts();

enum class TRecovery {
  Reconnected,  // Retry, and the connection is back
  Closed,       // Close, or a refusal said: the window that met it ends
  Answered,     // the notice of another caller is open (or answered this
                // loss already): nothing to show, the operation ends quietly
};

// Asks Retry or Close (language 2 French, else English) until a
// reconnection succeeds or the user chooses Close. Retry runs the session's
// step, then the module's: a server that still does not answer asks again;
// a refusal (another station holds what this session held) is said and
// counts as Close; so does an ended session, said by its own message alone.
// While the notice is open, another call answers
// Answered at once.
TRecovery RecoverLostConnection(int language, QWidget* parent = nullptr);

// How many losses a Retry has answered so far: an error kept for later
// (HandleLater) that a reconnection has answered since is dropped.
int ReconnectionCount();

// Hands an exception met where nothing may be shown (a view painting) to
// the application's handler on the next turn of the event loop; a lost
// connection that a reconnection has answered meanwhile is dropped.
void HandleLater(QObject* context, const std::exception_ptr& e);

// An edit that a reconnection ended because another session had changed
// the record meanwhile (Database::Reconnect): its cursor, and the data
// source the controls edit it through (null when none).
struct TEndedEdit {
  Table* table = nullptr;
  TDataSource* source = nullptr;
};

// Tells the user of each ended edit, in the session's language: the record
// shows the other session's values now; through a data source the user may
// have their own changes applied again (the record goes back into edit with
// them, for the user to post); without one, or when the record is gone,
// they are named as not kept.
void TellEndedEdits(const QList<TEndedEdit>& edits, int language, QWidget* parent = nullptr);
