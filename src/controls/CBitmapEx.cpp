#include "controls/CBitmapEx.h"

#include <QPainter>
#include <vector>

#include "controls/ImageUtil.h"

ImageKind ImageKindOfPath(const QString& path) {
  const QString upper = path.toUpper();
  if (upper.indexOf(QStringLiteral(".BMP"), 1) > 0) return ImageKind::Bitmap;
  if (upper.contains(QStringLiteral(".ICO"))) return ImageKind::Icon;
  if (upper.contains(QStringLiteral(".JPG")) || upper.contains(QStringLiteral(".JPEG")))
    return ImageKind::Jpeg;
  if (upper.contains(QStringLiteral(".GIF"))) return ImageKind::Gif;
  return ImageKind::Other;
}

bool CBitmapEx::LoadFromFile(const QString& path) {
  image_ = QImage();
  const ImageKind kind = ImageKindOfPath(path);
  if (kind == ImageKind::Other) return false;
  // The kind decides whether to load, not the decoder: the content is read
  // by whatever plug-in recognises it, as a picture file would be opened.
  // A high-density screen gets the "@2x" picture where there is one.
  int ratio = 1;
  QImage loaded(PicturePathForRatio(path, WindowPixelRatio(), &ratio));
  if (loaded.isNull()) return false;
  if (kind == ImageKind::Bitmap) {
    image_ = loaded.convertToFormat(QImage::Format_RGB32);
  } else {
    image_ = QImage(loaded.size(), QImage::Format_RGB32);
    image_.fill(Qt::black);
    QPainter p(&image_);
    p.drawImage(0, 0, loaded);
  }
  image_.setDevicePixelRatio(ratio);
  return !image_.isNull();
}

namespace {
struct Span {
  int src, srcLen, dst, dstLen;
};

// The spans of one direction: the unscaled head before `cut`, the single
// line `cut` stretched over the growth, and the unscaled tail.
std::vector<Span> Spans(int cut, int source, int target) {
  if (cut <= 0) return {{0, source, 0, target}};
  const int head = qMin(cut, source);
  const int tail = source - head;
  const int grow = target - source;
  std::vector<Span> spans;
  spans.push_back({0, head, 0, head});
  if (grow > 0) spans.push_back({qMin(cut, source - 1), 1, head, grow});
  // The tail keeps the far edge in place even when the target is smaller.
  if (tail > 0) spans.push_back({head, tail, target - tail, tail});
  return spans;
}
}  // namespace

QImage CBitmapEx::Stretched(int cx, int cy, const QSize& size) const {
  // Composed in the picture's own pixels (twice the design size for an
  // "@2x" picture), so that its detail is kept, and handed out at its ratio.
  const int ratio = image_.isNull() ? 1 : qMax(1, qRound(image_.devicePixelRatio()));
  QImage out(size * ratio, QImage::Format_RGB32);
  out.fill(Qt::black);
  if (image_.isNull() || size.isEmpty()) return out;
  QImage source = image_;
  source.setDevicePixelRatio(1);
  {
    QPainter p(&out);
    for (const Span& v : Spans(cy * ratio, source.height(), out.height())) {
      for (const Span& h : Spans(cx * ratio, source.width(), out.width())) {
        if (h.dstLen <= 0 || v.dstLen <= 0) continue;
        p.drawImage(QRect(h.dst, v.dst, h.dstLen, v.dstLen), source,
                    QRect(h.src, v.src, h.srcLen, v.srcLen));
      }
    }
  }
  out.setDevicePixelRatio(ratio);
  return out;
}

bool CBitmapEx::DrawStretched(QPainter& painter, int cx, int cy, bool keyed,
                              const QRect& rect) const {
  if (image_.isNull() || rect.isEmpty()) return false;
  const QImage result = Stretched(cx, cy, rect.size());
  painter.drawImage(rect.topLeft(), keyed ? KeyOut(result, QColor(255, 0, 255)) : result);
  return true;
}

void CBitmapEx::DrawKeyed(QPainter& painter, const QColor& key, const QRect& rect) const {
  if (image_.isNull() || rect.isEmpty()) return;
  const qreal ratio = image_.devicePixelRatio();
  QImage keyed = KeyOut(image_.scaled(rect.size() * ratio, Qt::IgnoreAspectRatio, Qt::FastTransformation), key);
  keyed.setDevicePixelRatio(ratio);
  painter.drawImage(rect.topLeft(), keyed);
}

bool CBitmapEx::ExtractHalf(CBitmapEx& out, int state) const {
  if (image_.isNull() || (state != 1 && state != 2)) return false;
  const int half = image_.width() / 2;
  out.image_ = image_.copy(state == 1 ? 0 : half, 0, half, image_.height());
  return !out.image_.isNull();
}

QImage KeyOut(const QImage& image, const QColor& key) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb keyRgb = key.rgb() & 0xFFFFFF;
  for (int y = 0; y < out.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] & 0xFFFFFF) == keyRgb) line[x] = 0;
  }
  return out;
}
