#pragma once
// What a pane draws about sound over its picture: the level meter (the
// microphone's level while it talks to the camera, the camera's while it is
// listened to) and the notice that the microphone is missing or busy.
// Drawn with the pane's own painter; no widgets.
//
// Threads: user-interface thread (inside paintEvent).
#include <QRect>
#include <QString>

class QPainter;

// The meter's rectangle in the picture's bottom leading corner (bottom left,
// or bottom right when the pane reads right to left); it fills from there.
// PaintLevelMeter takes the direction from the painter (the pane's).
QRect LevelMeterRect(const QRect& picture, Qt::LayoutDirection direction);
// level 0..100; microphone picks the talking colour, else the listening one.
void PaintLevelMeter(QPainter& painter, const QRect& picture, int level, bool microphone);
// One line over the bottom of the picture, on a dark band.
void PaintPaneNotice(QPainter& painter, const QRect& picture, const QString& text);
