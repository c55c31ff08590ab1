#pragma once
// Shared by the link session tests: one simulator camera side with three
// cameras (CAM-HD 1280x720 at 25 fps; CAM-SMALL 320x180 / 160x90 at 10 fps,
// one session at a time; CAM-OFF offline) and its control routes, started
// once per test program because preparing the video loops is the slow part.
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <string>
#include <thread>

#include "link/LinkClient.h"
#include "link/LinkSocket.h"
#include "support/WaitUntil.h"

// "127.0.0.1:<link port>" of the simulated cameras.
std::string Server();
int ControlPort();

// Calls a control route and returns its JSON (expects HTTP 200).
Json::Value Control(const std::string& method, const std::string& path);

// Reads until `want` returns true; false on time-out or a closed link.
template <typename Want>
bool ReadUntil(LinkClient& client, int timeoutMs, Want want) {
  LinkMessage m;
  int64_t deadline = LinkNowMs() + timeoutMs;
  while (LinkNowMs() < deadline) {
    auto r = client.Read(&m, 200);
    if (r == LinkClient::ReadResult::Closed) return false;
    if (r == LinkClient::ReadResult::Message && want(m)) return true;
  }
  return false;
}

// Connects, retrying while the camera is still full: CAM-SMALL takes one link
// at a time and frees it only once it has noticed the previous link ended.
inline bool ConnectWhenFree(LinkClient& client, const std::string& uid, const std::string& password,
                            const LinkClientOptions& options = {}) {
  return WaitUntil([&] {
    return client.Connect(Server(), uid, password, options) == LinkConnectResult::Connected;
  });
}
