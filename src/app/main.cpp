#include "app/CommandLine.h"
#include "app/MemoryPools.h"
#include "app/RavikApp.h"

#include <cstdio>

int main(int argc, char** argv) {
  switch (ParseCommandLine(argc, argv)) {
    case CommandLineAction::PrintVersion:
      std::printf("%s\n", VersionText().c_str());
      return 0;
    case CommandLineAction::PrintHelp:
      std::printf("%s", HelpText().c_str());
      return 0;
    case CommandLineAction::Start:
      break;
  }
  MemoryPools memoryPools;
  CRavikApp app(argc, argv);
  return app.Run();
}
