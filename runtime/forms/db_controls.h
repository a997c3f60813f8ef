#pragma once
// The data-aware controls of the forms: each shows one field of its data
// source's current record and writes what the user changes into the edit
// buffer (the first change puts the table into edit); Post writes it. The
// field is named by the "DataField" property (set in the .ui file); the
// data source is set in code. No logic beyond the binding.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <QVariant>
#include <functional>
#include <vector>

#include "runtime/forms/data_source.h"
#include "runtime/forms/hollenby_mask_edit.h"

// What every data-aware control holds: its data source and field, and the
// connections that refresh it when the record changes and make it write
// its value before a post.
class TFieldDataLink : public TDataSourceLink {
 public:
  TFieldDataLink(QObject* control, std::function<void()> refresh, std::function<void()> update);
  ~TFieldDataLink() override;
  TFieldDataLink(const TFieldDataLink&) = delete;
  TFieldDataLink& operator=(const TFieldDataLink&) = delete;

  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return source_; }
  void SetFieldName(const QString& name);
  const QString& FieldName() const { return fieldName_; }
  // The binding of the field, or null without a source or field name.
  TFieldBinding* Binding() const;
  TField* Field() const;

  // Puts the record into edit for a change by the user; false when the
  // control must not change it. The refresh this causes is not passed to
  // the control that asked.
  bool BeginChange();
  // Whether the user changed the value since the last refresh.
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }
  // Has the control write its value when the user changed it (before a
  // post); a text the field cannot take raises its Exception.
  void WriteIfModified() override;

 private:
  void Connect();
  QObject* control_;
  std::function<void()> refresh_;
  std::function<void()> update_;
  QPointer<TDataSource> source_;
  QString fieldName_;
  std::vector<QMetaObject::Connection> connections_;
  bool changing_ = false;
  bool modified_ = false;
};

// A data-aware edit over the masked edit; a date field brings its edit mask.
class THollenbyDBEdit : public THollenbyCustomMaskEdit {
  Q_OBJECT
  Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)

 public:
  explicit THollenbyDBEdit(QWidget* parent = nullptr);
  ~THollenbyDBEdit() override;
  void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
  TDataSource* DataSource() const { return link_.DataSource(); }
  const QString& DataField() const { return link_.FieldName(); }
  void SetDataField(const QString& name) { link_.SetFieldName(name); }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Refresh();
  void Update();
  TFieldDataLink link_;
};

// A logical field (checked = true).
class TDBCheckBox : public QCheckBox {
  Q_OBJECT
  Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)

 public:
  explicit TDBCheckBox(QWidget* parent = nullptr);
  ~TDBCheckBox() override;
  void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
  const QString& DataField() const { return link_.FieldName(); }
  void SetDataField(const QString& name) { link_.SetFieldName(name); }

 private:
  void Refresh();
  void Update();
  TFieldDataLink link_;
};

// The field's text chosen from the items (or typed, when editable).
class TDBComboBox : public QComboBox {
  Q_OBJECT
  Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)

 public:
  explicit TDBComboBox(QWidget* parent = nullptr);
  ~TDBComboBox() override;
  void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
  const QString& DataField() const { return link_.FieldName(); }
  void SetDataField(const QString& name) { link_.SetFieldName(name); }

 private:
  void Refresh();
  void Update();
  TFieldDataLink link_;
};

// The field's text chosen from the items.
class TDBListBox : public QListWidget {
  Q_OBJECT
  Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)

 public:
  explicit TDBListBox(QWidget* parent = nullptr);
  ~TDBListBox() override;
  void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
  const QString& DataField() const { return link_.FieldName(); }
  void SetDataField(const QString& name) { link_.SetFieldName(name); }

 private:
  void Refresh();
  void Update();
  TFieldDataLink link_;
};

// The key and the shown text of a lookup list, read from the list source.
struct TLookupEntry {
  QVariant Key;
  QString Text;
};
// Every record of the list source's table (KeyField, ListField), in its
// order; the list table's cursor is left on its first record.
std::vector<TLookupEntry> ReadLookupEntries(TDataSource* listSource, const QString& keyField, const QString& listField);

// What both lookup controls hold: the list source, its key and shown
// fields, and the entries read from it.
struct TLookupList {
  QPointer<TDataSource> source;
  QString keyField;
  QString listField;
  std::vector<TLookupEntry> entries;

