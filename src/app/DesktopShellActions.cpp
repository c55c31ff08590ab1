/*
 * Opens a folder by handing its local-file URL to QDesktopServices and returns whether the desktop
 * accepted it.
 */
#include "app/DesktopShellActions.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

bool DesktopShellActions::OpenFolder(const std::string& folder) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}
