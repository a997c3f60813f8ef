/*
 * Handles a lost database connection through one modal notice. RecoverLostConnection loops on
 * Retry or Close, running the session's step and then the module's step; both are kept in
 * function-local statics that the setters swap. A static flag allows one notice at a time. A count
 * of successful reconnections lets HandleLater drop queued errors that a Retry has answered since.
 * Notice lines come from the language table once read, else from built-in texts.
 */
#include "runtime/forms/connection_lost.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>

#include "runtime/db/db_error.h"
#include "runtime/db/table.h"
#include "runtime/forms/data_source.h"
#include "runtime/forms/db_texts.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/print_form.h"
#include "runtime/lang/language_db.h"
#include "runtime/link/application.h"
#include "runtime/link/linku.h"

namespace {

// Each step is built empty on first use, and an empty step is skipped on Retry.
TReconnectStep& SessionStep() {
  static TReconnectStep step;
  return step;
}

TReconnectStep& ModuleStep() {
  static TReconnectStep step;
  return step;
}

// The lines read from the language tables, by language.
QHash<int, QStringList>& TableLines() {
  static QHash<int, QStringList> lines;
  return lines;
}

int& Reconnections() {
  static int count = 0;
  return count;
}

bool& Asking() {
  static bool asking = false;
  return asking;
}

enum TLine { kLost = 0, kStillLost, kChoice, kRefused, kWindowCloses, kEditOffered, kEditNotKept };

QString Line(TLine n, int language) {
  // An unread language, an index past the stored list or an empty table line all give an empty
  // string, which falls back to the built-in line.
  const QString line = TableLines().value(language).value(n);
  return line.isEmpty() ? DbTexts::LostConnectionLine(n, language) : line;
}

QString Notice(TLine first, int language) { return Line(first, language) + QStringLiteral("\n\n") + Line(kChoice, language); }

void SayRefused(const QString& reason, int language, QWidget* parent) {
  MessageDlg(Line(kRefused, language).arg(reason) + QLatin1Char('\n') + Line(kWindowCloses, language), TMsgKind::Error,
             mbOK, parent);
}

}  // namespace

ESessionEnded::~ESessionEnded() = default;

TReconnectStep SetSessionReconnect(TReconnectStep step) { return std::exchange(SessionStep(), std::move(step)); }

TReconnectStep SetModuleReconnect(TReconnectStep step) { return std::exchange(ModuleStep(), std::move(step)); }

bool IsConnectionLost(const std::exception_ptr& e) { return DBErrorCode(e) == kDbConnectionLost; }

void ReadLostConnectionTexts() {
  QStringList lines = RuntimeMessageLines(QStringLiteral("ConnectionLost"), QStringLiteral("ConnectionStrings"));
  // A list shorter than the built-in set is not stored, and the built-in texts stay in use for
  // that language.
  if (lines.size() >= DbTexts::kLostConnectionLines) TableLines().insert(LinkSection.Language, std::move(lines));
}

int ReconnectionCount() { return Reconnections(); }

TRecovery RecoverLostConnection(int language, QWidget* parent) {
  // The grids and sources under the notice meet the same loss while it is
  // open: this notice answers them all.
  if (Asking()) return TRecovery::Answered;
  Asking() = true;
  // Clears the flag on every return, and when a dialog or step throws out of the loop, so a later
  // loss can open the notice again.
  struct Done {
    ~Done() { Asking() = false; }
  } done;
  QString text = Notice(kLost, language);
  for (;;) {
    if (MessageDlg(text, TMsgKind::Error, mbRetry | mbClose, parent) != mbRetry) return TRecovery::Closed;
    // ESessionEnded is caught before Exception, its base, so its own message is shown alone rather
    // than as a refusal.
    try {
      if (SessionStep()) SessionStep()();
      if (ModuleStep()) ModuleStep()();
      // Counted only after both steps succeed; this is the count HandleLater compares against.
      ++Reconnections();
      return TRecovery::Reconnected;
    } catch (const ESessionEnded& e) {
      MessageDlg(e.Message(), TMsgKind::Error, mbOK, parent);
      return TRecovery::Closed;
    } catch (const EDBEngineError& e) {
      // A failed connect or a new loss means the server still does not answer, so the loop asks
      // again with the still-lost line instead of closing.
      if (e.LastCode() == kDbConnectFailed || e.LastCode() == kDbConnectionLost) {
        text = Notice(kStillLost, language);
        continue;
      }
      SayRefused(e.Message(), language, parent);
      return TRecovery::Closed;
    } catch (const Exception& e) {
      SayRefused(e.Message(), language, parent);
      return TRecovery::Closed;
    }
  }
}

void HandleLater(QObject* context, const std::exception_ptr& e) {
  // The count is captured when queued. If it was 3 and a Retry succeeds before the event runs, it
  // is 4, so a lost-connection error is dropped; other errors are still handled.
  QMetaObject::invokeMethod(
      context,
      [e, count = Reconnections()] {
        if (IsConnectionLost(e) && count != Reconnections()) return;  // answered since
        HandleApplicationException(e);
      },
      Qt::QueuedConnection);
}

void TellEndedEdits(const QList<TEndedEdit>& edits, int language, QWidget* parent) {
  for (const TEndedEdit& ended : edits) {
    Table& t = *ended.table;
    const QList<QPair<int, QVariant>> typed = t.EditEndedByReconnect();
    if (typed.isEmpty()) continue;  // nothing of the user's was lost
    QStringList names;
    // Names follow the order of the typed values, joined as "Amount, Date".
    for (const auto& [field, value] : typed) names << t.Fields(field).FieldName();
    const QString fields = names.join(QStringLiteral(", "));
    // The source is used only while it still shows this table, the table is open and the ended
    // record still exists; otherwise the values can only be named as not kept.
    TDataSource* source = ended.source && ended.source->DataSet() == &t && t.Active() && !t.EndedEditRecordGone()
                              ? ended.source
                              : nullptr;
    if (source) source->DataChanged(TDataChange::Record);  // the other session's values show under the question
    if (!source) {
      MessageDlg(Line(kEditNotKept, language).arg(fields), TMsgKind::Warning, mbOK, parent);
      continue;
    }
    if (MessageDlg(Line(kEditOffered, language).arg(fields), TMsgKind::Confirmation, mbYes | mbNo, parent) != mbYes)
      continue;
    // Into edit again (the record's lock, its values as they are now), then
    // the user's values through the fields' rules, for the user to post.
    source->Edit();
    for (const auto& [field, value] : typed) {
      TField& f = t.Fields(field);
      source->Binding(f.FieldName())->Apply([&f, &value] { f.SetValue(value); });
    }
    // Refreshed once after every value is set, so the controls show the reapplied values together.
    source->DataChanged(TDataChange::Record);
  }
}
