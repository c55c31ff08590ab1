#include "update/InstallCommand.h"

#include <QFileInfo>

QStringList InstallCommandWords(const QString& command, const QString& file) {
  QStringList words = QProcess::splitCommand(command);
  if (words.isEmpty()) return words;
  bool placed = false;
  const QString placeholder = QStringLiteral("<file>");
  for (QString& word : words) {
    if (!word.contains(placeholder)) continue;
    word.replace(placeholder, file);
    placed = true;
  }
  if (!placed) words.append(file);
  return words;
}

int InstallCommandError(const QString& program, QProcess::ExitStatus status, int exitCode) {
  if (status == QProcess::CrashExit) return 128 + exitCode;
  if (exitCode == 0) return 0;
  // pkexec ends with 126 when the password question was dismissed and with
  // 127 when authorisation was refused; both mean the user said no.
  const bool elevation = QFileInfo(program).fileName() == QLatin1String("pkexec");
  if (elevation && (exitCode == 126 || exitCode == 127)) return kElevationRefused;
  return exitCode;
}
