#pragma once
// The command that installs a downloaded update on this machine (by default
// the package manager under pkexec) and how its end reads as an error code.
//
// Threads: any thread; no state.
#include <QProcess>
#include <QString>
#include <QStringList>

// The command's words for the installer at file: command is split at blanks,
// double quotes keeping a word together (QProcess::splitCommand), and never
// given to a shell; then each "<file>" inside a word becomes file, so a file
// name is always one word whatever it holds; without one, file is the last
// word.  Empty when command has no words.
QStringList InstallCommandWords(const QString& command, const QString& file);

// What the command's end means: 0 success; kElevationRefused when the program
// is pkexec and it reports the user dismissed or was refused its password
// question (126, 127); the exit code for any other failure; 128 plus the
// signal number for a command that crashed.
int InstallCommandError(const QString& program, QProcess::ExitStatus status, int exitCode);

// The error reported when the user refused the elevation (the value the
// system's "access denied" has always had for callers).
inline constexpr int kElevationRefused = 5;

// The error of a command that could not be started at all (as a shell's
// "command not found").
inline constexpr int kInstallCommandNotStarted = 127;
