/*
 * Grabs the primary screen's root window and tests a rectangle of it by sampling one horizontal
 * line across the middle three fifths of its width. The colour-bar check compares each sample with
 * eight bar colours, converted from studio-range YUV by the BT.601 formulas, within a per-channel
 * tolerance, and counts the distinct colours it meets. The picture check counts distinct colours
 * after coarsening each pixel. Both checks return false as soon as a sample falls outside the
 * grabbed image.
 */
#include "ScreenCheck.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The simulator's bars in RGB (BT.601, studio range).
QColor BarColour(int y, int u, int v) {
  // Studio range puts black at luma 16 and white at 235. For example, y=235 gives c≈254.9, so with
  // u=v=128 the bar is white (255, 255, 255).
  const double c = 1.164 * (y - 16);
  auto clamp = [](double x) { return std::max(0, std::min(255, static_cast<int>(x + 0.5))); };
  return QColor(clamp(c + 1.596 * (v - 128)), clamp(c - 0.392 * (u - 128) - 0.813 * (v - 128)),
                clamp(c + 2.017 * (u - 128)));
}

// Two colours count as the same when every channel differs by less than 40.
bool Near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
         std::abs(a.blue() - b.blue()) < 40;
}

}  // namespace

QImage GrabRootWindow() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen the result is a null QImage, and both checks below then return false
  // at their first sample.
  return screen ? screen->grabWindow(0).toImage() : QImage();
}

bool ShowsColourBars(const QImage& screen, const QRect& area) {
  static const QColor bars[] = {BarColour(235, 128, 128), BarColour(210, 16, 146), BarColour(170, 166, 16),
                                BarColour(145, 54, 34),   BarColour(106, 202, 222), BarColour(81, 90, 240),
                                BarColour(41, 240, 110),  BarColour(16, 128, 128)};
  const int y = area.top() + area.height() * 2 / 5;
  int onBars = 0, samples = 0;
  std::vector<QColor> distinct;
  // Samples every 5th pixel. For an area 500 wide, x runs from left+100 while x < left+399, which
  // gives 60 samples.
  for (int x = area.left() + area.width() / 5; x < area.right() - area.width() / 5; x += 5, ++samples) {
    if (!screen.rect().contains(x, y)) return false;
    const QColor pixel = screen.pixelColor(x, y);
    bool onBar = false;
    // A sample counts as on a bar when it is near any of the eight colours.
    for (const QColor& bar : bars) onBar = onBar || Near(bar, pixel);
    if (onBar) ++onBars;
    bool seen = false;
    // Distinct colours are grouped by nearness, so sensor noise on one bar does not add new
    // colours.
    for (const QColor& d : distinct) seen = seen || Near(d, pixel);
    if (!seen) distinct.push_back(pixel);
  }
  // Needs at least 70 % of the samples on bars, so 60 samples need 42, and at least three
  // different colours, so one flat bar fails.
  return samples > 0 && onBars * 10 >= samples * 7 && distinct.size() >= 3;
}

bool ShowsAPicture(const QImage& screen, const QRect& area) {
  const int y = area.top() + area.height() / 2;
  std::vector<QRgb> distinct;
  for (int x = area.left() + area.width() / 5; x < area.right() - area.width() / 5; x += 4) {
    if (!screen.rect().contains(x, y)) return false;
    const QRgb pixel = screen.pixel(x, y) & 0xE0E0E0;  // coarse, so noise is one colour
    if (std::find(distinct.begin(), distinct.end(), pixel) == distinct.end()) distinct.push_back(pixel);
  }
  // Keeping the top three bits of each channel leaves 8 levels per channel. Six such classes are
  // needed.
  return distinct.size() >= 6;
}
