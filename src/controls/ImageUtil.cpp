/*
 * Loads pictures and converts 32-bit images with alpha to premultiplied form by hand. On
 * high-density screens it uses the "@2x" file when one exists and tags the image with its
 * device-pixel ratio. LoadPictureForScreen chains WindowPixelRatio, PicturePathForRatio and
 * LoadPremultipliedImage. DrawNinePart and FrameGeometry read that ratio back, so callers can give
 * sizes in design pixels whichever file was loaded.
 */
#include "controls/ImageUtil.h"

#include <QFileInfo>
#include <QGuiApplication>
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
        // Integer division truncates: red 200 at alpha 128 becomes 200 * 128 / 255 = 100.
        dst[x] = qRgba(qRed(src[x]) * a / 255, qGreen(src[x]) * a / 255, qBlue(src[x]) * a / 255, a);
      }
    }
    return out;
  }
  // Images without alpha, or not 32 bits deep, keep the format they were read in.
  return std::make_unique<QImage>(std::move(loaded));
}

QString PicturePathForRatio(const QString& path, qreal ratio, int* fileRatio) {
  if (fileRatio) *fileRatio = 1;
  if (ratio <= 1.0) return path;
  const int dot = path.lastIndexOf(QLatin1Char('.'));
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  // A name with no dot, or one whose dot comes right after the last slash ("dir/.png"), has no
  // extension to put "@2x" before.
  if (dot <= slash + 1) return path;
  QString doubled = path;
  doubled.insert(dot, QLatin1String("@2x"));
  if (!QFileInfo::exists(doubled)) return path;
  if (fileRatio) *fileRatio = 2;
  return doubled;
}

qreal WindowPixelRatio() {
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // Without a GUI application, as in a core-only process, pictures are loaded at ratio 1.
  return application ? application->devicePixelRatio() : 1.0;
}

QImage LoadPictureForScreen(const QString& path) {
  int ratio = 1;
  auto image = LoadPremultipliedImage(PicturePathForRatio(path, WindowPixelRatio(), &ratio));
  if (!image) return QImage();
  // With ratio 2 the image is drawn at half its pixel size, which is its design size.
  image->setDevicePixelRatio(ratio);
  return std::move(*image);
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
  // The source is given in design pixels; an "@2x" picture holds twice as
  // many, so its pieces are cut from its own pixels at that scale.
  const int ratio = qMax(1, qRound(image.devicePixelRatio()));
  QImage pixels = image;
  // Source rectangles are scaled by the lambda, so the copy's ratio is reset to read them as raw
  // pixels.
  pixels.setDevicePixelRatio(1);
  const auto piece = [&](const QRect& d, const QRect& s) {
    Piece(painter, pixels, d, QRect(s.topLeft() * ratio, s.size() * ratio));
  };
  const int L = dest.left(), T = dest.top();
  const int R = dest.left() + dest.width(), B = dest.top() + dest.height();
  // For example, with dest 100 × 30 and c 4, the middle is 92 × 22; a dest narrower than 2c gives
  // a negative midW, and Piece skips those pieces.
  const int midW = R - L - 2 * c, midH = B - T - 2 * c;
  const int srcMidW = w - 2 * c, srcMidH = h - 2 * c;
  piece(QRect(L, T, c, c), QRect(x0, 0, c, c));
  piece(QRect(L, T + c, c, midH), QRect(x0, c, c, srcMidH));
  piece(QRect(L, B - c, c, c), QRect(x0, h - c, c, c));
  piece(QRect(L + c, T, midW, c), QRect(x0 + c, 0, srcMidW, c));
  piece(QRect(R - c, T, c, c), QRect(x0 + w - c, 0, c, c));
  piece(QRect(R - c, T + c, c, midH), QRect(x0 + w - c, c, c, srcMidH));
  piece(QRect(R - c, B - c, c, c), QRect(x0 + w - c, h - c, c, c));
  piece(QRect(L + c, B - c, midW, c), QRect(x0 + c, h - c, srcMidW, c));
  piece(QRect(L + c, T + c, midW, midH), QRect(x0 + c, c, srcMidW, srcMidH));
}

ImageFrames FrameGeometry(const QImage& image, int frames) {
  if (image.isNull() || frames <= 0) return {};
  const int ratio = qMax(1, qRound(image.devicePixelRatio()));
  // For example, a 240-pixel-wide "@2x" strip of 4 frames gives 240 / 2 / 4 = 30 design pixels per
  // frame; integer division drops any remainder.
  return {image.width() / ratio / frames, image.height() / ratio};
}
