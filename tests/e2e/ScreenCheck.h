#pragma once
// Reading the screen of the virtual X server: a grab of the root window and
// the test whether an area shows the simulator's colour bars.
#include <QImage>
#include <QRect>

// The whole root window as the X server shows it now.
QImage GrabRootWindow();

// True when a line across the middle of `area` (at 40 % of its height, over
// its middle 60 %) runs mostly over bar colours and shows several of them.
bool ShowsColourBars(const QImage& screen, const QRect& area);
