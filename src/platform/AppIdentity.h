#pragma once
// The program's name: its folders, its configuration file, its keyring
// entries and its log lines are named after it.
inline constexpr char appName[] = "Ravik";

// The identity a desktop knows the program by: the id of the desktop entry
// the package installs (its file name without ".desktop").  Given to the
// desktop as the program's own (QGuiApplication::setDesktopFileName), so a
// Wayland compositor matches the windows to the menu entry and its icon, and
// windows of every version group under one entry.
const char* DesktopEntryId();
