#pragma once
// Checks every window test runs in each language: the texts fit their
// controls, and in Hebrew the window is the mirror image of its
// left-to-right self (the first control of each row sits at the right).
// Header only; the test links ravik_controls and ravik_strings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <map>
#include <vector>

#include "controls/ControlHost.h"
#include "controls/Mirroring.h"
#include "controls/TextFit.h"
#include "strings/StringTable.h"

namespace window_checks {

inline constexpr UiLanguage kLanguages[] = {UiLanguage::Chinese, UiLanguage::English, UiLanguage::Hebrew,
                                            UiLanguage::Polish};

// The language and its direction, as the application sets them, for one scope.
class ScopedLanguage {
 public:
  explicit ScopedLanguage(UiLanguage language) : before_(GetUiLanguage()) {
    SetUiLanguage(language);
    QApplication::setLayoutDirection(language == UiLanguage::Hebrew ? Qt::RightToLeft : Qt::LeftToRight);
  }
  ~ScopedLanguage() {
    SetUiLanguage(before_);
    QApplication::setLayoutDirection(Qt::LeftToRight);
  }
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;

 private:
  UiLanguage before_;
};

// Widths depend on the fonts: the ones the project installs must be the
// ones measured, or a pass here means nothing on another machine.
inline void ExpectProjectFonts() {
  const QStringList families = QFontDatabase::families();
  EXPECT_TRUE(families.contains(QStringLiteral("DejaVu Sans"))) << "fonts-dejavu-core is missing";
  EXPECT_TRUE(families.contains(QStringLiteral("WenQuanYi Micro Hei"))) << "fonts-wqy-microhei is missing";
}

inline void ExpectTextsFit(QWidget* window, const char* windowName) {
  const auto misfits = FindTextMisfits(window);
  EXPECT_TRUE(misfits.empty()) << windowName << " in " << UiLanguageCode(GetUiLanguage()) << ":\n"
                               << DescribeMisfits(misfits).toStdString();
}

// Writes build/screenshots/he/<name>.png.
inline void SaveHebrewShot(QWidget* window, const QString& name) {
  const QString folder = QStringLiteral(RAVIK_BUILD_DIR "/screenshots/he");
  QDir().mkpath(folder);
  const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
  EXPECT_TRUE(window->grab().toImage().save(path)) << path.toStdString();
}

struct Placed {
  QRect ltr;  // in the left-to-right window
  QRect rtl;  // the same control in the right-to-left window
};

// Rows of controls side by side (tops within 4 pixels) of two or more.
inline std::vector<std::vector<Placed>> Rows(std::vector<Placed> controls) {
  std::sort(controls.begin(), controls.end(), [](const Placed& a, const Placed& b) {
    return a.ltr.top() != b.ltr.top() ? a.ltr.top() < b.ltr.top() : a.ltr.left() < b.ltr.left();
  });
  std::vector<std::vector<Placed>> rows;
  for (const Placed& c : controls) {
    if (c.ltr.isEmpty()) continue;
    if (!rows.empty() && std::abs(rows.back().front().ltr.top() - c.ltr.top()) <= 4)
      rows.back().push_back(c);
    else
      rows.push_back({c});
  }
  std::erase_if(rows, [](const auto& row) { return row.size() < 2; });
  return rows;
}

inline void CompareRows(const std::vector<Placed>& controls, const QString& where, std::vector<QString>& faults) {
  for (auto row : Rows(controls)) {
    std::sort(row.begin(), row.end(), [](const Placed& a, const Placed& b) { return a.ltr.left() < b.ltr.left(); });
    const int rightmost = std::max_element(row.begin(), row.end(), [](const Placed& a, const Placed& b) {
                            return a.rtl.right() < b.rtl.right();
                          })->rtl.right();
    if (row.front().rtl.right() != rightmost)
      faults.push_back(QStringLiteral("%1: the row at y %2 starts at x %3, not at the right (%4)")
                           .arg(where)
                           .arg(row.front().ltr.top())
                           .arg(row.front().rtl.left())
                           .arg(rightmost));
  }
}

// Where every control of a window is, by widget and by windowless control.
struct Geometries {
  std::map<const void*, QRect> rects;
};

inline void Capture(QWidget* window, Geometries& out) {
  if (const auto* host = dynamic_cast<const IControlHost*>(window); host && host->HostedControls())
    for (const auto& c : host->HostedControls()->Controls()) out.rects[c.get()] = c->GetBounds();
  for (QObject* child : window->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (!w || w->isWindow()) continue;
    out.rects[w] = w->geometry();
    Capture(w, out);
  }
}

inline void CollectRowFaults(QWidget* parent, const Geometries& ltr, const Geometries& rtl,
                             std::vector<QString>& faults) {
  if (const auto* host = dynamic_cast<const IControlHost*>(parent); host && host->HostedControls()) {
    std::vector<Placed> placed;
    for (const auto& c : host->HostedControls()->Controls())
      if (c->IsVisible()) placed.push_back({ltr.rects.at(c.get()), rtl.rects.at(c.get())});
    CompareRows(placed, parent->objectName() + QStringLiteral(" (windowless)"), faults);
  }
  std::vector<Placed> placed;
  for (QObject* child : parent->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (!w || w->isWindow() || w->isHidden()) continue;
    // Stands for the video's directions, which are never mirrored.
    if (!w->property("ravikVideoOrientation").toBool()) placed.push_back({ltr.rects.at(w), rtl.rects.at(w)});
    CollectRowFaults(w, ltr, rtl, faults);
  }
  CompareRows(placed, parent->objectName().isEmpty() ? QLatin1String(parent->metaObject()->className())
                                                     : parent->objectName(),
              faults);
}

// Turns the application left to right and back to right to left, and
// compares where window's controls are in each.  The window ends right to left.
inline void ExpectRowsStartAtTheRight(QWidget* window, const char* windowName) {
  Geometries ltr, rtl;
  QApplication::setLayoutDirection(Qt::LeftToRight);
  QApplication::processEvents();
  Capture(window, ltr);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  QApplication::processEvents();
  ASSERT_EQ(window->layoutDirection(), Qt::RightToLeft);
  Capture(window, rtl);
  std::vector<QString> faults;
  CollectRowFaults(window, ltr, rtl, faults);
  QString text;
  for (const QString& f : faults) text += f + QLatin1Char('\n');
  EXPECT_TRUE(faults.empty()) << windowName << ":\n" << text.toStdString();
}

}  // namespace window_checks
