// Renders the application icon's SVG into the PNG sizes of the hicolor theme
// at build time, so only the drawing is kept in the repository.
//
// Usage: ravik-render-icon <icon.svg> <out-folder> <size>...
// writes <out-folder>/<size>x<size>/apps/<svg base name>.png for each size.
// Threads: one, the program's own.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <icon.svg> <out-folder> <size>...\n", argv[0]);
    return 2;
  }
  const QString svgPath = QString::fromLocal8Bit(argv[1]);
  QSvgRenderer renderer(svgPath);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "%s: not a usable SVG drawing\n", argv[1]);
    return 1;
  }
  const QString name = QFileInfo(svgPath).completeBaseName() + QStringLiteral(".png");
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0 || size > 1024) {
      std::fprintf(stderr, "%s: not an icon size\n", argv[i]);
      return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      renderer.render(&painter);
    }
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
    const QString path = folder + QLatin1Char('/') + name;
    if (!QDir().mkpath(folder) || !image.save(path, "PNG")) {
      std::fprintf(stderr, "%s: cannot be written\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
