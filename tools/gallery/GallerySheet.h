#pragma once
// A review sheet: labelled tiles flowed left to right in titled sections.
#include <QImage>
#include <QString>
#include <vector>

class GallerySheet {
 public:
  explicit GallerySheet(int width) : width_(width) {}
  void Section(const QString& title);
  // A tile showing `image` (scaled up by `zoom`) over `ground`, captioned.
  void Tile(const QImage& image, const QString& caption, const QColor& ground, int zoom = 1);
  QImage Render() const;

 private:
  struct Item {
    bool section;
    QString text;
    QImage image;
    QColor ground;
    int zoom;
  };
  int width_;
  std::vector<Item> items_;
};
