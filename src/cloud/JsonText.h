#pragma once
// The one way Ravik reads JSON that came over the network.  JsonCpp throws
// (instead of failing) on nesting beyond its stack limit, and an uncaught
// throw ends the program, so a reply of a few kilobytes of "[" could take
// the client down; here every failure is just "not JSON".
//
// Threads: any; no state.
#include <json/json.h>

#include <string>

// True with root set when text is one JSON value nested at most kMaxJsonDepth
// deep (no reply Ravik reads comes near it); false, root null, otherwise.
bool ParseJsonText(const std::string& text, Json::Value& root);

inline constexpr int kMaxJsonDepth = 64;
