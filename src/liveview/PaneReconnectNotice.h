#pragma once
// What a pane shows when its camera stops sending: after kQuietUs without a
// picture from a camera that had sent some, the last picture stays, dimmed,
// with "Reconnecting…" and the time since the last picture over it, until
// pictures come again.  A pane whose camera never sent a picture keeps its
// "Connecting" title instead: there is nothing to dim.
//
// Threads: free functions of the pane's paint (user-interface thread) and
// drawing thread; the arrival time they read is the sink's atomic.
#include <QRect>
#include <QString>
#include <cstdint>

class QPainter;

// Longer than a frame interval of the slowest camera and than the short
// stalls of a busy Wi-Fi link, short enough that a frozen picture is
// explained before the user wonders.
inline constexpr int64_t kReconnectNoticeAfterUs = 2'000'000;

// Microseconds since the last picture arrived when that is longer than
// kReconnectNoticeAfterUs; -1 otherwise, and when none arrived (arrivalUs 0).
int64_t QuietUs(int64_t lastArrivalUs, int64_t nowUs);

// "Reconnecting… 00:00:07".
QString ReconnectNoticeText(int64_t quietUs);

// Dims the picture area and writes the notice across its middle.
void PaintReconnectNotice(QPainter& painter, const QRect& picture, int64_t quietUs);
