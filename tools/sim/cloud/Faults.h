#pragma once
// Faults that tests inject through the control endpoint, and the log of what
// the cloud servers received.  Both servers consult the same table.
//
// Threads: any server or control thread; one mutex guards the table and the
// log.  A stalled reply waits on a condition variable that Release() or
// Shutdown() wakes.
#include <json/json.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct SimFault {
  std::string path;   // request path it applies to; "*" for every path
  // status | delay | stall | drop | body | nolength | trickle | biglength | truncate | flipLast
  std::string kind;
  int status = 500;   // for "status"; for "biglength" the gibibytes announced
  int delayMs = 0;    // for "delay"; for "trickle" the pause before each byte
  std::string body;   // for "body": a 200 reply with exactly this body; for "trickle" what trickles
  // For a download's "truncate" and "stall": the bytes of the file sent
  // before the connection ends or stalls; -1: not given.
  int64_t bytes = -1;
  int count = 0;      // requests left; 0 = until cleared
};

struct SimRequestRecord {
  std::string server;  // "cloud" or "download"
  std::string method;
  std::string path;
  std::string body;
  std::vector<std::pair<std::string, std::string>> form;  // decoded, in order
  std::string userAgent;
  std::string acceptLanguage;
  std::string contentType;
};

class SimFaults {
 public:
  void Add(const SimFault& fault);
  void Clear();
  // The fault for this path, consuming one use of a counted fault.
  std::optional<SimFault> Take(const std::string& path);

  // Forced "ret" for an account endpoint ("userLogin.api", "updatename.api").
  void SetReplyCode(const std::string& endpoint, std::optional<int> ret);
  std::optional<int> ReplyCode(const std::string& endpoint) const;

  // Blocks the calling server thread until Clear()/Shutdown() or the limit.
  // Waits for a Clear() after StallGeneration() returned `since`, so a clear
  // that comes between taking a fault and stalling is not missed.
  void Stall(int limitSeconds);
  unsigned StallGeneration() const;
  void StallSince(unsigned since, int limitSeconds);
  void Shutdown();
  bool ShuttingDown() const;

  void Record(SimRequestRecord record);
  Json::Value RequestsJson() const;
  void ClearRequests();

 private:
  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable released_;
  unsigned generation_ = 0;   // bumped by Clear/Shutdown to wake stalls
  bool shutdown_ = false;
  std::vector<SimFault> faults_;
  std::map<std::string, int> replyCodes_;
  std::deque<SimRequestRecord> requests_;  // newest last, bounded
};

// application/x-www-form-urlencoded text -> ordered pairs ("+" is a blank).
std::vector<std::pair<std::string, std::string>> ParseForm(const std::string& body);
