/*
 * Joins a name, the marker and 50 blanks, and cuts the name back out before the first marker.
 */
#include "controls/TreeItemText.h"

std::string MakeTreeItemText(const std::string& name) {
  return name + kTreeItemMarker + std::string(50, ' ');
}

std::string NameOfTreeItemText(const std::string& text) {
  const size_t marker = text.find(kTreeItemMarker);
  return marker == std::string::npos ? text : text.substr(0, marker);
}
