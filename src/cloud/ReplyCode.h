#pragma once
// What a cloud reply's body says: the service's own "ret" code, read with
// the care a reply from the network deserves.
//
// Threads: any; no state.
#include <json/json.h>

#include <string>

// Result codes besides the service's own "ret".
constexpr int kCloudNoReply = -1;              // no reply, or one that is not a valid answer
constexpr int kCloudTimedOut = 100;            // the service took too long
constexpr int kCloudUnverifiedServer = -1000;  // the server's certificate could not be trusted

// The result code of a 200 reply body: its "ret" when that is a JSON integer
// (or a quoted decimal integer) that fits an int; kCloudNoReply for anything
// else: no JSON object, no "ret", a fraction or exponent, a number out of
// range, other text.  reply receives the parsed object.
int ResultCodeOfReply(const std::string& body, Json::Value& reply);

