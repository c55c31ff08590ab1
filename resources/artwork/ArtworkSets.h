#pragma once
// The image sets of the generator, by the window that uses them.
#include <QImage>
#include <QString>
#include <vector>

struct Artwork {
  QString name;  // file name; .bmp files are written opaque, 24-bit
  QImage image;
};

void AddPaneArtwork(std::vector<Artwork>& out);
void AddLeftBarArtwork(std::vector<Artwork>& out);
void AddLoginAndHudArtwork(std::vector<Artwork>& out);
// The two animations; returns the file names written, empty on failure.
std::vector<QString> WriteAnimations(const QString& folder);
