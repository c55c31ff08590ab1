#pragma once
// The options ravik answers without starting its windows, and the refusal of
// any it does not know, all decided before anything touches the disk.
#include <string>

enum class CommandLineAction { Start, PrintVersion, PrintHelp, Refuse };

// Qt's own options (-platform NAME, -style NAME, -reverse, ...) are accepted
// and left to Qt.  Anything else, a bare word included, is refused with *error
// naming it.
CommandLineAction ParseCommandLine(int argc, char** argv, std::string* error = nullptr);

// "Ravik a.b.c.d"
std::string VersionText();
std::string HelpText();
// What a refused command line prints after its error: the usage line.
std::string UsageText();
