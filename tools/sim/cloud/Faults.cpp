/*
 * Holds the injected fault table, forced reply codes per endpoint, a stall release and a bounded
 * log of received requests, all behind one mutex, plus the URL-encoded form parser used when
 * logging. Clear bumps a generation counter and notifies the condition variable, which lets
 * StallSince waiters tell a clear from a spurious wakeup. Shutdown sets a flag that releases them
 * as well.
 */
#include "cloud/Faults.h"

#include <chrono>

#include "util/Hex.h"

namespace {
constexpr size_t kMaxRecords = 200;

// '+' becomes a blank and %XX becomes a byte when two hex digits follow, so "a%2Fb+c" becomes "a/b
// c"; a '%' without two hex digits is copied as it is.
std::string Decode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() &&
               HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}
}  // namespace

std::vector<std::pair<std::string, std::string>> ParseForm(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t start = 0;
  while (start < body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    std::string item = body.substr(start, end - start);
    // Empty items, as in "a=1&&b=2", are skipped. Only the first '=' splits, so "k=a=b" gives
    // ("k", "a=b"), and an item without '=' gets an empty value.
    if (!item.empty()) {
      size_t eq = item.find('=');
      if (eq == std::string::npos) pairs.emplace_back(Decode(item), "");
      else pairs.emplace_back(Decode(item.substr(0, eq)), Decode(item.substr(eq + 1)));
    }
    start = end + 1;
  }
  return pairs;
}

void SimFaults::Add(const SimFault& fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back(fault);
}

void SimFaults::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
  replyCodes_.clear();
  ++generation_;
  released_.notify_all();
}

std::optional<SimFault> SimFaults::Take(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The first match in insertion order wins, and the copy returned carries the count from before
  // this use. A count of 2 serves two requests and is then erased; 0 never runs out.
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->path != "*" && it->path != path) continue;
    SimFault fault = *it;
    if (it->count > 0 && --it->count == 0) faults_.erase(it);
    return fault;
  }
  return std::nullopt;
}

void SimFaults::SetReplyCode(const std::string& endpoint, std::optional<int> ret) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ret) replyCodes_[endpoint] = *ret;
  else replyCodes_.erase(endpoint);
}

std::optional<int> SimFaults::ReplyCode(const std::string& endpoint) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = replyCodes_.find(endpoint);
  if (it == replyCodes_.end()) return std::nullopt;
  return it->second;
}

// The generation is read here, so a Clear before this call does not release it; StallSince with an
// earlier generation covers that.
void SimFaults::Stall(int limitSeconds) { StallSince(StallGeneration(), limitSeconds); }

unsigned SimFaults::StallGeneration() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return generation_;
}

void SimFaults::StallSince(unsigned since, int limitSeconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate is checked before waiting, so a generation that has already moved on returns at
  // once; otherwise the wait ends after limitSeconds at most.
  released_.wait_for(lock, std::chrono::seconds(limitSeconds),
                     [&] { return shutdown_ || generation_ != since; });
}

void SimFaults::Shutdown() {
  std::lock_guard<std::mutex> lock(mutex_);
  shutdown_ = true;
  released_.notify_all();
}

bool SimFaults::ShuttingDown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shutdown_;
}

void SimFaults::Record(SimRequestRecord record) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(std::move(record));
  // Beyond 200 records the oldest is dropped.
  if (requests_.size() > kMaxRecords) requests_.pop_front();
}

Json::Value SimFaults::RequestsJson() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Json::Value list(Json::arrayValue);
  for (const SimRequestRecord& r : requests_) {
    Json::Value item;
    item["server"] = r.server;
    item["method"] = r.method;
    item["path"] = r.path;
    item["body"] = r.body;
    item["userAgent"] = r.userAgent;
    item["acceptLanguage"] = r.acceptLanguage;
    item["contentType"] = r.contentType;
    Json::Value form(Json::arrayValue);
    // Pairs become two-element arrays rather than object members, so their order and any repeated
    // keys survive.
    for (const auto& [key, value] : r.form) {
      Json::Value pair(Json::arrayValue);
      pair.append(key);
      pair.append(value);
      form.append(pair);
    }
    item["form"] = form;
    list.append(item);
  }
  return list;
}

void SimFaults::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}
