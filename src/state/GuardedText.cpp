/*
 * Each access holds lock_, so Get returns a copy taken under it.
 */
#include "state/GuardedText.h"

std::string GuardedText::Get() const {
  std::lock_guard<std::mutex> guard(lock_);
  return value_;
}

void GuardedText::Set(std::string value) {
  std::lock_guard<std::mutex> guard(lock_);
  value_ = std::move(value);
}
