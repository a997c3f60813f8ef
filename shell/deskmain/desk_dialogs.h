#pragma once
// The small dialogs of the desktop's Settings and Help menus: the company
// password, the about box and the contact dialog. Links are opened as URLs
// through the program's one URL opener (OpenUrl), never through a shell.

#include <QDialog>
#include <QUrl>
#include <functional>
#include <memory>

#include "runtime/forms/open_mailto.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class TAboutBoxForm;
class TCompPasswdForm;
class TContactUsForm;
class TPropertiesDlgForm;
class TShortcutDlgForm;
}


// "Password": the company password, shown as '*'.
class TCompPasswd_Frm : public QDialog {
  Q_OBJECT
 public:
  explicit TCompPasswd_Frm(QWidget* parent = nullptr);
  ~TCompPasswd_Frm() override;
  QString Password() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::unique_ptr<Ui::TCompPasswdForm> ui_;
};

// "Create Shortcut": the option lists' captions; the chosen line.
class TShortcutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TShortcutDlg(const QStringList& optionNames, QWidget* parent = nullptr);
  ~TShortcutDlg() override;
  int ChosenLine() const;

 private:
  std::unique_ptr<Ui::TShortcutDlgForm> ui_;
};

// "Properties" of a shortcut icon: its picture, its caption, its option;
// "Change icon" chooses another picture with the picker it is given.
class TPropertiesDlg : public QDialog {
  Q_OBJECT
 public:
  TPropertiesDlg(const QImage& glyph, const QString& caption, const QString& option,
                 std::function<QString()> pickPicture, QWidget* parent = nullptr);
  ~TPropertiesDlg() override;
  QString NewCaption() const;
  QString Picture() const { return picture_; }  // empty: none chosen

 private:
  std::unique_ptr<Ui::TPropertiesDlgForm> ui_;
  QString picture_;
};

// "About": product, version, year, the data location and the payroll type.
class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
  ~TAboutBox() override;
  // What the box shows when it opens: the datadrive value and the payroll
  // switches of the settings.
  void SetValues(const QString& dataDrive, const QString& payrollFlag, const QString& payrollCcqFlag);
  // A click on the database location: the data folder opened as a folder.
  void DatabaseClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<Ui::TAboutBoxForm> ui_;
};

// "Contact us": the support, services and products texts and the addresses
// that open a web page or a new mail message.
class TContactUs : public QDialog {
  Q_OBJECT
 public:
  explicit TContactUs(QWidget* parent = nullptr);
  ~TContactUs() override;
  // The session's language number; 10 replaces the three texts by the
  // design-time English ones and moves the mail addresses to the left.
  void SetLanguage(int language);
  // A click on an address label (tests call it by the label's object name).
  void AddressClick(const QString& labelName);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::unique_ptr<Ui::TContactUsForm> ui_;
  QStringList designTexts_;  // the three texts as designed, for language 10
  int language_ = 1;
};
