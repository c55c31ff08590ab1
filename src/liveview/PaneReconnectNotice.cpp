/*
 * Tells when a pane's camera has been silent long enough for a notice, and draws it. QuietUs turns
 * the sink's last arrival time into a quiet span or -1, ReconnectNoticeText formats that span, and
 * PaintReconnectNotice dims the picture and centres the text on it.
 */
#include "liveview/PaneReconnectNotice.h"

#include <QFontMetrics>
#include <QPainter>

#include "liveview/PaneRules.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {
const QColor kDim(0, 0, 0, 140);
const QColor kTextBackdrop(0, 0, 0, 120);
constexpr int kFontPixels = 16;
}  // namespace

int64_t QuietUs(int64_t lastArrivalUs, int64_t nowUs) {
  // Zero or below means no picture ever arrived, so that camera gets no notice.
  if (lastArrivalUs <= 0) return -1;
  const int64_t quiet = nowUs - lastArrivalUs;
  // Exactly kReconnectNoticeAfterUs still gives -1; only a longer silence shows the notice.
  return quiet > kReconnectNoticeAfterUs ? quiet : -1;
}

QString ReconnectNoticeText(int64_t quietUs) {
  return QString::fromStdString(LoadText(TextId::kReconnecting)) + QChar(' ') +
         QString::fromStdString(RecordingTimeText(int(std::max<int64_t>(quietUs, 0) / 1'000'000)));
}

void PaintReconnectNotice(QPainter& painter, const QRect& picture, int64_t quietUs) {
  if (picture.isEmpty()) return;
  painter.fillRect(picture, kDim);
  QFont font = painter.font();
  font.setPixelSize(kFontPixels);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  const QString text = ReconnectNoticeText(quietUs);
  const QString shown = metrics.elidedText(text, Qt::ElideRight, picture.width() - 8);
  QRect box = metrics.boundingRect(shown).adjusted(-6, -3, 6, 3);
  box.moveCenter(picture.center());
  painter.fillRect(box & picture, kTextBackdrop);
  painter.setPen(Qt::white);
  painter.drawText(box, Qt::AlignCenter, shown);
}
