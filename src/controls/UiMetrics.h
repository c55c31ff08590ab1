#pragma once
// Process-wide look values of the control kit: fonts, the skin
// colour and the folder images are loaded from.  UI thread only, except the
// skin colour, which is one atomic value.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

// The skin colour as stored in the configuration: red × 65536 + green × 256 + blue.
constexpr int kDefaultSkinColor = 34252;  // RGB 0, 133, 204

// Set by the application after it has read the configuration record, before
// any window is made (windows read it as they draw or build their styles).
// A value outside 0..0xFFFFFF sets the default.
void SetSkinColor(int rgb);
int GetSkinColor();
QColor SkinQColor();
QColor ColorFromRgbValue(int rgb);

// Text of the windowless controls and the caption colour of dark title bars.
inline QColor ControlTextColor() { return QColor(0, 28, 48); }
inline QColor TitleBarColor() { return QColor(4, 20, 32); }
// The hint of an empty windowless field.
inline QColor PlaceholderTextColor() { return QColor(120, 132, 140); }

// The one sans-serif face every window and pane writes in: DejaVu Sans, with
// WenQuanYi Micro Hei behind it for CJK (DejaVu covers Latin and Hebrew).
// The size is a cell height in pixels (positive) or an em height in pixels
// (negative); the weight is on the 100..900 scale (0 = normal).
QFont MakeUiFont(int height, int weight = 0);

// Images are files in the resource folder: the executable's folder +
// "Resources/" unless the application (or a test) sets another one.
void SetResourceFolder(const QString& folder);
QString ResourceFolder();
QString ResourcePath(const QString& fileName);

// GDI rectangles are (left, top, right, bottom) with right and bottom outside.
inline QRect RectLTRB(int left, int top, int right, int bottom) {
  return QRect(left, top, right - left, bottom - top);
}
