#pragma once
// Right-to-left placement.  Windows give every rectangle in left-to-right
// coordinates; when a parent lays out right to left, a rectangle is mirrored
// across the parent's width (x' = parentWidth - x - width) at the moment it
// becomes geometry or is painted.  Windows therefore keep one set of
// coordinates, and the windows that paint their own parts (title bars, tabs,
// check boxes, the grid's cells, the side button) use the same functions.
//
// Pictures that show a direction (arrows) are drawn mirrored; pictures of
// things (camera, battery, Wi-Fi) and video never are.
//
// Threads: the rectangle and image functions are pure and may run on any
// thread; PlaceWidget and MoveWidget touch widgets, user-interface thread only.
#include <QImage>
#include <QRect>

class QWidget;

// The rule itself: the mirror image of r across a parent parentWidth wide.
QRect MirroredRect(const QRect& r, int parentWidth);
// r as shown: mirrored when the direction is right to left, unchanged otherwise.
QRect VisualRect(Qt::LayoutDirection direction, int parentWidth, const QRect& r);
// r given in parent's left-to-right coordinates, as shown in parent.
QRect VisualRect(const QWidget* parent, const QRect& r);
// r, laid out left to right inside area (both in the same coordinates), as
// shown: mirrored across area when right to left.  For what is drawn over a
// picture that itself is never mirrored (a pane's overlays).
QRect VisualRectWithin(Qt::LayoutDirection direction, const QRect& area, const QRect& r);

// Puts a child widget at layoutRect (left-to-right coordinates of its
// parent).  The widget keeps that rectangle: whenever the parent changes
// its width or direction, the widget is placed again by the rule, so that
// a window sized after building its controls still comes out mirrored.
void PlaceWidget(QWidget* widget, const QRect& layoutRect);
// Same, keeping the widget's size.
void MoveWidget(QWidget* widget, const QPoint& layoutTopLeft);
// The rectangle last given to PlaceWidget/MoveWidget (else the geometry
// read back through the rule).
QRect LayoutGeometry(const QWidget* widget);

// Marks a widget that stands for the video's directions (the move pad):
// it is placed the same in every direction, like the video itself.
void KeepVideoOrientation(QWidget* widget);

// A direction picture as shown in that direction (flipped left to right
// when right to left).
QImage DirectionPicture(const QImage& picture, Qt::LayoutDirection direction);
