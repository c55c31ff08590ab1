#pragma once
// Reading the screen of the virtual X server: a grab of the root window and
// the tests whether an area shows the simulator's colour bars or any picture.
#include <QImage>
#include <QRect>

// The whole root window as the X server shows it now.
QImage GrabRootWindow();

// True when a line across the middle of `area` (at 40 % of its height, over
// its middle 60 %) runs mostly over bar colours and shows several of them.
bool ShowsColourBars(const QImage& screen, const QRect& area);

// True when the middle line of `area` crosses many colours: a live picture
// (an empty pane is black; the RTSP test stream is colourful).
bool ShowsAPicture(const QImage& screen, const QRect& area);
