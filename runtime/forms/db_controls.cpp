/*
 * Data-aware widgets for forms, each holding a TFieldDataLink that joins it to a TDataSource. The
 * link redraws the widget on every dataChanged signal. On the user's first change it asks the
 * source to put the record into edit. The widget's value reaches the field later: when it loses
 * focus, on a click or choice, or when the source posts and calls WriteIfModified on every
 * registered link. That write goes through the field binding's Apply, so validation and rollback
 * apply. Lookup controls list another source's records and write the chosen key, and the navigator
 * maps its buttons to the source's cursor operations, enabled by table state.
 */
#include "runtime/forms/db_controls.h"

#include <QFocusEvent>
#include <QHBoxLayout>

#include "runtime/db/db_error.h"
#include "runtime/forms/dialogs.h"
#include "runtime/forms/print_form.h"
#include "runtime/lang/language_db.h"
#include "runtime/link/application.h"
#include "runtime/settings/exception.h"

// Registered by the runtime when it is loaded, never first by a plug-in
// (see RegisterCurrencyType).
namespace {
// Lets TNavigateBtn be carried by a queued connection to Click and stored in a QVariant.
void RegisterNavigateBtnType() { qRegisterMetaType<TNavigateBtn>(); }
}  // namespace
Q_CONSTRUCTOR_FUNCTION(RegisterNavigateBtnType)

// ---- The link of a control to its field

TFieldDataLink::TFieldDataLink(QObject* control, std::function<void()> refresh, std::function<void()> update)
    : control_(control), refresh_(std::move(refresh)), update_(std::move(update)) {}

TFieldDataLink::~TFieldDataLink() {
  // Unregisters so the source's UpdateRecord never reaches a destroyed link.
  if (source_) source_->RemoveLink(this);
}

void TFieldDataLink::SetDataSource(TDataSource* source) {
  if (source_) source_->RemoveLink(this);
  for (const auto& c : connections_) QObject::disconnect(c);
  connections_.clear();
  source_ = source;
  if (source_) {
    source_->AddLink(this);
    // The context object is the control, so the connection also ends with the control.
    connections_.push_back(QObject::connect(source_, &TDataSource::dataChanged, control_, [this](TDataChange) {
      // While BeginChange runs, the edit or insert it starts emits dataChanged. Redrawing then
      // would clear modified_ and overwrite what the user just typed.
      if (!changing_) {
        modified_ = false;
        refresh_();
      }
    }));
  }
  modified_ = false;
  refresh_();
}

void TFieldDataLink::SetFieldName(const QString& name) {
  // A new field name discards any pending change.
  fieldName_ = name;
  modified_ = false;
  refresh_();
}

TFieldBinding* TFieldDataLink::Binding() const {
  // No source or an empty name gives null. Otherwise the source creates a generic binding the
  // first time.
  return source_ && !fieldName_.isEmpty() ? source_->Binding(fieldName_) : nullptr;
}

TField* TFieldDataLink::Field() const {
  TFieldBinding* b = Binding();
  return b ? b->Field() : nullptr;
}

bool TFieldDataLink::BeginChange() {
  if (!Field()) return false;
  changing_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{changing_};
  // A record lock or another engine error is the module handler's to show:
  // it does not travel through Qt's frames from the control's slot.
  try {
    // A source already editing or inserting also returns true here.
    if (!source_->BeginChange()) return false;
  } catch (...) {
    HandleApplicationException(std::current_exception());
    return false;
  }
  // Set only after the source accepted, so a refused change is never written later.
  modified_ = true;
  return true;
}

void TFieldDataLink::WriteIfModified() {
  if (!modified_) return;
  if (TFieldBinding* b = Binding())
    b->Apply(update_);
  else
    update_();
  // Reached only when the write did not throw, so a failed write stays pending and is tried again
  // at the next post or focus-out.
  modified_ = false;
}

namespace {

// A change the user made that the field cannot take: said at once, and the
// control keeps the text so that it can be corrected.
bool WriteOrSay(TFieldDataLink& link, QWidget* control) {
  try {
    link.WriteIfModified();
    return true;
  } catch (const EAbandon&) {
    // The refusal's handler has already shown its message, so nothing more is shown.
    return false;  // refused by the field's own check, which said why
  } catch (const Exception& e) {
    MessageDlg(e.Message(), TMsgKind::Error, mbOK, control);
    return false;
  }
}

// A choice the user made in a list control: the record goes into edit and
// takes it, or the control shows the field again.
void ChangeByUser(TFieldDataLink& link, QWidget* control, const std::function<void()>& refresh) {
  if (!link.BeginChange()) {
    refresh();
    return;
  }
  // A list choice is complete at once, so it is written immediately. On failure the message has
  // been shown and the choice stays visible.
  WriteOrSay(link, control);
}

}  // namespace

