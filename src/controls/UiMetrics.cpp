#include "controls/UiMetrics.h"

#include <QCoreApplication>
#include <QDir>
#include <atomic>

namespace {
std::atomic<int> skinColor{kDefaultSkinColor};
QString resourceFolder;  // UI thread only; empty = beside the executable
}  // namespace

void SetSkinColor(int rgb) {
  // A stored value outside 24 bits is no colour; the default stays.
  skinColor.store(rgb >= 0 && rgb <= 0xFFFFFF ? rgb : kDefaultSkinColor);
}
int GetSkinColor() { return skinColor.load(); }

QColor ColorFromRgbValue(int rgb) {
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QColor SkinQColor() { return ColorFromRgbValue(GetSkinColor()); }

QFont MakeUiFont(int height, int weight) {
  QFont font;
  font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("Sans Serif")});
  font.setStyleHint(QFont::SansSerif);
  // A positive height counts the whole cell; the sans-serif faces used here
  // have a cell of about 1.16 em, so the em size is a little smaller.
  const int pixels = height > 0 ? qMax(1, (height * 86 + 50) / 100) : qMax(1, -height);
  font.setPixelSize(pixels);
  if (weight > 0) font.setWeight(static_cast<QFont::Weight>(qBound(100, weight, 900)));
  return font;
}

void SetResourceFolder(const QString& folder) {
  resourceFolder = folder;
  if (!resourceFolder.isEmpty() && !resourceFolder.endsWith('/')) resourceFolder += '/';
}

QString ResourceFolder() {
  if (!resourceFolder.isEmpty()) return resourceFolder;
  return QCoreApplication::applicationDirPath() + QStringLiteral("/Resources/");
}

QString ResourcePath(const QString& fileName) { return ResourceFolder() + fileName; }
