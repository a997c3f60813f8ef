/*
 * Builds a status bar from QLabel panels held in panels_ in order. Setting panelTexts rebuilds all
 * the panels, and the other methods read or change them by index. FillStatusBar adds session
 * values to the design texts of a three-panel bar.
 */
#include "runtime/forms/status_bar.h"

#include "runtime/lang/version.h"

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

TStatusBar::~TStatusBar() = default;

QString TStatusBar::PanelText(int index) const {
  // An index outside 0..PanelCount()-1 gives an empty string; SetPanelText ignores such an index.
  if (index < 0 || index >= PanelCount()) return {};
  return panels_[static_cast<size_t>(index)]->text();
}

void TStatusBar::SetPanelText(int index, const QString& text) {
  if (index < 0 || index >= PanelCount()) return;
  panels_[static_cast<size_t>(index)]->setText(text);
}

QStringList TStatusBar::PanelTexts() const {
  QStringList texts;
  for (const QLabel* p : panels_) texts << p->text();
  return texts;
}

void TStatusBar::SetPanelTexts(const QStringList& texts) {
  for (QLabel* p : panels_) {
    removeWidget(p);
    delete p;
  }
  panels_.clear();
  for (qsizetype i = 0; i < texts.size(); ++i) {
    auto* panel = new QLabel(this);
    panel->setTextFormat(Qt::PlainText);  // panels show data (company and user names)
    panel->setText(texts.at(i));
    panel->setObjectName(QStringLiteral("Panel%1").arg(i));
    addWidget(panel, 1);
    panels_.push_back(panel);
  }
}

// The values are appended to the existing text: design text "Co: " with code "01" and name "Main"
// gives "Co: 01-Main".
void FillStatusBar(TStatusBar* statusBar, const TLinkSection& link) {
  if (!statusBar || statusBar->PanelCount() != 3) return;
  statusBar->SetPanelText(0, statusBar->PanelText(0) + link.CompanyCode + QLatin1Char('-') + link.CompanyName);
  statusBar->SetPanelText(1, statusBar->PanelText(1) + link.UserDisplayName);
  statusBar->SetPanelText(2, statusBar->PanelText(2) + GetModuleVersion());
}