// ---- Edit

THollenbyDBEdit::THollenbyDBEdit(QWidget* parent)
    : THollenbyCustomMaskEdit(parent), link_(this, [this] { Refresh(); }, [this] { Update(); }) {
  // textEdited fires only for the user's typing, not for setText, so Refresh never starts an edit.
  // A refused change restores the field's text.
  connect(this, &QLineEdit::textEdited, this, [this] {
    if (!link_.BeginChange()) Refresh();
  });
}

THollenbyDBEdit::~THollenbyDBEdit() = default;

void THollenbyDBEdit::Refresh() {
  TFieldBinding* b = link_.Binding();
  // A date binding's mask is applied before the text, so the text is laid out in that mask.
  if (auto* date = qobject_cast<TDateField*>(b); date && EditMask() != date->EditMask()) SetEditMask(date->EditMask());
  // EditText while focused, DisplayText otherwise. An unavailable binding shows nothing.
  setText(b && b->Available() ? (hasFocus() ? b->EditText() : b->DisplayText()) : QString());
}

void THollenbyDBEdit::Update() {
  if (TFieldBinding* b = link_.Binding()) b->SetText(text());
}

void THollenbyDBEdit::focusInEvent(QFocusEvent* event) {
  THollenbyCustomMaskEdit::focusInEvent(event);
}

void THollenbyDBEdit::focusOutEvent(QFocusEvent* event) {
  THollenbyCustomMaskEdit::focusOutEvent(event);
  if (!WriteOrSay(link_, this)) {
    // Focus returns to the control, which keeps the wrong text for correcting.
    setFocus();
    return;
  }
  // What was taken is shown as the field holds it (money to its cents).
  Refresh();
}

// ---- Check box

TDBCheckBox::TDBCheckBox(QWidget* parent) : QCheckBox(parent), link_(this, [this] { Refresh(); }, [this] { Update(); }) {
  connect(this, &QCheckBox::clicked, this, [this] {
    if (!link_.BeginChange()) {
      // On refusal the check mark is reset from the field.
      Refresh();
      return;
    }
    link_.WriteIfModified();
  });
}

TDBCheckBox::~TDBCheckBox() = default;

void TDBCheckBox::Refresh() {
  TField* f = link_.Field();
  // A missing field shows unchecked.
  setChecked(f && f->AsBoolean());
}

void TDBCheckBox::Update() {
  // This writes the field directly, not through SetText, but WriteIfModified still wraps it in
  // Apply.
  if (TField* f = link_.Field()) f->SetAsBoolean(isChecked());
}

// ---- Combo box

TDBComboBox::TDBComboBox(QWidget* parent) : QComboBox(parent), link_(this, [this] { Refresh(); }, [this] { Update(); }) {
  connect(this, &QComboBox::activated, this, [this] { ChangeByUser(link_, this, [this] { Refresh(); }); });
}

TDBComboBox::~TDBComboBox() = default;

void TDBComboBox::Refresh() {
  TFieldBinding* b = link_.Binding();
  const QString text = b && b->Field() ? b->DisplayText() : QString();
  // -1 when the text is not in the list. A fixed combo then shows no selection, while an editable
  // one shows the text in its edit box.
  const int i = findText(text);
  if (i >= 0 || !isEditable())
    setCurrentIndex(i);
  else
    setEditText(text);
}

void TDBComboBox::Update() {
  if (TFieldBinding* b = link_.Binding()) b->SetText(currentText());
}

// ---- List box

TDBListBox::TDBListBox(QWidget* parent) : QListWidget(parent), link_(this, [this] { Refresh(); }, [this] { Update(); }) {
  connect(this, &QListWidget::itemClicked, this, [this] { ChangeByUser(link_, this, [this] { Refresh(); }); });
}

TDBListBox::~TDBListBox() = default;

void TDBListBox::Refresh() {
  TFieldBinding* b = link_.Binding();
  const QString text = b && b->Field() ? b->DisplayText() : QString();
  const auto found = findItems(text, Qt::MatchExactly);
  // Only an exact match selects an item. Otherwise nothing is current.
  setCurrentItem(found.isEmpty() ? nullptr : found.first());
}

