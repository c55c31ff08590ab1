/*
 * Shows a folder by starting xdg-open detached; true only says the process started.
 */
#include "platform/ShellActions.h"

#include <QProcess>
#include <QString>
#include <QStringList>

bool SystemShellActions::OpenFolder(const std::string& folder) {
  return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(folder)});
}
