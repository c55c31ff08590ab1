#pragma once
// The flat glyphs Ravik's icons are made of.  Each glyph is drawn in a
// 24 × 24 design box mapped onto the target rectangle, with strokes of
// about two design units so that it stays legible at 16 and 20 pixels.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

namespace art {

// The palette of the whole set.
inline const QColor kTitleBar(4, 20, 32);
inline const QColor kSkin(0, 133, 204);
inline const QColor kSkinLight(38, 170, 240);
inline const QColor kSkinDark(0, 98, 156);
inline const QColor kInk(236, 243, 248);      // glyphs on dark grounds
inline const QColor kInkDim(132, 152, 170);   // idle glyphs on dark grounds
inline const QColor kInkOff(62, 82, 100);     // unlit bars and arcs
inline const QColor kRecord(232, 64, 64);
inline const QColor kSuccess(46, 178, 96);
inline const QColor kWarning(240, 170, 0);
inline const QColor kPanel(10, 30, 46);       // left panel ground
inline const QColor kPanelLine(32, 53, 81);

// A w × h picture in design pixels.  At a canvas scale of 2 it holds twice
// as many pixels each way with a device-pixel ratio of 2, so the same drawing
// code paints it at double resolution (Qt's "@2x" pictures).
QImage Canvas(int w, int h, const QColor& fill = Qt::transparent);
void SetCanvasScale(int scale);
int CanvasScale();

// Starts an antialiased painter whose coordinates are the 24-unit design
// box mapped onto `box`.
void BeginGlyph(QPainter& p, const QRectF& box);
QPen GlyphPen(const QColor& color, double width = 2.0);

enum class Arrow { Up, Down, Left, Right };

void Cross(QPainter& p, const QRectF& box, const QColor& color, double width = 2.4);
void Minus(QPainter& p, const QRectF& box, const QColor& color);
void Check(QPainter& p, const QRectF& box, const QColor& color, double width = 2.6);
void Gear(QPainter& p, const QRectF& box, const QColor& color);
void Camera(QPainter& p, const QRectF& box, const QColor& color);
// A camera with a plus: a camera is added.
void AddCamera(QPainter& p, const QRectF& box, const QColor& color);
// Three linked boxes: a wired local network.
void Network(QPainter& p, const QRectF& box, const QColor& color);
void Speaker(QPainter& p, const QRectF& box, const QColor& color, bool sounding);
void Microphone(QPainter& p, const QRectF& box, const QColor& color, bool live);
void RecordDot(QPainter& p, const QRectF& box, const QColor& color, bool filled);
void Play(QPainter& p, const QRectF& box, const QColor& color);
void StopSquare(QPainter& p, const QRectF& box, const QColor& color);
void Folder(QPainter& p, const QRectF& box, const QColor& color, bool video);
void Grid(QPainter& p, const QRectF& box, const QColor& color, int columns, bool sixLayout = false);
void Person(QPainter& p, const QRectF& box, const QColor& color);
void Apps(QPainter& p, const QRectF& box, const QColor& color);
void DirectionPad(QPainter& p, const QRectF& box, const QColor& color);
void Chevron(QPainter& p, const QRectF& box, const QColor& color, Arrow direction,
             double width = 2.6);
void Triangle(QPainter& p, const QRectF& box, const QColor& color, Arrow direction);
void Refresh(QPainter& p, const QRectF& box, const QColor& color, double angleDegrees = 0);
void WifiArcs(QPainter& p, const QRectF& box, const QColor& on, const QColor& off, int level);
void Bars(QPainter& p, const QRectF& box, const QColor& on, const QColor& off, int level);
void Battery(QPainter& p, const QRectF& box, const QColor& frame, const QColor& fill, int level,
             bool plugged);
void Letters(QPainter& p, const QRectF& box, const QColor& color, const QString& text);

}  // namespace art
