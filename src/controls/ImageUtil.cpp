#include "controls/ImageUtil.h"

#include <QPainter>

std::unique_ptr<QImage> LoadPremultipliedImage(const QString& path) {
  QImage loaded;
  if (!loaded.load(path)) return nullptr;
  if (loaded.hasAlphaChannel() && loaded.depth() == 32 && loaded.width() > 0) {
    // Done by hand rather than by Qt's conversion, which rounds: the look of
    // half-transparent edges must not depend on the toolkit's rounding.
    QImage straight = loaded.convertToFormat(QImage::Format_ARGB32);
    auto out = std::make_unique<QImage>(straight.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < straight.height(); ++y) {
      const QRgb* src = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
      QRgb* dst = reinterpret_cast<QRgb*>(out->scanLine(y));
      for (int x = 0; x < straight.width(); ++x) {
        const int a = qAlpha(src[x]);
        dst[x] = qRgba(qRed(src[x]) * a / 255, qGreen(src[x]) * a / 255, qBlue(src[x]) * a / 255, a);
      }
    }
    return out;
  }
  return std::make_unique<QImage>(std::move(loaded));
}

namespace {
void Piece(QPainter& painter, const QImage& image, const QRect& dest, const QRect& source) {
  if (dest.width() <= 0 || dest.height() <= 0 || source.width() <= 0 || source.height() <= 0)
    return;
  painter.drawImage(dest, image, source);
}
}  // namespace

void DrawNinePart(QPainter& painter, const QImage& image, int x0, int w, int h, const QRect& dest,
                  int c) {
  if (image.isNull()) return;
  const int L = dest.left(), T = dest.top();
  const int R = dest.left() + dest.width(), B = dest.top() + dest.height();
  const int midW = R - L - 2 * c, midH = B - T - 2 * c;
  const int srcMidW = w - 2 * c, srcMidH = h - 2 * c;
  Piece(painter, image, QRect(L, T, c, c), QRect(x0, 0, c, c));
  Piece(painter, image, QRect(L, T + c, c, midH), QRect(x0, c, c, srcMidH));
  Piece(painter, image, QRect(L, B - c, c, c), QRect(x0, h - c, c, c));
  Piece(painter, image, QRect(L + c, T, midW, c), QRect(x0 + c, 0, srcMidW, c));
  Piece(painter, image, QRect(R - c, T, c, c), QRect(x0 + w - c, 0, c, c));
  Piece(painter, image, QRect(R - c, T + c, c, midH), QRect(x0 + w - c, c, c, srcMidH));
  Piece(painter, image, QRect(R - c, B - c, c, c), QRect(x0 + w - c, h - c, c, c));
  Piece(painter, image, QRect(L + c, B - c, midW, c), QRect(x0 + c, h - c, srcMidW, c));
  Piece(painter, image, QRect(L + c, T + c, midW, midH), QRect(x0 + c, c, srcMidW, srcMidH));
}

ImageFrames FrameGeometry(const QImage& image, int frames) {
  if (image.isNull() || frames <= 0) return {};
  return {image.width() / frames, image.height()};
}
