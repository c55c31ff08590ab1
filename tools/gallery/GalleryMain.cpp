// ravik-gallery: writes one review sheet per language showing every image
// and every control of the kit in each of its states.
//   ravik-gallery [output folder]   (default: the current folder)
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <string>

#include "GalleryControls.h"
#include "strings/StringTable.h"
#include "util/Versions.h"

namespace {

// Printed to stdout for --help, and appended to stderr after any argument error.
const char kUsage[] =
    "Usage: ravik-gallery [options] [FOLDER]\n"
    "Writes gallery-zh.png, gallery-en.png, gallery-he.png and gallery-pl.png, one review\n"
    "sheet per language with every image and every control of the kit, into FOLDER\n"
    "(created if missing; default: the current folder).\n"
    "Options:\n"
    "  --help      this text\n"
    "  --version   the version of ravik-gallery (the project's version)\n"
    "  --          ends the options: the next argument is the folder even if it starts with '-'\n";

}  // namespace

// Parses the arguments by hand, then starts Qt and writes one sheet per language in the order zh,
// en, he, pl. Exits with 0 when all sheets were saved, 1 when any save failed and 2 on a bad
// argument.
int main(int argc, char** argv) {
  // Decided before Qt starts: a mistyped option must not become a folder.
  const char* folderArgument = nullptr;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!optionsEnded && arg == "--help") return std::fputs(kUsage, stdout), 0;
    if (!optionsEnded && arg == "--version")
      return std::printf("%s\n", ProgramVersionLine("ravik-gallery").c_str()), 0;
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" is not an option, so it is taken as a folder name. After "--", every argument is
    // a folder candidate.
    const bool option = !optionsEnded && arg.size() > 1 && arg[0] == '-';
    // Only one folder is accepted; a second positional argument is rejected the same way as an
    // unknown option.
    if (option || folderArgument) {
      std::fprintf(stderr, "ravik-gallery: %s %s\n%s",
                   option ? "unknown option" : "unexpected argument", arg.c_str(), kUsage);
      return 2;
    }
    folderArgument = argv[i];
  }
  // Defaults to the offscreen platform so the sheets render without a display, but keeps a
  // platform the environment already names.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt sees only the program name, so it does not parse the user's arguments, which were already
  // checked above.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  const QString folder = folderArgument ? QString::fromLocal8Bit(folderArgument) : QDir::currentPath();
  // If the folder cannot be made, each save below fails and is counted.
  QDir().mkpath(folder);
  const std::pair<UiLanguage, const char*> languages[] = {{UiLanguage::Chinese, "zh"},
                                                          {UiLanguage::English, "en"},
                                                          {UiLanguage::Hebrew, "he"},
                                                          {UiLanguage::Polish, "pl"}};
  int failures = 0;
  for (const auto& [language, code] : languages) {
    SetUiLanguage(language);
    // Hebrew is laid out right to left. The direction is set again for every language, so it never
    // carries into the next sheet.
    QApplication::setLayoutDirection(language == UiLanguage::Hebrew ? Qt::RightToLeft
                                                                    : Qt::LeftToRight);
    GallerySheet sheet(1400);
    AddImages(sheet);
    AddWindowlessControls(sheet);
    AddWidgetControls(sheet);
    AddHuds(sheet);
    const QString path = QDir(folder).filePath(QStringLiteral("gallery-%1.png").arg(code));
    // A failed save is reported and counted, but the remaining languages are still written.
    if (sheet.Render().save(path)) {
      std::printf("%s\n", qPrintable(path));
    } else {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
