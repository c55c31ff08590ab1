#pragma once
// The windowless band with a vertical transparency ramp and the framed photo.
#include <QColor>

#include "controls/ControlBase.h"

class CArea : public CControlBase {
 public:
  CArea(IControlHost* host, int id, const QRect& bounds, const QString& text, bool visible,
        bool disabled);
  // Percent: 0 opaque, 100 invisible.
  void SetTransparency(int topPercent, int bottomPercent);
  void SetFillColor(const QColor& color) { fillColor_ = color; }
  void Draw(QPainter& painter) override;
  // Constant alpha of row i of `height` rows, interpolated from top to bottom.
  static int RowAlpha(int topPercent, int bottomPercent, int row, int height);

 private:
  int topTransparency_ = 0;
  int bottomTransparency_ = 0;
  QColor fillColor_{0x80, 0x80, 0x80};
};

// A picture shrunk 1 pixel inside its bounds with a frame image around it.
class CPhotoFrame : public CControlBase {
 public:
  CPhotoFrame(IControlHost* host, int id, const QRect& bounds, const QString& text, bool visible,
              bool disabled);
  bool LoadImageFile(const QString& path) { return picture_.Load(path); }
  bool LoadFrameImage(const QString& path) { return frame_.Load(path); }
  void Draw(QPainter& painter) override;

 private:
  FramedImage picture_{1};
  FramedImage frame_{1};
};
