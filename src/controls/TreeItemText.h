#pragma once
// The text of a camera's tree item: the name, a marker and 50 blanks.  The
// whole text is the key items are found by; the name is what precedes the
// first marker.  Pure; any thread.
#include <string>

inline constexpr char kTreeItemMarker[] = "[*_*]";

std::string MakeTreeItemText(const std::string& name);
// The text before the first marker, or the whole text when it has none.
std::string NameOfTreeItemText(const std::string& text);
