// ravik-artwork: draws every picture Ravik loads into the folder given on
// the command line, each once at its size and once drawn again at twice the
// size as "<name>@2x.<ext>" for screens with a device-pixel ratio of 2 (the
// animations only at their size).  Its output is committed under
// resources/artwork/images; run it again after changing a drawing:
//   build/bin/ravik-artwork resources/artwork/images
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "ArtworkGlyphs.h"
#include "ArtworkSets.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  std::vector<Artwork> images;
  for (int scale : {1, 2}) {
    art::SetCanvasScale(scale);
    std::vector<Artwork> set;
    AddPaneArtwork(set);
    AddLeftBarArtwork(set);
    AddLoginAndHudArtwork(set);
    for (Artwork& art : set) {
      if (scale != 1) {
        const int dot = art.name.lastIndexOf(QLatin1Char('.'));
        art.name.insert(dot, QStringLiteral("@%1x").arg(scale));
      }
      images.push_back(std::move(art));
    }
  }
  art::SetCanvasScale(1);
  int failures = 0;
  for (const Artwork& art : images) {
    const QString path = folder + "/" + art.name;
    const bool bmp = art.name.endsWith(QLatin1String(".bmp"));
    const QImage image = bmp ? art.image.convertToFormat(QImage::Format_RGB888)
                             : art.image.convertToFormat(QImage::Format_ARGB32);
    if (!image.save(path)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      ++failures;
    }
  }
  const auto animations = WriteAnimations(folder);
  if (animations.size() != 2) {
    std::fprintf(stderr, "cannot write the animations\n");
    ++failures;
  }
  std::printf("%zu pictures and %zu animations in %s\n", images.size(), animations.size(),
              qPrintable(folder));
  return failures == 0 ? 0 : 1;
}
