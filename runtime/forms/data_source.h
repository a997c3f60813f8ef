#pragma once
// The link between a data module's cursor (`Table`) and the data-aware
// controls of a form: the controls move, edit and post through the data
// source, which tells every control bound to it when the record changes.
// Code that moves the table itself calls DataChanged().
//
// Fields are shown and set from text through field bindings: objects the
// data module owns (children of the data source) for fields with a rule of
// their own, a generic one otherwise:
//   TDateField              a date field; takes the date masks of the
//                           regional settings (SetDateFieldMasks)
//   THollenbyCurrencyField  a money or number field set from typed text,
//                           a trailing minus moved to the front

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/db/retry_wait.h"
#include "runtime/db/table.h"
#include "runtime/settings/regional.h"

// What changed, for the controls and the grid.
enum class TDataChange {
  Scroll,  // the cursor moved to another record
  Record,  // the same record: edit started, posted or cancelled
  Reset,   // opened, refreshed, a record inserted or deleted, or an unknown move
};

class TDataSource;

// The buttons of a navigator, each an operation of its data source.
enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };

// What a bound control's link gives its data source: before a post, it
// writes what the user changed into the edit buffer (the data-aware
// controls' TFieldDataLink).
class TDataSourceLink {
 public:
  virtual ~TDataSourceLink();
  // A text the field cannot take raises its Exception.
  virtual void WriteIfModified() = 0;
};

// How one field of the data source is shown and set from text.
class TFieldBinding : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString FieldName READ FieldName)

 public:
  TFieldBinding(TDataSource* source, const QString& fieldName);
  ~TFieldBinding() override;

  const QString& FieldName() const { return fieldName_; }
  // The field of the open table, or null when the table is closed or has
  // no such field.
  TField* Field() const;
  // Whether there is a value to show (the field of an open table).
  virtual bool Available() const { return Field() != nullptr; }
  // The table's fields that the shown value is read from.
  virtual QStringList ReadFields() const { return {fieldName_}; }

  // The text shown when the control does not have the focus, and while
  // editing. Money shows its amount with two decimals.
  virtual QString DisplayText() const;
  virtual QString EditText() const;
  // Sets the field (in the edit buffer) from typed text; a text the field
  // cannot take raises an Exception with a clear message and changes nothing.
  // Money takes the amount as it will post (ParseTypedAmount in the
  // session's language: rounded to the cents shown); a whole-number field
  // refuses a fraction rather than cut it.
  virtual void SetText(const QString& text);

  // Sets the field by `set` (which writes the edit buffer) under the
  // field's events: OnValidate sees the new value and may refuse it by
  // throwing (EAbandon after its own message, or an Exception whose message
  // the control shows); the field then gets its old value back. OnChange
  // follows a value taken. The controls write through here.
  void Apply(const std::function<void()>& set);
  void Assign(const QString& text) {
    Apply([&] { SetText(text); });
  }
  std::function<void(TField&)> OnValidate;
  std::function<void(TField&)> OnChange;

 protected:
  TDataSource* source_;
  QString fieldName_;
};

// A date field: its edit mask and display format come from the regional
// settings through SetDateFieldMasks (the date picture, e.g. "DD/MM/YYYY").
class TDateField : public TFieldBinding, public TDateMaskTarget {
  Q_OBJECT
 public:
  TDateField(TDataSource* source, const QString& fieldName);
  ~TDateField() override;

  void SetDateMasks(const QString& editMask, const QString& displayFormat) override;
  const QString& EditMask() const { return editMask_; }
  const QString& DisplayFormat() const { return displayFormat_; }

  QString DisplayText() const override;
  QString EditText() const override { return DisplayText(); }
  // Text in the display format; a blank date (only separators and spaces)
  // clears the field.
  void SetText(const QString& text) override;

 private:
  QString editMask_ = QStringLiteral("!99/99/9999;1; ");
  QString displayFormat_ = QStringLiteral("DD/MM/YYYY");
};

// A money (or number) field set from typed text by the currency field's
// rule (ParseCurrencyFieldText): "12.50-" is -12.50, empty text clears it.
class THollenbyCurrencyField : public TFieldBinding {
  Q_OBJECT
 public:
  using TFieldBinding::TFieldBinding;
  ~THollenbyCurrencyField() override;
  void SetText(const QString& text) override;
};

// A value computed from the current record (a lookup, a rule) and shown by
// the controls and the grid as a field of the table is; never written. Its
// name may be a field's name, to show that field another way.
class TCalculatedField : public TFieldBinding {
  Q_OBJECT
 public:
  // `text` gives the value shown for the current record; `reads` names the
  // fields it reads.
  TCalculatedField(TDataSource* source, const QString& name, std::function<QString()> text, QStringList reads);
  ~TCalculatedField() override;

  bool Available() const override;
  QStringList ReadFields() const override { return reads_; }
  QString DisplayText() const override { return text_(); }
  void SetText(const QString&) override {}

 private:
  std::function<QString()> text_;
  QStringList reads_;
};