void TDBListBox::Update() {
  // With no current item nothing is written.
  if (TFieldBinding* b = link_.Binding(); b && currentItem()) b->SetText(currentItem()->text());
}

// ---- Lookup lists

std::vector<TLookupEntry> ReadLookupEntries(TDataSource* listSource, const QString& keyField, const QString& listField) {
  std::vector<TLookupEntry> entries;
  Table* t = listSource ? listSource->DataSet() : nullptr;
  // A missing or closed table, or no key field, gives an empty list.
  if (!t || !t->Active() || keyField.isEmpty()) return entries;
  TField& key = t->FieldByName(keyField);
  TField& text = t->FieldByName(listField.isEmpty() ? keyField : listField);
  // With no list field the key's text is listed.
  for (t->First(); !t->Eof(); t->Next()) entries.push_back({key.Value(), text.AsString()});
  t->First();
  // The walk moved the list source's cursor, so its controls and AfterScroll are told after the
  // cursor returns to the first record.
  listSource->DataChanged(TDataChange::Scroll);
  return entries;
}

QStringList TLookupList::Read() {
  // Entries are kept so that row i of the texts is entry i, which IndexOf and WriteKey rely on.
  entries = ReadLookupEntries(source, keyField, listField);
  QStringList texts;
  for (const TLookupEntry& e : entries) texts << e.Text;
  return texts;
}

int TLookupList::IndexOf(const TField* field) const {
  if (!field) return -1;
  const QString key = field->AsString();
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].Key.toString() == key) return static_cast<int>(i);
  return -1;
}

void TLookupList::WriteKey(TField* field, int index) const {
  if (!field) return;
  // An out-of-range index, such as -1 for no selection, clears the field to null.
  if (index < 0 || index >= static_cast<int>(entries.size()))
    field->Clear();
  else
    field->SetValue(entries[index].Key);
}

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent)
    : QComboBox(parent), link_(this, [this] { Refresh(); }, [this] { Update(); }) {
  connect(this, &QComboBox::activated, this, [this] { ChangeByUser(link_, this, [this] { Refresh(); }); });
}

TDBLookupComboBox::~TDBLookupComboBox() = default;

void TDBLookupComboBox::SetListSource(TDataSource* source) {
  lookup_.source = source;
  RefreshList();
}

void TDBLookupComboBox::RefreshList() {
  // clear and addItems do not emit activated, so refilling the list starts no edit.
  clear();
  addItems(lookup_.Read());
  Refresh();
}

// A key not in the list gives -1 and clears the selection.
void TDBLookupComboBox::Refresh() { setCurrentIndex(lookup_.IndexOf(link_.Field())); }

void TDBLookupComboBox::Update() { lookup_.WriteKey(link_.Field(), currentIndex()); }

TDBLookupListBox::TDBLookupListBox(QWidget* parent)
    : QListWidget(parent), link_(this, [this] { Refresh(); }, [this] { Update(); }) {
  connect(this, &QListWidget::itemClicked, this, [this] { ChangeByUser(link_, this, [this] { Refresh(); }); });
}

TDBLookupListBox::~TDBLookupListBox() = default;

void TDBLookupListBox::SetListSource(TDataSource* source) {
  lookup_.source = source;
  RefreshList();
}

void TDBLookupListBox::RefreshList() {
  clear();
  addItems(lookup_.Read());
  Refresh();
}

void TDBLookupListBox::Refresh() { setCurrentRow(lookup_.IndexOf(link_.Field())); }

void TDBLookupListBox::Update() { lookup_.WriteKey(link_.Field(), currentRow()); }

// ---- Memo

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent), link_(this, [this] { Refresh(); }, [this] { Update(); }) {
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    // textChanged also fires for setPlainText, hence the refreshing_ flag. Once modified, later
    // keystrokes need no further BeginChange.
    if (refreshing_ || link_.Modified()) return;
    if (!link_.BeginChange()) Refresh();
  });
}

TDBMemo::~TDBMemo() = default;

void TDBMemo::Refresh() {
  // Marks the reload so the textChanged handler ignores it.
  refreshing_ = true;
  TField* f = link_.Field();
  setPlainText(f ? f->AsString() : QString());
  refreshing_ = false;
}

