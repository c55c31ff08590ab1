/*
 * Draws a pane's sound overlays with the pane's own painter. LevelMeterRect places the meter in
 * the picture's bottom leading corner. PaintLevelMeter fills the meter from its leading end.
 * PaintPaneNotice lays a dark text band just above the space the meter takes.
 */
#include "liveview/PaneSoundOverlay.h"

#include <QPainter>
#include <algorithm>

#include "controls/Mirroring.h"

namespace {
constexpr int kMeterWidth = 64;
constexpr int kMeterHeight = 8;
constexpr int kMargin = 6;
const QColor kMeterBack(0, 0, 0, 160);
const QColor kMicrophoneColour(0, 133, 204);  // the skin colour: we are talking
const QColor kCameraColour(60, 200, 90);      // the camera is heard
const QColor kNoticeBand(0, 0, 0, 170);
}  // namespace

QRect LevelMeterRect(const QRect& picture, Qt::LayoutDirection direction) {
  // Built for left to right, then placed through VisualRectWithin with the direction. The +1 is
  // needed because QRect::bottom() is the last row inside, so the meter ends kMargin rows above
  // it.
  return VisualRectWithin(direction, picture,
                          QRect(picture.left() + kMargin, picture.bottom() - kMargin - kMeterHeight + 1,
                                kMeterWidth, kMeterHeight));
}

void PaintLevelMeter(QPainter& painter, const QRect& picture, int level, bool microphone) {
  const QRect box = LevelMeterRect(picture, painter.layoutDirection());
  if (!picture.contains(box)) return;  // too small a pane for a meter
  painter.fillRect(box, kMeterBack);
  // One pixel of border stays unfilled on each side, and the level is clamped: a 64-wide box at
  // level 50 fills 62 * 50 / 100 = 31 pixels, and at 150 it fills all 62.
  const int filled = (box.width() - 2) * std::clamp(level, 0, 100) / 100;
  // The level grows from the meter's leading end, as a progress bar does.
  if (filled > 0)
    painter.fillRect(VisualRectWithin(painter.layoutDirection(), box,
                                      QRect(box.left() + 1, box.top() + 1, filled, box.height() - 2)),
                     microphone ? kMicrophoneColour : kCameraColour);
}

void PaintPaneNotice(QPainter& painter, const QRect& picture, const QString& text) {
  const QFontMetrics metrics = painter.fontMetrics();
  const int height = metrics.height() + 6;
  const QRect band(picture.left(), picture.bottom() - height - kMeterHeight - 2 * kMargin + 1, picture.width(),
                   height);
  // A picture too short for the band plus the meter's space below it gets no notice rather than
  // one drawn outside it.
  if (band.top() < picture.top()) return;
  painter.fillRect(band, kNoticeBand);
  painter.setPen(Qt::white);
  painter.drawText(band.adjusted(4, 0, -4, 0), Qt::AlignCenter,
                   metrics.elidedText(text, Qt::ElideRight, band.width() - 8));
}
