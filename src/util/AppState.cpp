/*
 * Returns the one ProcessState, built on the first call in a thread-safe way.
 */
#include "util/AppState.h"

ProcessState& AppState() {
  static ProcessState state;
  return state;
}