// The events of a data source's table, for the data module or an engine
// that configures it. They run around the operations made through the data
// source (its controls, its navigator, its grid and code that calls it);
// code that works on the table directly does not run them. A before-event
// refuses by throwing: EAbandon when it has said why itself (or wants
// nothing said), any other Exception for the caller to show. The table then
// stays as it was: a refused post leaves the record in edit with what was
// typed. OnNewRecord fills a new record; a throw there cancels the insert.
// AfterScroll runs after the cursor moved: a move, a refresh, a delete and
// a cancelled insert.
//
// WritePost and WriteDelete, when set, take the place of the table's own
// post and delete (after BeforePost, BeforeDelete): for a module that
// writes the record together with other rows in one atomic write. They
// leave the table as its own post or delete would, or throw and leave it
// as it was.
struct TDataSetEvents {
  std::function<void()> BeforeEdit, AfterEdit;
  std::function<void()> BeforeInsert, OnNewRecord, AfterInsert;
  std::function<void()> BeforePost, AfterPost;
  std::function<void()> BeforeDelete, AfterDelete;
  std::function<void()> BeforeCancel, AfterCancel;
  std::function<void()> AfterScroll;
  std::function<void()> WritePost, WriteDelete;
};

class TDataSource : public QObject {
  Q_OBJECT
 public:
  explicit TDataSource(QObject* owner = nullptr, Table* dataSet = nullptr);
  ~TDataSource() override;

  void SetDataSet(Table* dataSet);
  Table* DataSet() const { return dataSet_; }
  // Active: the table is set and open.
  bool Active() const { return dataSet_ && dataSet_->Active(); }
  TDataSetState State() const { return dataSet_ ? dataSet_->State() : dsInactive; }
  // Whether typing into a control puts the table into edit (default true).
  bool AutoEdit() const { return autoEdit_; }
  void SetAutoEdit(bool autoEdit) { autoEdit_ = autoEdit; }

  // The binding of a field: the one the data module made, else a generic
  // one (created once, owned by the source).
  TFieldBinding* Binding(const QString& fieldName);

  // Cursor operations of the controls and the navigator. Post first has the
  // controls write what they hold; a failure (a record lock, a key
  // violation) goes to the caller with the table as the data layer left it.
  void First();
  void Prior();
  void Next();
  void Last();
  void Insert();
  void Delete();
  void Edit();
  void Post();
  void Cancel();
  void Refresh();
  // Puts a browsing table into edit before a control changes a field;
  // false when it cannot be changed (closed, or AutoEdit off and browsing).
  bool BeginChange();
  // The controls write what they changed into the edit buffer; a text a
  // field cannot take raises its Exception here.
  void UpdateRecord();
  // The controls' links register themselves.
  void AddLink(TDataSourceLink* link);
  void RemoveLink(TDataSourceLink* link);

  // Tells the bound controls that the table has changed (code that moves
  // or changes the table itself calls it). A Scroll also runs AfterScroll.
  void DataChanged(TDataChange change = TDataChange::Reset);

  TDataSetEvents& Events() { return events_; }

  // How an edit waits for a record that another session holds: set, Edit
  // (and a first change through a control) tries again through the wait it
  // makes (the lock notice with Cancel, which abandons with EAbandon);
  // unset, the record lock goes to the caller.
  using TEditWait = std::function<std::unique_ptr<TRetryWait>()>;
  void SetEditWait(TEditWait wait) { editWait_ = std::move(wait); }

  // Whether a post through the source also commits the session's local
  // transaction (Table::PostAndCommit), for a module whose every change is
  // one post in a transaction of its own: AfterPost then finds it
  // committed. Off by default.
  void SetPostCommits(bool commits) { postCommits_ = commits; }

 signals:
  void dataChanged(TDataChange change);

 private:
  Table* dataSet_ = nullptr;
  // Runs AfterScroll, never from inside itself (a handler that re-reads
  // the record moves the cursor again).
  void Scrolled();
  void StartEdit(Table& t);
  void StartInsert(Table& t, bool append);

  bool autoEdit_ = true;
  std::vector<TDataSourceLink*> links_;
  TDataSetEvents events_;
  TEditWait editWait_;
  bool postCommits_ = false;
  bool scrolling_ = false;
};

// A detail set: the table of `detail` holds only the records of the
// master's current record, by a range on its index `indexName` whose
// leading fields take the values of the master's `masterFields`. The range
// follows the master when its current record changes (a move, a refresh, a
// new list); not when the same record is edited. Without a current master
// record (closed or empty) the detail's table is closed. The detail's
// table may be swapped (SetDataSet) and followed again with Follow().
class TDetailLink : public QObject {
  Q_OBJECT
 public:
  TDetailLink(TDataSource* master, TDataSource* detail, QString indexName, QStringList masterFields);
  ~TDetailLink() override;

  // Ranges the detail on the master's current record now.
  void Follow();
  // A detail shown on a page of its own need not follow the master while
  // the page is hidden: off, the master's changes leave the detail as it
  // was (nothing is read for it); on again, it follows from the master's
  // next change, and Follow() ranges it at once. On by default.
  void SetFollowing(bool following) { following_ = following; }
  bool Following() const { return following_; }
  // The master's values the detail is ranged on (empty when closed).
  const QVariantList& RangedOn() const { return values_; }

 private:
  QPointer<TDataSource> master_;
  QPointer<TDataSource> detail_;
  QString indexName_;
  QStringList masterFields_;
  Table* ranged_ = nullptr;  // the table the range was set on
  QVariantList values_;
  bool following_ = true;
};
