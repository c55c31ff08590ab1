/*
 * Implements a QAbstractButton that paints its hover picture while hovering_ is set and its normal
 * picture in every other state, pressed and disabled included. Hover is tracked by enterEvent and
 * leaveEvent instead of WA_Hover, and changeEvent stops that tracking while the button is
 * disabled. imageBox_ holds the normal picture's design size and decides whether a picture is
 * centred unscaled or stretched over the rectangle.
 */
#include "controls/CSkinButton.h"

#include <QEnterEvent>
#include <QPainter>

#include "controls/CImageEx.h"
#include "controls/Mirroring.h"

CSkinButton::CSkinButton(QWidget* parent, int id) : QAbstractButton(parent), id_(id) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  // Hover state lives in hovering_, set by the enter and leave handlers, so Qt's hover attribute
  // is turned off.
  setAttribute(Qt::WA_Hover, false);
}

void CSkinButton::SetImages(const QString& normalPath, const QString& hoverPath, bool autoSize) {
  normalImage_ = LoadImageOrEmpty(normalPath);
  hoverImage_ = LoadImageOrEmpty(hoverPath);
  autoSize_ = autoSize;
  if (!normalImage_.isNull()) {
    // Design size: an "@2x" picture covers the same room as its original.
    imageBox_ = QRect(QPoint(0, 0), normalImage_.deviceIndependentSize().toSize());
    // Without a normal picture the button keeps its size even with autoSize.
    if (autoSize_) resize(imageBox_.size());
  }
  update();
}

int CSkinButton::ImageWidth() const {
  // With autoSize, the normal picture's width, else the hover picture's, else the widget's;
  // without autoSize, always the widget's.
  if (autoSize_ && !normalImage_.isNull()) return qRound(normalImage_.deviceIndependentSize().width());
  if (autoSize_ && !hoverImage_.isNull()) return qRound(hoverImage_.deviceIndependentSize().width());
  return width();
}

int CSkinButton::ImageHeight() const {
  if (autoSize_ && !normalImage_.isNull()) return qRound(normalImage_.deviceIndependentSize().height());
  if (autoSize_ && !hoverImage_.isNull()) return qRound(hoverImage_.deviceIndependentSize().height());
  return height();
}

int CSkinButton::State() const {
  // Disabled outranks pressed, and pressed outranks hover.
  if (!isEnabled()) return 3;
  if (isDown()) return 2;
  return hovering_ ? 1 : 0;
}

void CSkinButton::PaintPicture(QPainter& painter, const QRect& rect, int state) const {
  // States 2 and 3 fall through to the normal picture.
  const QImage& stored = state == 1 ? hoverImage_ : normalImage_;
  if (stored.isNull()) return;
  const QImage picture = showsDirection_ ? DirectionPicture(stored, layoutDirection()) : stored;
  // Centred only when the box is strictly smaller both ways: a 16 by 16 box in a rect of (0, 0,
  // 24, 20) is drawn at (4, 2). A box as large as the rect in either direction is stretched to
  // fill it.
  if (imageBox_.width() < rect.width() && imageBox_.height() < rect.height()) {
    const QPoint at(rect.left() + (rect.width() - imageBox_.width()) / 2,
                    rect.top() + (rect.height() - imageBox_.height()) / 2);
    painter.drawImage(at, picture);
  } else {
    painter.drawImage(rect, picture);
  }
}

void CSkinButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintPicture(painter, rect(), State());
}

void CSkinButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  // Hover is taken only while tracking, which is off when the button is disabled.
  if (!hovering_ && tracking_) {
    hovering_ = true;
    update();
  }
}

void CSkinButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  if (hovering_) {
    hovering_ = false;
    update();
  }
}

bool CSkinButton::event(QEvent* event) {
  // The name follows the tip only while it is empty or still the one taken from the tip, so a name
  // set apart is kept.
  if (event->type() == QEvent::ToolTipChange && (accessibleName().isEmpty() || accessibleName() == namedAfterTip_)) {
    namedAfterTip_ = toolTip();
    setAccessibleName(namedAfterTip_);
  }
  return QAbstractButton::event(event);
}

void CSkinButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    tracking_ = isEnabled();
    // Disabling drops hover, so the button comes back enabled in its normal state.
    if (!tracking_) hovering_ = false;
    update();
  }
}
