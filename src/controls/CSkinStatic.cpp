/*
 * Implements a static label painted by Paint, either into its own widget or onto the parent's
 * painter at the label's geometry. A background picture, stretched around cx_ and cy_, takes
 * precedence over the brush, and the brush is used only in the label's own painting. The text runs
 * in the rectangle less xOffset_ on the leading side.
 */
#include "controls/CSkinStatic.h"

#include <QPainter>

#include "controls/Mirroring.h"

CSkinStatic::CSkinStatic(QWidget* parent, int id) : QWidget(parent), id_(id) {}

void CSkinStatic::SetLabel(const QString& text, int xOffset, const QColor& textColor) {
  text_ = text;
  xOffset_ = xOffset;
  textColor_ = textColor;
}

QFont CSkinStatic::EffectiveFont() const {
  // A set font comes first, then the parent's, then the widget's own.
  if (font_) return *font_;
  return parentWidget() ? parentWidget()->font() : font();
}

void CSkinStatic::Paint(QPainter& painter, const QRect& rect, bool withBrush) const {
  if (background_.IsLoaded()) {
    background_.DrawStretched(painter, cx_, cy_, false, rect);
  } else if (brush_ && withBrush) {
    painter.fillRect(rect, *brush_);
  }
  if (text_.isEmpty()) return;
  // The offset lies on the leading side: the right in right-to-left.
  const QRect textRect = VisualRect(layoutDirection(), rect.width(), QRect(xOffset_, 0, rect.width() - xOffset_, rect.height()))
                             .translated(rect.topLeft());
  painter.save();
  painter.setFont(EffectiveFont());
  painter.setPen(textColor_);
  painter.drawText(textRect,
                   static_cast<int>(alignment_ | Qt::AlignVCenter | (wraps_ ? Qt::TextWordWrap : Qt::TextSingleLine)), text_);
  painter.restore();
}

void CSkinStatic::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Paint(painter, rect(), true);
}

void CSkinStatic::DrawOnParent(QPainter& parentPainter) const {
  if (isHidden()) return;
  // The geometry gives the place in parent coordinates; the brush is left out.
  Paint(parentPainter, geometry(), false);
}
