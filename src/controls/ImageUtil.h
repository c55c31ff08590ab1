#pragma once
// Image loading and the frame-drawing routines shared by the skinned controls.
// Any thread may load; drawing happens on whatever painter the caller owns.
#include <QImage>
#include <QRect>
#include <QString>
#include <memory>

class QPainter;

// Loads any format the image plug-ins read.  A 32-bit image with alpha is
// returned premultiplied (each colour byte × alpha ÷ 255, truncated), ready
// for alpha blending; other images come back as read.  Null when the file
// cannot be read.
std::unique_ptr<QImage> LoadPremultipliedImage(const QString& path);

// Pictures for high-density screens: the generator writes each picture also
// as "<name>@2x.<ext>", drawn at twice the size.  Where the one for a screen
// of `ratio` lies: that file when ratio > 1 and it exists, else `path`;
// *fileRatio (optional) gets its ratio, 2 or 1.
QString PicturePathForRatio(const QString& path, qreal ratio, int* fileRatio = nullptr);
// The device-pixel ratio windows paint at (screen scaling, QT_SCALE_FACTOR):
// the GUI application's, 1 without one.  UI thread.
qreal WindowPixelRatio();
// The picture of `path` for this screen, premultiplied like
// LoadPremultipliedImage, with its device-pixel ratio set, so that drawing
// it whole into a rectangle or at a point shows it at its design size;
// deviceIndependentSize() is that size.  Null when it cannot be read.  UI thread.
QImage LoadPictureForScreen(const QString& path);

// Draws the frame of `image` that starts at source x `x0` (w × h) into
// `dest`, keeping corners of `corner` pixels unscaled and stretching the
// edges and the centre.  Pieces that come out empty are skipped.
void DrawNinePart(QPainter& painter, const QImage& image, int x0, int w, int h, const QRect& dest,
                  int corner = 4);

// Frame n of an image holding `frames` equally wide state pictures side by side.
struct ImageFrames {
  int frameWidth = 0;
  int imageHeight = 0;
};
ImageFrames FrameGeometry(const QImage& image, int frames);
