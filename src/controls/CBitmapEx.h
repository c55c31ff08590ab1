#pragma once
// An opaque picture loaded from a file and drawn stretched around a fixed
// border, as the window backgrounds are.  UI thread (or one owner thread).
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

// How LoadFromFile treats a path, decided by the extension text found
// anywhere after its first character (a folder called "x.bmp" counts).
enum class ImageKind { Bitmap = 0, Icon = 1, Jpeg = 2, Gif = 3, Other = 4 };
ImageKind ImageKindOfPath(const QString& path);

class CBitmapEx {
 public:
  // Replaces the held picture; kinds other than bitmap, icon, JPEG and GIF
  // (PNG among them) load nothing.  Transparent parts of icons and GIFs
  // come out black.  Returns whether a picture is now held.
  bool LoadFromFile(const QString& path);

  // Fills `rect` exactly.  cx / cy > 0 keep the columns before cx and from
  // cx on (rows likewise) unscaled and stretch the single column cx (row cy)
  // over the difference; 0 scales the whole source in that direction.  With
  // `keyed`, pixels of RGB(255, 0, 255) stay transparent.
  bool DrawStretched(QPainter& painter, int cx, int cy, bool keyed, const QRect& rect) const;

  // The stretched picture itself, for callers and tests that compose it; it
  // has the held picture's device-pixel ratio.
  QImage Stretched(int cx, int cy, const QSize& size) const;

  // The whole picture scaled into rect, pixels of `key` left transparent.
  void DrawKeyed(QPainter& painter, const QColor& key, const QRect& rect) const;

  // state 1: the left half, 2: the right half of a two-state picture.
  bool ExtractHalf(CBitmapEx& out, int state) const;

  // Design size (an "@2x" picture holds twice as many pixels each way).
  QSize Size() const { return image_.deviceIndependentSize().toSize(); }
  bool IsLoaded() const { return !image_.isNull(); }
  const QImage& Image() const { return image_; }

 private:
  QImage image_;  // RGB32, opaque
};

// Replaces every pixel of `key` with full transparency.
QImage KeyOut(const QImage& image, const QColor& key);