void TDBMemo::Update() {
  if (TField* f = link_.Field()) f->SetAsString(toPlainText());
}

void TDBMemo::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  // Unlike the edit, focus is not taken back on a refused text. The text stays and is written
  // again at the next post.
  WriteOrSay(link_, this);
}

// ---- Text

TDBText::TDBText(QWidget* parent)
    : QLabel(parent),
      link_(
          this,
          [this] {
            TFieldBinding* b = link_.Binding();
            // The update action below is empty and this control never calls BeginChange, so
            // nothing is written from it.
            setText(b && b->Available() ? b->DisplayText() : QString());
          },
          [] {}) {
  setTextFormat(Qt::PlainText);  // a field's value is shown as it stands
}

TDBText::~TDBText() = default;

// ---- Navigator

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent) {
  // Both tables are indexed by TNavigateBtn value, so they must keep the enum's order from nbFirst
  // to nbRefresh.
  static const char* const kNames[] = {"First", "Prior", "Next", "Last", "Insert", "Delete", "Edit", "Post", "Cancel", "Refresh"};
  static const char* const kGlyphs[] = {"|<", "<", ">", ">|", "+", "-", "^", "\u2713", "x", "\u21bb"};
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (int i = nbFirst; i <= nbRefresh; ++i) {
    auto* b = new QToolButton(this);
    b->setObjectName(QStringLiteral("nb") + QLatin1String(kNames[i]));
    b->setText(QString::fromUtf8(kGlyphs[i]));
    b->setToolTip(QLatin1String(kNames[i]));
    // A click leaves focus in the edited control. Post still receives that control's text through
    // UpdateRecord.
    b->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(b);
    buttons_[i] = b;
    connect(b, &QToolButton::clicked, this, [this, i] {
      try {
        BtnClick(static_cast<TNavigateBtn>(i));
      } catch (...) {
        // An engine error or refused event is shown by the application handler instead of crossing
        // Qt's signal frames.
        HandleApplicationException(std::current_exception());
      }
    });
  }
  // Without a source every button starts disabled.
  UpdateButtons();
}

TDBNavigator::~TDBNavigator() = default;

void TDBNavigator::SetDataSource(TDataSource* source) {
  disconnect(connection_);
  source_ = source;
  // Every change of the source, including a state change from edit to browse, re-evaluates which
  // buttons are enabled.
  if (source_) connection_ = connect(source_, &TDataSource::dataChanged, this, [this] { UpdateButtons(); });
  UpdateButtons();
}

void TDBNavigator::BtnClick(TNavigateBtn button) {
  // With no open table nothing is done, but Click is still emitted.
  if (source_ && source_->Active()) {
    switch (button) {
      case nbFirst: source_->First(); break;
      case nbPrior: source_->Prior(); break;
      case nbNext: source_->Next(); break;
      case nbLast: source_->Last(); break;
      case nbInsert: source_->Insert(); break;
      case nbDelete:
        // Nothing is deleted until the user agrees; Click follows either way.
        if (MessageDlg(RuntimeMessageLine(QStringLiteral("DBNavigator"), QStringLiteral("NavigatorStrings"), 0),
                       TMsgKind::Confirmation, mbOK | mbCancel, window()) == mbOK)
          source_->Delete();
        break;
      case nbEdit: source_->Edit(); break;
      case nbPost: source_->Post(); break;
      case nbCancel: source_->Cancel(); break;
      case nbRefresh: source_->Refresh(); break;
    }
  }
  // A throwing operation leaves before this, so Click follows only an operation that returned.
  emit Click(button);
}

void TDBNavigator::SetHints(const QStringList& hints) {
  hints_ = hints;
  // Fewer hints than buttons leave the remaining tooltips as they were, and extra hints are
  // ignored.
  for (int i = nbFirst; i <= nbRefresh && i < hints.size(); ++i) buttons_[i]->setToolTip(hints.at(i));
}

void TDBNavigator::UpdateButtons() {
  const bool active = source_ && source_->Active();
  const bool editing = active && (source_->State() == dsEdit || source_->State() == dsInsert);
  for (int i = nbFirst; i <= nbRefresh; ++i) {
    const bool changes = i == nbPost || i == nbCancel;
    // While editing or inserting only Post and Cancel are enabled. While browsing every other
    // button is enabled, and with no open table none.
    buttons_[i]->setEnabled(active && (changes ? editing : !editing));
  }
}