  // Reads the entries again and returns their texts.
  QStringList Read();
  // The entry whose key the field holds, -1 when none.
  int IndexOf(const TField* field) const;
  // The field := the key of entry `index` (cleared for none).
  void WriteKey(TField* field, int index) const;
};

// The field holds the key of a record of another table (the list source);
// the control shows that record's ListField.
class TDBLookupComboBox : public QComboBox {
  Q_OBJECT
  Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
  Q_PROPERTY(QString KeyField READ KeyField WRITE SetKeyField)
  Q_PROPERTY(QString ListField READ ListField WRITE SetListField)

 public:
  explicit TDBLookupComboBox(QWidget* parent = nullptr);
  ~TDBLookupComboBox() override;
  void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
  const QString& DataField() const { return link_.FieldName(); }
  void SetDataField(const QString& name) { link_.SetFieldName(name); }
  const QString& KeyField() const { return lookup_.keyField; }
  void SetKeyField(const QString& name) { lookup_.keyField = name; }
  const QString& ListField() const { return lookup_.listField; }
  void SetListField(const QString& name) { lookup_.listField = name; }
  // Sets the list source and reads its entries.
  void SetListSource(TDataSource* source);
  // Reads the list source's entries again.
  void RefreshList();

 private:
  void Refresh();
  void Update();
  TFieldDataLink link_;
  TLookupList lookup_;
};

class TDBLookupListBox : public QListWidget {
  Q_OBJECT
  Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
  Q_PROPERTY(QString KeyField READ KeyField WRITE SetKeyField)
  Q_PROPERTY(QString ListField READ ListField WRITE SetListField)

 public:
  explicit TDBLookupListBox(QWidget* parent = nullptr);
  ~TDBLookupListBox() override;
  void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
  const QString& DataField() const { return link_.FieldName(); }
  void SetDataField(const QString& name) { link_.SetFieldName(name); }
  const QString& KeyField() const { return lookup_.keyField; }
  void SetKeyField(const QString& name) { lookup_.keyField = name; }
  const QString& ListField() const { return lookup_.listField; }
  void SetListField(const QString& name) { lookup_.listField = name; }
  void SetListSource(TDataSource* source);
  void RefreshList();

 private:
  void Refresh();
  void Update();
  TFieldDataLink link_;
  TLookupList lookup_;
};

// A memo field, one paragraph per line.
class TDBMemo : public QPlainTextEdit {
  Q_OBJECT
  Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)

 public:
  explicit TDBMemo(QWidget* parent = nullptr);
  ~TDBMemo() override;
  void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
  const QString& DataField() const { return link_.FieldName(); }
  void SetDataField(const QString& name) { link_.SetFieldName(name); }

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Refresh();
  void Update();
  TFieldDataLink link_;
  bool refreshing_ = false;
};

// The field's display text, read only.
class TDBText : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)

 public:
  explicit TDBText(QWidget* parent = nullptr);
  ~TDBText() override;
  void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
  const QString& DataField() const { return link_.FieldName(); }
  void SetDataField(const QString& name) { link_.SetFieldName(name); }

 private:
  TFieldDataLink link_;
};

// Buttons that move and edit the data source's table. The modules press
// them from code (BtnClick); Click names the button after its action.
// Delete asks first (OK or Cancel, in the session's language) and deletes
// only on OK.
// "hints" holds the buttons' hints in the order above (the translation
// sets it from the language table).
class TDBNavigator : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QStringList hints READ Hints WRITE SetHints)

 public:
  explicit TDBNavigator(QWidget* parent = nullptr);
  ~TDBNavigator() override;
  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return source_; }

  // Does what the button does, then emits Click.
  void BtnClick(TNavigateBtn button);
  QToolButton* Button(TNavigateBtn button) const { return buttons_[button]; }

  QStringList Hints() const { return hints_; }
  void SetHints(const QStringList& hints);

 signals:
  void Click(TNavigateBtn button);

 private:
  void UpdateButtons();
  QToolButton* buttons_[nbRefresh + 1] = {};
  QPointer<TDataSource> source_;
  QMetaObject::Connection connection_;
  QStringList hints_;
};
