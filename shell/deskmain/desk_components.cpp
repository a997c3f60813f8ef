/*
 * Paints the desktop's wallpaper and its icon-like buttons. TWallpaper keeps a deep copy of a
 * picture and tiles it over its contents. TTransparentButton cuts a glyph strip into images
 * whenever the glyph or its count changes: one per cell, then a gray image and an embossed
 * disabled image of the first cell. paintEvent picks among them with ChooseGlyphImage and then
 * lays out the caption. The mouse handlers share the flags tracking_, pressed_, down_, mouseOver_
 * and ignoreNextPress_, which drive the frame, the one-pixel press shift and the Click signal. A
 * mnemonic in the caption grabs a window shortcut that also emits Click.
 */
#include "shell/deskmain/desk_components.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

namespace {

// The palette is read on each call, so a palette change takes effect at the next paint.
QColor Highlight() { return QApplication::palette().color(QPalette::Light); }
QColor Shadow() { return QApplication::palette().color(QPalette::Mid); }
QColor Face() { return QApplication::palette().color(QPalette::Button); }
QColor DarkShadow() { return QApplication::palette().color(QPalette::Shadow); }

// A frame of `width` pixels: top and left in one colour, bottom and right in
// the other; the rectangle shrinks by the width.
void Frame3D(QPainter& p, QRect& r, const QColor& topLeft, const QColor& bottomRight, int width) {
  // Each pass draws one ring and shrinks the rectangle by a pixel on every side: width 2 on 40x40
  // leaves 36x36. The loop stops when the rectangle is too small to hold another ring.
  for (int i = 0; i < width && r.width() > 1 && r.height() > 1; ++i) {
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    r.adjust(1, 1, -1, -1);
  }
}

// The glyph with its transparent colour (the bottom-left pixel) made clear,
// unless it carries its own alpha channel.
QImage WithTransparentColour(const QImage& image) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  // A glyph with its own alpha is kept as it is; a null image returns here before the pixel read
  // below.
  if (image.hasAlphaChannel() || out.isNull()) return out;
  // Every pixel exactly equal to the key becomes clear, including ones inside the picture.
  const QRgb key = out.pixel(0, out.height() - 1);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x)
      if (out.pixel(x, y) == key) out.setPixel(x, y, qRgba(0, 0, 0, 0));
  return out;
}

// The disabled mask drawn embossed: button face, the black pixels in the
// highlight colour one pixel right and down, then in the shadow colour.
QImage Embossed(const QImage& mask) {
  QImage out(mask.size(), QImage::Format_ARGB32);
  out.fill(Face());
  const QRgb black = qRgb(0, 0, 0);
  for (int y = 0; y < mask.height(); ++y)
    for (int x = 0; x < mask.width(); ++x)
      if ((mask.pixel(x, y) & 0xFFFFFF) == black && x + 1 < out.width() && y + 1 < out.height())
        out.setPixel(x + 1, y + 1, Highlight().rgb());
  // The shadow pass runs second, so it overwrites the highlight wherever the two overlap.
  for (int y = 0; y < mask.height(); ++y)
    for (int x = 0; x < mask.width(); ++x)
      if ((mask.pixel(x, y) & 0xFFFFFF) == black) out.setPixel(x, y, Shadow().rgb());
  return out;
}

}  // namespace

TWallpaper::TWallpaper(QWidget* parent) : QFrame(parent) {
  setAutoFillBackground(true);
  setFrameStyle(QFrame::NoFrame);
}

TWallpaper::~TWallpaper() = default;

void TWallpaper::SetWallpaper(const QImage& picture) {
  // copy() detaches from the caller's image, so later changes to that image do not reach the
  // wallpaper.
  picture_ = picture.copy();
  update();
}

bool TWallpaper::LoadWallpaper(const QString& file) {
  QImage picture;
  // An empty name or a failed load keeps the current picture and returns false.
  if (file.isEmpty() || !picture.load(file)) return false;
  SetWallpaper(picture);
  return true;
}

void TWallpaper::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (picture_.isNull()) return;
  QPainter p(this);
  const QRect client = contentsRect();
  p.setClipRect(client);
  // The tiles are clipped to the contents rectangle; WallpaperTiles gives their positions from the
  // widget size, the picture size and the frame width.
  for (const QPoint& at : WallpaperTiles(size(), picture_.size(), frameWidth())) p.drawImage(at, picture_);
}

TTransparentButton::TTransparentButton(QWidget* parent) : QWidget(parent) {
  resize(40, 40);
  setAttribute(Qt::WA_TranslucentBackground);
  setMouseTracking(true);
}

TTransparentButton::~TTransparentButton() = default;

