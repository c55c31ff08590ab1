#pragma once
// The options ravik answers without starting its windows.
#include <string>

enum class CommandLineAction { Start, PrintVersion, PrintHelp };

// Options it does not know are left to Qt (-platform, -style, ...).
CommandLineAction ParseCommandLine(int argc, char** argv);

// "Ravik a.b.c.d"
std::string VersionText();
std::string HelpText();
