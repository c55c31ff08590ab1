/*
 * Starts the shared simulator process and keeps it only when it is running; otherwise reports its
 * error and drops it.
 */
#include "SimProcess.h"

namespace videolib_test {

bool SimProcess::Start(const std::string& simPath, const std::string& worldJson, std::string* error) {
  sim_ = std::make_unique<::SimProcess>(simPath, worldJson);
  if (sim_->Running()) return true;
  *error = sim_->Error();
  sim_.reset();
  return false;
}

}  // namespace videolib_test
