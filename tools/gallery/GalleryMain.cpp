// ravik-gallery: writes one review sheet per language showing every image
// and every control of the kit in each of its states.
//   ravik-gallery [output folder]   (default: the current folder)
#include <QApplication>
#include <QDir>
#include <cstdio>

#include "GalleryControls.h"
#include "strings/StringTable.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(folder);
  const std::pair<UiLanguage, const char*> languages[] = {{UiLanguage::Chinese, "zh"},
                                                          {UiLanguage::English, "en"},
                                                          {UiLanguage::Hebrew, "he"},
                                                          {UiLanguage::Polish, "pl"}};
  int failures = 0;
  for (const auto& [language, code] : languages) {
    SetUiLanguage(language);
    QApplication::setLayoutDirection(language == UiLanguage::Hebrew ? Qt::RightToLeft
                                                                    : Qt::LeftToRight);
    GallerySheet sheet(1400);
    AddImages(sheet);
    AddWindowlessControls(sheet);
    AddWidgetControls(sheet);
    AddHuds(sheet);
    const QString path = QDir(folder).filePath(QStringLiteral("gallery-%1.png").arg(code));
    if (sheet.Render().save(path)) {
      std::printf("%s\n", qPrintable(path));
    } else {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
