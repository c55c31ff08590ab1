#pragma once
// Shared by the control-kit tests: one QApplication on the offscreen
// platform, a host that records what controls tell it, and image fixtures.
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <tuple>
#include <vector>

#include "controls/ControlBase.h"

inline QApplication& EnsureApp() {
  static int argc = 1;
  static char name[] = "controls-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);  // lives for the whole run
  return *app;
}

// Declared first in a fixture whose members are widgets.
struct QtAppFirst {
  QtAppFirst() { EnsureApp(); }
};

// Records notifications and repaint requests in order.
class RecordingHost : public IControlHost {
 public:
  QWidget* HostWindow() override { return &widget; }
  void OnControlNotify(int id, int first, int second) override {
    notes.emplace_back(id, first, second);
  }
  void RepaintControl(const QRect& bounds) override { repaints.push_back(bounds); }
  int Clicks() const {
    int n = 0;
    for (const auto& note : notes) n += std::get<2>(note) == 2;
    return n;
  }

  QtAppFirst appFirst;  // the widget below needs the application
  QWidget widget;
  std::vector<std::tuple<int, int, int>> notes;
  std::vector<QRect> repaints;
};

// Colour of frame n in the fixtures: easy to tell apart after drawing.
inline QColor FrameColor(int n) {
  static const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
  return colors[n % 6];
}

// An image of `frames` solid frames side by side, saved as PNG in `dir`.
inline QString WriteFramesPng(const QTemporaryDir& dir, const QString& name, int frames, int w,
                              int h) {
  QImage image(frames * w, h, QImage::Format_ARGB32);
  for (int n = 0; n < frames; ++n)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.setPixelColor(n * w + x, y, FrameColor(n));
  const QString path = dir.filePath(name);
  image.save(path);
  return path;
}

// The colour at (x, y) of a canvas painted by `paint`.
template <class Paint>
QImage PaintCanvas(int w, int h, Paint paint, QColor background = Qt::white) {
  QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(background);
  QPainter painter(&canvas);
  paint(painter);
  painter.end();
  return canvas;
}
