/*
 * Paints the settings pages' group box: a frame set in from the widget's edges, drawn one pixel
 * thick in grey or two pixels thick in the skin colour while highlighted, with the caption laid on
 * a white box over its top line. A second widget does nothing but fill itself with its background
 * colour, and FillGradient paints a vertical two-colour gradient for other painters.
 */
#include "controls/FramedControls.h"

#include <QLinearGradient>
#include <QPainter>

#include "controls/Mirroring.h"
#include "controls/UiMetrics.h"

CGroupBoxEx::CGroupBoxEx(const QString& caption, QWidget* parent)
    : QWidget(parent), caption_(caption) {}

namespace {
// A frame `width` pixels thick lying inside `rect`.
void FrameInside(QPainter& painter, const QRect& rect, int width, const QColor& color) {
  // The four strips overlap at the corners, so each corner pixel is filled twice with the same
  // colour.
  painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), width), color);
  painter.fillRect(QRect(rect.left(), rect.bottom() - width + 1, rect.width(), width), color);
  painter.fillRect(QRect(rect.left(), rect.top(), width, rect.height()), color);
  painter.fillRect(QRect(rect.right() - width + 1, rect.top(), width, rect.height()), color);
}
}  // namespace

void CGroupBoxEx::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The frame's top edge is at y 8 while the caption box starts at y 2, so a caption taller than
  // six pixels covers that edge.
  const QRect frame = RectLTRB(5, 8, width() - 5, height() - 5);
  if (highlighted_) {
    FrameInside(painter, frame, kHighlightWidth, SkinQColor());
  } else {
    FrameInside(painter, frame, kNormalWidth, NormalColor());
  }
  // The caption's white background hides the frame line behind it.
  const QString caption = QStringLiteral(" ") + caption_ + QStringLiteral(" ");
  const QFont font = CaptionFont();
  painter.setFont(font);
  const QFontMetrics metrics(font);
  const QRect textRect =
      VisualRect(this, QRect(15, 2, metrics.horizontalAdvance(caption), metrics.height()));
  painter.fillRect(textRect, Qt::white);
  // Without a colour chosen by the owner, the caption follows the skin colour at each paint.
  painter.setPen(captionColor_.value_or(SkinQColor()));
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
}

QFont CGroupBoxEx::CaptionFont() const { return captionFont_ ? *captionFont_ : MakeUiFont(15, 700); }

// Keeps 15 pixels clear on each side, the caption's own left offset.
QRect CGroupBoxEx::CaptionRoom() const { return QRect(15, 2, width() - 30, height() - 2); }

CStaticEx::CStaticEx(QWidget* parent, const QColor& background)
    : QWidget(parent), background_(background) {}

void CStaticEx::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
}

void FillGradient(QPainter& painter, const QRect& rect, const QColor& top, const QColor& bottom) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The gradient ends lie one pixel beyond the rectangle, so even its first and last rows are
  // slightly mixed toward the other colour.
  QLinearGradient gradient(QPointF(rect.left(), rect.top() - 1), QPointF(rect.left(), rect.bottom() + 1));
  gradient.setColorAt(0, top);
  gradient.setColorAt(1, bottom);
  painter.fillRect(rect, gradient);
  painter.restore();
}
