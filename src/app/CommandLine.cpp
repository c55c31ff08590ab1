#include "app/CommandLine.h"

#include "platform/DeploymentSettings.h"
#include "util/AppState.h"
#include "util/Versions.h"

#include <cstring>

CommandLineAction ParseCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v")) return CommandLineAction::PrintVersion;
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) return CommandLineAction::PrintHelp;
  }
  return CommandLineAction::Start;
}

std::string VersionText() { return std::string(appName) + " " + GetFileVersionText(); }

std::string HelpText() {
  std::string text = VersionText() + " - desktop client for home Wi-Fi cameras\n\n"
                     "Usage: ravik [options]\n\n"
                     "Options:\n"
                     "  -h, --help       show this text and exit\n"
                     "  -v, --version    show the version and exit\n"
                     "  -platform NAME   Qt platform plug-in (for example offscreen)\n\n"
                     "Deployment settings come from " +
                     DeploymentSettings::DefaultConfigPath() +
                     "\n(INI groups and keys in brackets); these environment variables override it:\n";
  for (const DeploymentSettings::Key& key : DeploymentSettings::Keys()) {
    text += "  " + std::string(key.variable);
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
