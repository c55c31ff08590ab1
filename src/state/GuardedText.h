#pragma once
// A text that several threads read and write: its own lock, copies out.
#include <mutex>
#include <string>

class GuardedText {
 public:
  std::string Get() const;
  void Set(std::string value);

 private:
  mutable std::mutex lock_;  // guards value_
  std::string value_;
};
