#pragma once
// A UTC time as the fields cameras read and write (year, month, day, hour,
// minute, second), in one place for requests, answers and time stamps.
// Pure; any thread.
#include <chrono>
#include <optional>

namespace onvif {

struct UtcFields {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

UtcFields SplitUtc(std::chrono::system_clock::time_point time);
// nullopt for a date or time that does not exist.  A leap second (60) reads
// as 59: one second wrong is far below what a signed request tolerates.
std::optional<std::chrono::sys_seconds> JoinUtc(const UtcFields& fields);

}  // namespace onvif
