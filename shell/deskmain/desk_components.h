#pragma once
// The desktop's own controls: the wallpaper that tiles its picture, and the
// shortcut icon (glyph and caption, frame styles, hot tracking, dragging
// within its parent). Their rules apart from painting are in
// shell/core/desktop_geometry.h.

#include <QFrame>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "shell/core/desktop_geometry.h"



class TWallpaper : public QFrame {
  Q_OBJECT
 public:
  explicit TWallpaper(QWidget* parent = nullptr);
  ~TWallpaper() override;
  const QImage& Wallpaper() const { return picture_; }
  // Copies the picture and repaints.
  void SetWallpaper(const QImage& picture);
  // Loads the picture from a file; false (the old picture stays) when it
  // cannot be read.
  bool LoadWallpaper(const QString& file);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

enum class TFrameStyle { Regular, Indent, Explorer, None, Light, Dark, Mono };

class TTransparentButton : public QWidget {
  Q_OBJECT
  // The language tables set the caption through this property.
  Q_PROPERTY(QString caption READ Caption WRITE SetCaption)
 public:
  explicit TTransparentButton(QWidget* parent = nullptr);
  ~TTransparentButton() override;

  bool AutoGray = true;
  int BorderWidth = 1;
  bool ShowPressed = false;
  int Spacing = 2;
  bool Transparent = true;
  bool WordWrap = true;
  bool Movable = true;
  TFrameStyle FrameStyle = TFrameStyle::Regular;
  TTextAlign TextAlign = TTextAlign::Bottom;
  int Tag = 0;  // the desktop's: 1 while the icon is shown

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  const QImage& Glyph() const { return glyph_; }
  // Copies the glyph; a width that is a multiple of the height gives the
  // number of images (above 4: one).
  void SetGlyph(const QImage& glyph);
  bool LoadGlyph(const QString& file);
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int n);
  bool Down() const { return down_; }
  void SetDown(bool down);
  QMenu* PopUpMenu() const { return popup_; }
  void SetPopUpMenu(QMenu* menu) { popup_ = menu; }

  bool Pressed() const { return pressed_; }
  bool Tracking() const { return tracking_; }
  bool MouseOver() const { return mouseOver_; }

  // The images of the glyph strip, then the gray and the disabled image.
  const std::vector<QImage>& Images() const { return images_; }

 signals:
  void Click();
  void DblClick();
  void MouseDown(Qt::MouseButton button, const QPoint& pos);
  void MouseMove(const QPoint& pos);
  void MouseUp(Qt::MouseButton button, const QPoint& pos);
  void MouseEnter();
  void MouseExit();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void RebuildImages();
  void DrawFrame(class QPainter& p);

  QString caption_;
  QImage glyph_;
  int numGlyphs_ = 1;
  bool down_ = false;
  QPointer<QMenu> popup_;
  bool pressed_ = false;
  bool tracking_ = false;
  bool mouseOver_ = false;
  bool ignoreNextPress_ = false;
  QPoint pressPoint_;
  int shortcutId_ = 0;
  std::vector<QImage> images_;
};
