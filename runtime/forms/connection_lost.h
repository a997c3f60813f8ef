#pragma once
// A lost connection to the database (the server restarted, the network or
// the data folder's share went away): the user is told so in their
// language and chooses Retry, which connects again, or Close, which ends the
// window that met it. The desktop always goes on.

#include <QString>
#include <exception>
#include <functional>

#include "runtime/settings/exception.h"

class QWidget;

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

// Asks Retry or Close (language 2 French, else English) until a
// reconnection succeeds or the user chooses Close. Retry runs the session's
// step, then the module's: a server that still does not answer asks again;
// a refusal (another station holds what this session held) is said and
// counts as Close; so does an ended session, said by its own message alone.
// True when connected again.
bool RecoverLostConnection(int language, QWidget* parent = nullptr);
