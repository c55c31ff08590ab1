/*
 * Draws two windowless controls: a colour band whose alpha fades linearly from top to bottom, and
 * a photo with a frame image around it. The band is painted one pixel row at a time, each row
 * filled with the fill colour at the alpha RowAlpha gives for it. The photo is drawn 1 pixel
 * inside the bounds, and the frame is laid over the full bounds in nine parts only when both
 * pictures are loaded.
 */
#include "controls/AreaControls.h"

#include <QPainter>

#include "controls/ImageUtil.h"

CArea::CArea(IControlHost* host, int id, const QRect& bounds, const QString& text, bool visible,
             bool disabled)
    : CControlBase(host, id, bounds, text, visible, disabled, false) {}

void CArea::SetTransparency(int topPercent, int bottomPercent) {
  topTransparency_ = topPercent;
  bottomTransparency_ = bottomPercent;
}

// Each percent becomes an alpha truncated to an integer (0% gives 255, 100% gives 0, 50% gives
// 127), and rows are interpolated linearly: top 0, bottom 100, height 10, row 5 gives 255 + 5 * (0
// - 255) / 10 = 127.5, which becomes 127.
int CArea::RowAlpha(int topPercent, int bottomPercent, int row, int height) {
  const double top = static_cast<int>(255.0 - topPercent * 255.0 / 100.0);
  const double bottom = static_cast<int>(255.0 - bottomPercent * 255.0 / 100.0);
  // An empty or negative height would divide by zero, so the top alpha stands for the whole band.
  if (height <= 0) return static_cast<int>(top) & 0xFF;
  return static_cast<int>(top + row * (bottom - top) / height) & 0xFF;
}

void CArea::Draw(QPainter& painter) {
  const QRect bounds = GetBounds();
  const int height = bounds.height();
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  for (int i = 0; i < height; ++i) {
    // A fresh copy for each row leaves the stored fill colour's own alpha untouched.
    QColor row = fillColor_;
    row.setAlpha(RowAlpha(topTransparency_, bottomTransparency_, i, height));
    painter.fillRect(QRect(bounds.left(), bounds.top() + i, bounds.width(), 1), row);
  }
  painter.restore();
}

CPhotoFrame::CPhotoFrame(IControlHost* host, int id, const QRect& bounds, const QString& text,
                         bool visible, bool disabled)
    : CControlBase(host, id, bounds, text, visible, disabled, false) {}

void CPhotoFrame::Draw(QPainter& painter) {
  // A picture of a thing: placed by the rule, never flipped.
  const QRect bounds = GetBounds();
  if (picture_.IsLoaded()) painter.drawImage(bounds.adjusted(1, 1, -1, -1), picture_.Image());
  // The frame is drawn from its first frame and only around a loaded picture.
  if (picture_.IsLoaded() && frame_.IsLoaded()) {
    DrawNinePart(painter, frame_.Image(), 0, frame_.FrameWidth(), frame_.ImageHeight(), bounds);
  }
}
