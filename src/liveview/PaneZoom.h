#pragma once
// A pane's digital zoom: how far the picture is enlarged and which part of it
// shows.  The part is kept in fractions of the picture, so it survives the
// pane being resized (grid to full screen and back) and a change of stream
// size (SD to HD); the renderer hands it to the library, which scales that
// part once from the decoded picture.
//
// Threads: user-interface thread only (the pane's mouse handlers and its
// reset); the renderer gets a copy of Part().
#include <QPointF>
#include <QSizeF>

#include "videolib/VelmorVideoSDK.h"

class PaneZoom {
 public:
  static constexpr double kMaxFactor = 8.0;
  // One wheel notch (120 eighths of a degree) enlarges by this much.
  static constexpr double kNotchFactor = 1.25;

  double Factor() const { return factor_; }
  bool Active() const { return factor_ > 1.0; }

  // Zooms by `notches` (positive: in) keeping the picture point under `at`
  // (a point of the picture area of size `area`) where it is.  True when
  // the zoom changed.
  bool WheelAt(QPointF at, QSizeF area, double notches);
  // Moves the picture with the pointer by `delta` area pixels.  True when the
  // part changed (it stops at the picture's edges).
  bool PanBy(QPointF delta, QSizeF area);
  void Reset();

  // The part shown, in 1/VELMOR_PART_UNITS of the picture (the library's unit).
  VelmorRect Part() const;
  // The picture point (0..1 each way) shown at `at` of the area.
  QPointF PicturePointAt(QPointF at, QSizeF area) const;
  // "2.5×": what the pane shows while zoomed.
  static QString FactorText(double factor);

 private:
  void Clamp();

  double factor_ = 1.0;
  QPointF origin_{0, 0};  // the part's top left, in fractions of the picture
};
