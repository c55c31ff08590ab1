/*
 * Collects sections and tiles in call order and renders them as one image. Tiles flow left to
 * right and wrap at the sheet width, and each section starts a new row under its title. Render
 * runs the same layout arithmetic twice: first only to learn the final height, then to paint onto
 * an image of that height.
 */
#include "GallerySheet.h"

#include <QFontMetrics>
#include <QPainter>

#include "controls/UiMetrics.h"

namespace {
constexpr int kMargin = 12;
constexpr int kCaption = 16;
constexpr int kSectionHeight = 30;

// Tile box: the zoomed image plus 4 pixels on each side, widened if the caption needs more, plus a
// 16-pixel caption strip. A 20×20 image at zoom 2 with a 60-pixel caption gives max(48, 64) × (40
// + 8 + 16) = 64×64.
QSize TileSize(const QImage& image, int zoom, int captionWidth) {
  return QSize(std::max(image.width() * zoom + 8, captionWidth + 4),
               image.height() * zoom + 8 + kCaption);
}
}  // namespace

void GallerySheet::Section(const QString& title) { items_.push_back({true, title, {}, {}, 1}); }

void GallerySheet::Tile(const QImage& image, const QString& caption, const QColor& ground, int zoom) {
  items_.push_back({false, caption, image, ground, zoom});
}

QImage GallerySheet::Render() const {
  const QFont captionFont = MakeUiFont(-10);
  const QFont sectionFont = MakeUiFont(-15, 700);
  const QFontMetrics metrics(captionFont);
  // Two passes: the first measures the height, the second paints.
  QImage sheet;
  for (int pass = 0; pass < 2; ++pass) {
    QPainter painter;
    if (pass == 1) painter.begin(&sheet);
    int x = kMargin, y = kMargin, rowHeight = 0;
    for (const Item& item : items_) {
      if (item.section) {
        // Moves past the previous row plus a margin only when that row held tiles.
        y += rowHeight + (rowHeight ? kMargin : 0);
        if (pass == 1) {
          painter.setFont(sectionFont);
          painter.setPen(QColor(4, 20, 32));
          painter.drawText(QRect(kMargin, y, width_, kSectionHeight), Qt::AlignVCenter, item.text);
        }
        y += kSectionHeight;
        x = kMargin;
        rowHeight = 0;
        continue;
      }
      // Captions wider than 240 pixels are capped here and elided in the middle when drawn.
      const int captionWidth = std::min(metrics.horizontalAdvance(item.text), 240);
      const QSize size = TileSize(item.image, item.zoom, captionWidth);
      // Wraps only when the row already holds a tile, so a tile wider than the sheet still gets a
      // row of its own.
      if (x + size.width() > width_ - kMargin && x > kMargin) {
        x = kMargin;
        y += rowHeight + 8;
        rowHeight = 0;
      }
      if (pass == 1) {
        const QRect ground(x, y, size.width(), size.height() - kCaption);
        painter.fillRect(ground, item.ground);
        const QSize shown = item.image.size() * item.zoom;
        painter.drawImage(QRect(QPoint(x + (size.width() - shown.width()) / 2, y + 4), shown),
                          item.image);
        painter.setFont(captionFont);
        painter.setPen(QColor(40, 40, 40));
        painter.drawText(QRect(x, ground.bottom() + 1, size.width(), kCaption), Qt::AlignCenter,
                         metrics.elidedText(item.text, Qt::ElideMiddle, size.width()));
      }
      x += size.width() + 8;
      rowHeight = std::max(rowHeight, size.height());
    }
    if (pass == 0) {
      // The height is the last row's bottom plus the margin. Pass 1 repeats the same steps, so
      // everything it paints falls inside.
      sheet = QImage(width_, y + rowHeight + kMargin, QImage::Format_RGB32);
      sheet.fill(QColor(250, 250, 250));
    }
  }
  return sheet;
}
