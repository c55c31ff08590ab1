/*
 * Decides from argv, before any window exists, whether to start, print the version, print help or
 * refuse, letting Qt's own options through untouched. The texts printed for those answers are
 * built here too; the help text lists every deployment setting from DeploymentSettings::Keys()
 * with its environment variable, description and INI key.
 */
#include "app/CommandLine.h"

#include "platform/AppIdentity.h"
#include "platform/DeploymentSettings.h"
#include "util/Versions.h"

#include <cstring>

namespace {

// The options QGuiApplication and QApplication take from the command line;
// the first group is followed by a value.
constexpr const char* kQtValued[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                     "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                     "display", "geometry", "style", "stylesheet"};
constexpr const char* kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Exact, case-sensitive match against each entry; the deduced parameter lets one helper serve both
// option arrays.
bool Listed(const std::string& name, const auto& list) {
  for (const char* entry : list)
    if (name == entry) return true;
  return false;
}

}  // namespace

// Help wins over version in either order: "-v -h" and "-h -v" both give PrintHelp, because version
// only replaces Start. A refusal returns at once, so "--help --bogus" is still refused.
CommandLineAction ParseCommandLine(int argc, char** argv, std::string* error) {
  CommandLineAction action = CommandLineAction::Start;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--version" || arg == "-v") {
      if (action == CommandLineAction::Start) action = CommandLineAction::PrintVersion;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      action = CommandLineAction::PrintHelp;
      continue;
    }
    // Qt spells its options with one dash or two, and a value after a blank or '='.
    std::string name = arg.size() > 1 && arg[0] == '-' ? arg.substr(arg[1] == '-' ? 2 : 1) : std::string();
    const size_t eq = name.find('=');
    const bool joinedValue = eq != std::string::npos;
    if (joinedValue) name.resize(eq);
    // A flag written with '=' (for example "-reverse=1") is not skipped here, matches no valued
    // option and is refused as unknown.
    if (name.rfind("qmljsdebugger", 0) == 0 || (!joinedValue && Listed(name, kQtFlags))) continue;
    if (Listed(name, kQtValued)) {
      // A valued option without '=' consumes the next argument as its value; "-platform" as the
      // last argument is refused.
      if (!joinedValue && ++i >= argc) {
        if (error) *error = "option " + arg + " needs a value";
        return CommandLineAction::Refuse;
      }
      continue;
    }
    if (error) *error = (name.empty() ? "unexpected argument " : "unknown option ") + arg;
    return CommandLineAction::Refuse;
  }
  return action;
}

std::string VersionText() { return ProgramVersionLine(appName); }

std::string UsageText() { return "Usage: ravik [options]   (ravik --help lists them)\n"; }

std::string HelpText() {
  std::string text = VersionText() + " - desktop client for home Wi-Fi cameras\n\n"
                     "Usage: ravik [options]\n\n"
                     "Options:\n"
                     "  -h, --help       show this text and exit\n"
                     "  -v, --version    show the version and exit\n"
                     "  -platform NAME   Qt platform plug-in (for example offscreen); Qt's other\n"
                     "                   options (-style NAME, -reverse, ...) are accepted too\n\n"
                     "Deployment settings come from " +
                     DeploymentSettings::DefaultConfigPath() +
                     "\n(INI groups and keys in brackets); these environment variables override it:\n";
  for (const DeploymentSettings::Key& key : DeploymentSettings::Keys()) {
    text += "  " + std::string(key.variable);
    // Pads names into a 22-column field: a 10-character variable gets 12 spaces, while an empty
    // name or one of 22 or more characters gets a single space.
    text.append(key.variable[0] && std::strlen(key.variable) < 22 ? 22 - std::strlen(key.variable) : 1, ' ');
    text += std::string(key.description) + " [" + key.iniKey + "]\n";
  }
  text +=
      "\nOther environment variables:\n"
      "  RAVIK_LOG_STDERR      write log lines to standard error while no log file is open\n"
      "  LC_ALL, LC_MESSAGES, LANG\n"
      "                        the first that is set chooses the language: zh_CN, zh_TW, zh_HK,\n"
      "                        zh_SG Chinese; he Hebrew; pl Polish; anything else English\n"
      "  XDG_DATA_HOME, XDG_PICTURES_DIR, XDG_VIDEOS_DIR, XDG_RUNTIME_DIR\n"
      "                        where Ravik/ (Camera.db, Log/, Install/), snapshots, recordings\n"
      "                        and the single-instance lock live\n";
  return text;
}
