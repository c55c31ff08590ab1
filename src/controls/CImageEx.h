#pragma once
// The picture class of the skinned buttons: a QImage loaded premultiplied,
// so that drawing blends it with its per-pixel alpha.
#include <QImage>

#include "controls/ImageUtil.h"

class CImageEx : public QImage {
 public:
  using QImage::QImage;
  // False, and an empty picture, when the file cannot be read.
  bool Load(const QString& path) {
    auto loaded = LoadPremultipliedImage(path);
    QImage::operator=(loaded ? std::move(*loaded) : QImage());
    return !isNull();
  }
};

// The picture of `path` for this screen (LoadPictureForScreen: the "@2x"
// one on a high-density screen), or an empty one when there is no path or
// it cannot be read.  UI thread.
inline QImage LoadImageOrEmpty(const QString& path) {
  return path.isEmpty() ? QImage() : LoadPictureForScreen(path);
}
