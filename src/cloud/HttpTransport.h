#pragma once
// Internal to HttpClient: the libcurl handle and the options both of its
// operations share (time-outs, certificate checks, agent).
#include <curl/curl.h>

#include <string>

#include "cloud/HttpClient.h"

struct HttpClient::Handle {
  CURL* curl = nullptr;
  // The CA file of the running operation; the TLS set-up callback reads it.
  std::string caFile;
  ~Handle() {
    if (curl) curl_easy_cleanup(curl);
  }
};

// Sets URL, agent, time-outs and peer verification (system store plus the
// configured CA file, host name checked) on a freshly reset handle.
void ApplyTransportOptions(HttpClient::Handle& handle, const std::string& url);

// True for "http://" and "https://" URLs, in any letter case.
bool IsHttpUrl(const std::string& url);
