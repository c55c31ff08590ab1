#pragma once
// Internal to HttpClient: the libcurl handle and the options both of its
// operations share (time-outs, certificate checks, agent).
#include <curl/curl.h>

#include <atomic>
#include <string>

#include "cloud/HttpClient.h"

struct HttpClient::Handle {
  CURL* curl = nullptr;
  // The CA file of the running operation; the TLS set-up callback reads it.
  std::string caFile;
  // libcurl's own words for the last failure.
  char errorText[CURL_ERROR_SIZE] = {};
  ~Handle() {
    if (curl) curl_easy_cleanup(curl);
  }
};

enum class TransferKind { Api, Download };

// Sets URL, agent, time-outs (the total one by kind), the abort check and
// peer verification (system store plus the configured CA file, host name
// checked) on a freshly reset handle.
void ApplyTransportOptions(HttpClient::Handle& handle, const std::string& url, TransferKind kind,
                           const std::atomic<bool>* abort);

// The result a failed transfer counts as, logged once with libcurl's reason.
int FailedTransferResult(const HttpClient::Handle& handle, CURLcode rc, const char* operation);

// True for "http://" and "https://" URLs, in any letter case.
bool IsHttpUrl(const std::string& url);
