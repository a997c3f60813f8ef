// The start-up progress window: opened, captioned by number, stepped and
// closed by the desktop while it starts. Each call returns true when it did
// its work.

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

#include "runtime/link/plugin_entry.h"

namespace {

// One window at a time, kept in g_window; the exported calls create, caption, step and delete it.
class TSplashWindow : public QWidget {
 public:
  TSplashWindow() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("splashbox"));
    setWindowTitle(QStringLiteral("Hollenby"));
    auto* layout = new QVBoxLayout(this);
    caption_ = new QLabel(this);
    caption_->setTextFormat(Qt::PlainText);
    caption_->setObjectName(QStringLiteral("Caption"));
    caption_->setAlignment(Qt::AlignCenter);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("Progress"));
    progress_->setRange(0, kSteps);
    progress_->setValue(0);
    layout->addWidget(caption_);
    layout->addWidget(progress_);
    resize(360, 90);
  }

  void SetCaption(int number) {
    // The captions of the start-up phases, in English and French.
    static const char* const kCaptions[] = {"Loading... / Chargement...", "Starting... / Démarrage..."};
    // Numbers other than 0 and 1 clear the caption instead of indexing past the table.
    caption_->setText(number >= 0 && number < 2 ? QString::fromUtf8(kCaptions[number]) : QString());
    Repaint();
  }
  void Step() {
    // Capped at kSteps: after four steps the bar is full, and further steps leave it there.
    progress_->setValue(qMin(progress_->value() + 1, kSteps));
    Repaint();
  }

 private:
  static constexpr int kSteps = 4;
  void Repaint() {
    // repaint() paints at once, unlike update(), so the change shows before control returns to the
    // event loop; a hidden window is skipped.
    if (isVisible()) repaint();
  }
  QLabel* caption_;
  QProgressBar* progress_;
};

TSplashWindow* g_window = nullptr;

}  // namespace

HOLLENBY_LINK_ABI()

HOLLENBY_EXPORT bool loading_Dialog_open() {
  // A second open while a window is up fails and leaves the first window as it is.
  if (g_window) return false;
  g_window = new TSplashWindow();
  g_window->show();
  // Paints the window at once; user input stays queued meanwhile.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  return true;
}

HOLLENBY_EXPORT bool loading_Dialog_caption(int number) {
  if (!g_window) return false;
  g_window->SetCaption(number);
  return true;
}

HOLLENBY_EXPORT bool loading_Dialog_step() {
  if (!g_window) return false;
  g_window->Step();
  return true;
}

HOLLENBY_EXPORT bool loading_Dialog_close() {
  if (!g_window) return false;
  // Deleting the window closes it, and resetting g_window lets a later open make a new one.
  delete g_window;
  g_window = nullptr;
  return true;
}
