#include "liveview/PaneZoom.h"

#include <QString>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kWhole = VELMOR_PART_UNITS;
// Closer than this to 1 the zoom is off: repeated notches in and out must
// land on the whole picture again, not a hair beside it.
constexpr double kOffBelow = 1.001;
}  // namespace

QPointF PaneZoom::PicturePointAt(QPointF at, QSizeF area) const {
  if (area.isEmpty()) return origin_;
  return origin_ + QPointF(at.x() / area.width(), at.y() / area.height()) / factor_;
}

bool PaneZoom::WheelAt(QPointF at, QSizeF area, double notches) {
  if (area.isEmpty() || notches == 0) return false;
  double factor = std::clamp(factor_ * std::pow(kNotchFactor, notches), 1.0, kMaxFactor);
  if (factor < kOffBelow) factor = 1.0;
  if (factor == factor_) return false;
  const QPointF fixed = PicturePointAt(at, area);
  factor_ = factor;
  // The same picture point under the same area point at the new factor.
  origin_ = fixed - QPointF(at.x() / area.width(), at.y() / area.height()) / factor_;
  Clamp();
  return true;
}

bool PaneZoom::PanBy(QPointF delta, QSizeF area) {
  if (!Active() || area.isEmpty()) return false;
  const QPointF before = origin_;
  origin_ -= QPointF(delta.x() / area.width(), delta.y() / area.height()) / factor_;
  Clamp();
  return origin_ != before;
}

void PaneZoom::Reset() {
  factor_ = 1.0;
  origin_ = QPointF(0, 0);
}

void PaneZoom::Clamp() {
  const double span = 1.0 / factor_;
  origin_.setX(std::clamp(origin_.x(), 0.0, 1.0 - span));
  origin_.setY(std::clamp(origin_.y(), 0.0, 1.0 - span));
}

VelmorRect PaneZoom::Part() const {
  if (!Active()) return VelmorRect{0, 0, kWhole, kWhole};
  const double span = 1.0 / factor_;
  const auto unit = [](double fraction) { return std::clamp(int(std::lround(fraction * kWhole)), 0, kWhole); };
  return VelmorRect{unit(origin_.x()), unit(origin_.y()), unit(origin_.x() + span), unit(origin_.y() + span)};
}

QString PaneZoom::FactorText(double factor) {
  return QString::number(factor, 'f', 1) + QChar(0x00D7);
}
