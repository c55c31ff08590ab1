#pragma once
// How a pane's picture gets from its video sink onto the screen.  The pane
// knows only this interface: CpuPaneRenderer scales into an image on the
// drawing thread and copies it in paintEvent; a GPU renderer can take its
// place without changing the pane.
//
// Threads: SetTargetSize and SetPart from any thread; Prepare on the pane's drawing
// thread; Draw on the user-interface thread; FrontPicture and Exchange from
// any thread.  An implementation guards whatever Prepare and Draw share, and
// neither waits for another thread.
#include <QImage>
#include <QPoint>
#include <QSize>
#include <cstdint>
#include <optional>

#include "videolib/VelmorVideoSDK.h"

class PaneVideoSink;
class QPainter;

class IPaneRenderer {
 public:
  virtual ~IPaneRenderer() = default;

  // The picture area's size; empty while the pane shows no picture area.
  virtual void SetTargetSize(QSize size) = 0;
  // The part of the picture to show (digital zoom), in the library's
  // VELMOR_PART_UNITS; the whole picture until set.
  virtual void SetPart(const VelmorRect& part) = 0;
  // Prepares the sink's newest picture at the target size (or the last one
  // again after a resize).  True when there is a new picture to draw.
  virtual bool Prepare(PaneVideoSink& sink) = 0;
  // Draws the prepared picture with its top left corner at `at`.  Returns the
  // capture time (0 when unknown) when this is the first time the picture
  // reaches the window; nothing when there is no picture or it was drawn before.
  virtual std::optional<int64_t> Draw(QPainter& painter, QPoint at) = 0;
  // The picture as drawn last (tests); null before the first one.
  virtual QImage FrontPicture() const = 0;
  // Swaps the prepared pictures with another renderer of the same kind (a
  // camera moving between panes takes its last picture along).
  virtual void Exchange(IPaneRenderer& other) = 0;
};
