#pragma once
// Whom the library's camera links trust: the pin store every new connection
// attempt checks and fills (apiSetCameraPinFile; until then pins live in
// memory for the process), and the switch that lets the benchmark and tests
// speak to simulated cameras without TLS.
//
// Threads: any thread.  An attempt takes the store once and keeps it, so a
// store replaced meanwhile ends only after the attempts that use it.
#include <memory>
#include <string>

class LinkPinStore;

namespace videolib {

// The pins go to `path` from now on (empty: memory only); the previous store
// writes what it still holds before it goes.
void SetCameraPinFile(const std::string& path);
std::shared_ptr<LinkPinStore> CameraPinStore();

// Benchmark and tests only: new attempts skip TLS (the simulator's cameras
// must be switched to plain).  The product never calls it.
void SetPlainLinkForTests(bool plain);
bool PlainLinkForTests();

}  // namespace videolib