void TTransparentButton::SetCaption(const QString& caption) {
  caption_ = caption;
  // The old shortcut is released before a new one is grabbed, so changing the caption never leaves
  // two active.
  if (shortcutId_ != 0) releaseShortcut(shortcutId_);
  shortcutId_ = 0;
  const QKeySequence key = QKeySequence::mnemonic(caption);
  // A caption without a mnemonic gets no shortcut and keeps id 0.
  if (!key.isEmpty()) shortcutId_ = grabShortcut(key, Qt::WindowShortcut);
  update();
}

void TTransparentButton::SetGlyph(const QImage& glyph) {
  glyph_ = glyph.copy();
  // The count is worked out again from the new glyph's size and the current count before the
  // images are cut.
  numGlyphs_ = GlyphImageCount(glyph_.width(), glyph_.height(), numGlyphs_);
  RebuildImages();
  update();
}

bool TTransparentButton::LoadGlyph(const QString& file) {
  QImage glyph;
  if (file.isEmpty() || !glyph.load(file)) return false;
  SetGlyph(glyph);
  return true;
}

void TTransparentButton::SetNumGlyphs(int n) {
  // Any count outside 1 to 4 becomes 1: 5 gives 1.
  numGlyphs_ = n < 1 || n > 4 ? 1 : n;
  RebuildImages();
  update();
}

void TTransparentButton::SetDown(bool down) {
  down_ = down;
  update();
}

void TTransparentButton::RebuildImages() {
  images_.clear();
  if (glyph_.isNull()) return;
  // The cell width uses integer division: 130 pixels in 4 cells gives 32 each, and the last 2
  // columns are never used.
  const int w = glyph_.width() / numGlyphs_;
  for (int i = 0; i < numGlyphs_; ++i) images_.push_back(WithTransparentColour(glyph_.copy(i * w, 0, w, glyph_.height())));
  const QImage first = glyph_.copy(0, 0, w, glyph_.height());
  // The gray and mask images always come last, which is why paintEvent reaches them by count - 2
  // and count - 1.
  images_.push_back(WithTransparentColour(GrayImage(first)));
  images_.push_back(Embossed(DisabledMaskImage(first)));
}

void TTransparentButton::DrawFrame(QPainter& p) {
  QRect r = rect();
  // The pressed look needs ShowPressed; down_ holds it pressed even when the mouse is not down.
  const bool pressed = (pressed_ || down_) && ShowPressed;
  switch (FrameStyle) {
    case TFrameStyle::Regular:
    case TFrameStyle::Indent:
      if (pressed) {
        Frame3D(p, r, Qt::black, Highlight(), BorderWidth);
        Frame3D(p, r, Shadow(), Face(), BorderWidth);
      } else if (FrameStyle == TFrameStyle::Regular) {
        Frame3D(p, r, Highlight(), Qt::black, BorderWidth);
        Frame3D(p, r, Face(), Shadow(), BorderWidth);
      } else {
        // Indent ignores BorderWidth: unpressed, it draws two one-pixel sunken rings.
        Frame3D(p, r, Shadow(), Highlight(), 1);
        Frame3D(p, r, Shadow(), Highlight(), 1);
      }
      break;
    case TFrameStyle::Explorer:
      // Explorer draws a frame only while the mouse is over the button or the button is held down.
      if (mouseOver_ || down_) {
        if ((pressed_ || down_) && ShowPressed)
          Frame3D(p, r, Shadow(), Highlight(), 1);
        else
          Frame3D(p, r, Highlight(), Shadow(), 1);
      }
      break;
    case TFrameStyle::None:
      break;
    case TFrameStyle::Light:
      pressed ? Frame3D(p, r, Shadow(), Highlight(), 1) : Frame3D(p, r, Highlight(), Shadow(), 1);
      break;
    case TFrameStyle::Dark:
      pressed ? Frame3D(p, r, DarkShadow(), Face(), 1) : Frame3D(p, r, Face(), DarkShadow(), 1);
      break;
    case TFrameStyle::Mono:
      pressed ? Frame3D(p, r, DarkShadow(), Highlight(), 1) : Frame3D(p, r, Highlight(), DarkShadow(), 1);
      break;
  }
}

void TTransparentButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!Transparent) p.fillRect(rect(), Face());
  DrawFrame(p);
  // The one-pixel shift follows only an actual mouse press, not down_.
  const bool shift = pressed_ && ShowPressed;
  QRect glyphRect;
  if (!images_.empty()) {
    const TGlyphChoice choice = ChooseGlyphImage(
        {numGlyphs_, isEnabled(), pressed_, FrameStyle == TFrameStyle::Explorer && AutoGray && !mouseOver_});
    const size_t count = images_.size();
    const QImage& image = choice.Kind == TGlyphImage::Gray           ? images_[count - 2]
                          : choice.Kind == TGlyphImage::DisabledMask ? images_[count - 1]
                                                                     : images_[static_cast<size_t>(choice.Index)];
    glyphRect = GlyphRect(size(), image.size(), TextAlign, Spacing);
    p.drawImage(glyphRect.topLeft() + (shift ? QPoint(1, 1) : QPoint()), image);
  } else {
    // With no images, the caption is laid out against an empty glyph size.
    glyphRect = GlyphRect(size(), QSize(), TextAlign, Spacing);
  }
  if (caption_.isEmpty()) return;
  const int flags = Qt::AlignCenter | (WordWrap ? Qt::TextWordWrap : Qt::TextSingleLine) | Qt::TextShowMnemonic;
  // The text is measured with the same flags used to draw it, so the box fits the wrapped or
  // single-line caption.
  const QSize text = p.fontMetrics().boundingRect(rect(), flags, caption_).size();
  QRect box = CaptionRect(size(), glyphRect, text, TextAlign, Spacing);
  if (shift) box.translate(1, 1);
  p.fillRect(box, QColor(0, 128, 128));
  if (isEnabled()) {
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(box, flags, caption_);
  } else {
    p.setPen(Highlight());
    p.drawText(box.translated(1, 1), flags, caption_);
    p.setPen(Shadow());
    p.drawText(box, flags, caption_);
  }
}

bool TTransparentButton::event(QEvent* e) {
  // Only this button's own shortcut id is handled, and only while the button is enabled.
  if (e->type() == QEvent::Shortcut && isEnabled() &&
      static_cast<QShortcutEvent*>(e)->shortcutId() == shortcutId_) {
    emit Click();
    return true;
  }
  return QWidget::event(e);
}

void TTransparentButton::mousePressEvent(QMouseEvent* e) {
  if (!isEnabled()) return;
  if (e->button() == Qt::RightButton && popup_) {
    // The menu is given this button in a property so its handlers can tell which button opened it;
    // a right-click emits no MouseDown.
    popup_->setProperty("PopupComponent", QVariant::fromValue<QObject*>(this));
    popup_->popup(e->globalPosition().toPoint());
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  // This swallows the press that mouseDoubleClickEvent passes on, and clears the flag so the next
  // real press works.
  if (ignoreNextPress_) {
    ignoreNextPress_ = false;
    return;
  }
  tracking_ = true;
  // pressPoint_ is kept in button coordinates, so the move handler gets the drag offset as the
  // current position minus this point.
  if (Movable) pressPoint_ = e->position().toPoint();
  emit MouseDown(e->button(), e->position().toPoint());
  if (rect().contains(e->position().toPoint())) {
    pressed_ = true;
    update();
  }
}

void TTransparentButton::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  emit MouseMove(pos);
  if (!tracking_) return;
  if (Movable && parentWidget()) {
    // DragTarget gives the new position from the current geometry, the drag offset and the
    // parent's size.
    move(DragTarget(geometry(), pos - pressPoint_, parentWidget()->size()));
    // The button moved under the mouse: the point is now where it was pressed.
    const QPoint now = mapFromGlobal(e->globalPosition().toPoint());
    pressed_ = rect().contains(now);
  } else {
    pressed_ = rect().contains(pos);
  }
  update();
}

void TTransparentButton::mouseReleaseEvent(QMouseEvent* e) {
  // A release is ignored while down_ holds the button, and tracking_ then stays set.
  if (e->button() != Qt::LeftButton || !tracking_ || down_) return;
  tracking_ = false;
  // It counts as a click only if the pointer is still over the button, as last recorded by the
  // move handler.
  const bool click = pressed_;
  pressed_ = false;
  update();
  emit MouseUp(e->button(), e->position().toPoint());
  if (click) emit Click();
}

void TTransparentButton::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!isEnabled() || e->button() != Qt::LeftButton) return;
  emit DblClick();
  pressed_ = false;
  down_ = false;
  tracking_ = false;
  // The double-click is also the second press: it is swallowed here, so the
  // icon is neither pressed nor dragged after the option it launched.
  ignoreNextPress_ = true;
  // The forwarded event reaches mousePressEvent with ignoreNextPress_ set, so it only clears that
  // flag and returns.
  mousePressEvent(e);
  update();
}

void TTransparentButton::enterEvent(QEnterEvent* e) {
  if (isEnabled()) {
    mouseOver_ = true;
    emit MouseEnter();
    // Only Explorer style repaints on hover, since only its frame and its gray glyph depend on
    // mouseOver_.
    if (FrameStyle == TFrameStyle::Explorer) update();
  }
  QWidget::enterEvent(e);
}

void TTransparentButton::leaveEvent(QEvent* e) {
  if (isEnabled()) {
    mouseOver_ = false;
    emit MouseExit();
    if (FrameStyle == TFrameStyle::Explorer) update();
  }
  QWidget::leaveEvent(e);
}

void TTransparentButton::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange && !isEnabled()) {
    // Disabling clears the transient mouse state so the button starts clean when re-enabled; down_
    // is kept.
    pressed_ = tracking_ = ignoreNextPress_ = mouseOver_ = false;
    update();
  }
  QWidget::changeEvent(e);
}
