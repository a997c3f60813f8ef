#pragma once
// A status bar made of text panels, as the forms design them, and the filler
// that shows the company, the user and the module's version in them.

#include <QLabel>
#include <QStatusBar>
#include <QStringList>
#include <vector>

#include "runtime/link/linku.h"

class TStatusBar : public QStatusBar {
  Q_OBJECT
  // The panels' design-time texts; setting it creates one panel per entry.
  Q_PROPERTY(QStringList panelTexts READ PanelTexts WRITE SetPanelTexts)

 public:
  explicit TStatusBar(QWidget* parent = nullptr);
  ~TStatusBar() override;

  int PanelCount() const { return static_cast<int>(panels_.size()); }
  QString PanelText(int index) const;
  void SetPanelText(int index, const QString& text);
  QStringList PanelTexts() const;
  void SetPanelTexts(const QStringList& texts);

 private:
  std::vector<QLabel*> panels_;
};

// Only for a bar of exactly three panels, each design text serving as prefix:
// panel 0 := text + CompanyCode + "-" + CompanyName; panel 1 := text +
// UserDisplayName; panel 2 := text + the running module's version.
void FillStatusBar(TStatusBar* statusBar, const TLinkSection& link);
