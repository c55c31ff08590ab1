/*
 * A process-wide map from pane index to pane, guarded by one mutex. Registering an index again
 * replaces the earlier pane, and unregistering erases the entry only while it still names that
 * same pane.
 */
#include "camera/CameraPane.h"

#include <map>
#include <mutex>

namespace {
std::mutex paneMutex;  // guards panes
std::map<int, ICameraPane*> panes;
}  // namespace

void RegisterPane(ICameraPane* pane) {
  std::lock_guard<std::mutex> lock(paneMutex);
  panes[pane->PaneIndex()] = pane;
}

void UnregisterPane(ICameraPane* pane) {
  std::lock_guard<std::mutex> lock(paneMutex);
  auto it = panes.find(pane->PaneIndex());
  if (it != panes.end() && it->second == pane) panes.erase(it);
}

bool WithPane(int index, const std::function<void(ICameraPane&)>& use) {
  std::lock_guard<std::mutex> lock(paneMutex);
  auto it = panes.find(index);
  if (it == panes.end()) return false;
  use(*it->second);
  return true;
}
