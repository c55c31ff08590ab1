#include "app/CommandLine.h"
#include "app/MemoryTrimmer.h"
#include "app/RavikApp.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  std::string error;
  switch (ParseCommandLine(argc, argv, &error)) {
    case CommandLineAction::PrintVersion:
      std::printf("%s\n", VersionText().c_str());
      return 0;
    case CommandLineAction::PrintHelp:
      std::printf("%s", HelpText().c_str());
      return 0;
    case CommandLineAction::Refuse:
      std::fprintf(stderr, "ravik: %s\n%s", error.c_str(), UsageText().c_str());
      return 2;
    case CommandLineAction::Start:
      break;
  }
  // Made before the application and gone after it, so its join never stalls the event loop.
  MemoryTrimmer trimmer;
  CRavikApp app(argc, argv);
  return app.Run();
}
