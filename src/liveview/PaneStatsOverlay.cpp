/*
 * Keeps and draws a pane's statistics. ReconnectCounter counts returns to connected. PictureShown
 * accumulates pictures drawn and their latency between samples. Sample turns the difference
 * between two library snapshots over the elapsed time into rates and clears those accumulators.
 * Lines and Paint render the figures in the picture's leading top corner.
 */
#include "liveview/PaneStatsOverlay.h"

#include <QFontMetrics>
#include <QPainter>

#include "controls/Mirroring.h"

#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {
const QColor kBackdrop(0, 0, 0, 150);
constexpr int kFontPixels = 12;
constexpr int kMargin = 4;
// Latency samples further off than this are clock trouble, not latency.
constexpr int64_t kMaxLatencyUs = 60'000'000;

QString Text(int id) { return QString::fromStdString(LoadText(id)); }

QString Figure(double value, int decimals) {
  // A negative figure means not measured and prints as a dash.
  return value < 0 ? QStringLiteral("–") : QString::number(value, 'f', decimals);
}

QString Labelled(int textId, const QString& value) { return Text(textId) + QStringLiteral(": ") + value; }
}  // namespace

void ReconnectCounter::Reset(bool up) {
  up_ = up;
  everUp_ = up;
  count_ = 0;
}

void ReconnectCounter::Update(bool up) {
  // Only a change to up counts. After a Reset that began down, the first up only sets everUp_, so
  // the first connection is not a reconnect.
  if (up_.exchange(up) == up || !up) return;
  if (everUp_.exchange(true)) ++count_;
}

void PaneStatsOverlay::PictureShown(int64_t latencyUs) {
  ++shown_;
  // The picture still counts toward the shown rate. Only its latency is dropped when negative or
  // beyond kMaxLatencyUs.
  if (latencyUs < 0 || latencyUs > kMaxLatencyUs) return;
  latencySumUs_ += latencyUs;
  ++latencyCount_;
}

void PaneStatsOverlay::Sample(int64_t nowUs, const void* source, const VelmorCameraStats& stats,
                              int width, int height, int reconnects) {
  figures_.width = width;
  figures_.height = height;
  figures_.reconnects = reconnects;
  const int64_t spanUs = nowUs - sampledUs_;
  // A new source, the first sample, a clock that did not advance, or any counter going backwards
  // leaves no baseline to subtract from, so this interval yields no rates.
  const bool restart = source != source_ || sampledUs_ == 0 || spanUs <= 0 ||
                       stats.videoFramesReceived < sampled_.videoFramesReceived ||
                       stats.picturesDecoded < sampled_.picturesDecoded ||
                       stats.videoBytesReceived < sampled_.videoBytesReceived ||
                       stats.decodeMicroseconds < sampled_.decodeMicroseconds;
  if (!restart) {
    const double seconds = spanUs / 1e6;
    figures_.receivedFps = (stats.videoFramesReceived - sampled_.videoFramesReceived) / seconds;
    figures_.shownFps = shown_ / seconds;
    // Example: 250,000 more bytes over 2 s gives 250000 * 8 / 1000 / 2 = 1000 kbit/s.
    figures_.kbps = int((stats.videoBytesReceived - sampled_.videoBytesReceived) * 8 / 1000 / seconds + 0.5);
    const int64_t decoded = stats.picturesDecoded - sampled_.picturesDecoded;
    // Average decode time per picture decoded in this interval. With none decoded it stays
    // unmeasured.
    figures_.decodeMs = decoded > 0 ? (stats.decodeMicroseconds - sampled_.decodeMicroseconds) / 1000.0 / decoded : -1;
    figures_.latencyMs = latencyCount_ > 0 ? int(latencySumUs_ / latencyCount_ / 1000) : -1;
  } else {
    const int keep = figures_.reconnects;
    // Keeps the reconnect count just stored; every rate reads unmeasured until the next sample.
    figures_ = PaneFigures{width, height, -1, -1, -1, -1, -1, keep};
  }
  source_ = source;
  sampledUs_ = nowUs;
  sampled_ = stats;
  shown_ = latencySumUs_ = latencyCount_ = 0;
}

void PaneStatsOverlay::Reset() {
  figures_ = PaneFigures{};
  source_ = nullptr;
  sampledUs_ = 0;
  sampled_ = VelmorCameraStats{};
  shown_ = latencySumUs_ = latencyCount_ = 0;
}

QStringList PaneStatsOverlay::Lines() const {
  const PaneFigures& f = figures_;
  // The size shows only when both dimensions are known.
  const QString size = f.width > 0 && f.height > 0
                           ? QStringLiteral("%1×%2").arg(f.width).arg(f.height)
                           : QStringLiteral("–");
  return {
      size + QStringLiteral("   ") + Figure(f.kbps, 0) + QStringLiteral(" kbit/s"),
      Labelled(TextId::kStatsReceived, Figure(f.receivedFps, 1) + QStringLiteral(" fps")),
      Labelled(TextId::kStatsShown, Figure(f.shownFps, 1) + QStringLiteral(" fps")),
      Labelled(TextId::kStatsDecoding, Figure(f.decodeMs, 1) + QStringLiteral(" ms")),
      Labelled(TextId::kStatsLatency, Figure(f.latencyMs, 0) + QStringLiteral(" ms")),
      Labelled(TextId::kStatsReconnects, QString::number(f.reconnects)),
  };
}

void PaneStatsOverlay::Paint(QPainter& painter, const QRect& picture) const {
  if (picture.isEmpty()) return;
  QFont font = painter.font();
  font.setPixelSize(kFontPixels);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  const QStringList lines = Lines();
  int width = 0;
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  const int lineHeight = metrics.height();
  // In the picture's leading top corner: top right when the pane reads right to left.
  const QRect box = VisualRectWithin(painter.layoutDirection(), picture,
                                     QRect(picture.left() + kMargin, picture.top() + kMargin, width + 2 * kMargin,
                                           int(lines.size()) * lineHeight + 2 * kMargin));
  painter.fillRect(box & picture, kBackdrop);
  painter.setPen(Qt::white);
  // Text is clipped to the picture, so a box wider than a small pane is cut off at the picture's
  // edge.
  painter.setClipRect(picture);
  for (int i = 0; i < lines.size(); ++i)
    painter.drawText(QRect(box.left() + kMargin, box.top() + kMargin + i * lineHeight, width, lineHeight),
                     Qt::AlignLeading | Qt::AlignVCenter, lines[i]);
  // Clipping is turned off again, so the pane's later painting is not confined to the picture.
  painter.setClipping(false);
}
