/*
 * Converts between a clock time point and its calendar UTC fields using the chrono calendar types.
 * SplitUtc floors the time to whole seconds and splits it into fields, while JoinUtc checks the
 * fields before assembling whole seconds again.
 */
#include "onvif/UtcFields.h"

namespace onvif {

UtcFields SplitUtc(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // Flooring rather than truncation keeps times before 1970 on the right day: -0.5 s floors to -1
  // s, which is 23:59:59 of the day before.
  const sys_seconds whole = floor<seconds>(time);
  const sys_days day = floor<days>(whole);
  const year_month_day date(day);
  // The remainder since midnight is less than one day, so the hours always fall in 0–23.
  const hh_mm_ss<seconds> clock(whole - day);
  return {static_cast<int>(date.year()),
          static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())),
          static_cast<int>(clock.hours().count()),
          static_cast<int>(clock.minutes().count()),
          static_cast<int>(clock.seconds().count())};
}

std::optional<std::chrono::sys_seconds> JoinUtc(const UtcFields& fields) {
  using namespace std::chrono;
  // The coarse range check runs first so the casts to unsigned below never see a negative month or
  // day.
  if (fields.year < 1970 || fields.year > 9999 || fields.month < 1 || fields.month > 12 || fields.day < 1 ||
      fields.day > 31) {
    return std::nullopt;
  }
  const year_month_day date{year(fields.year), month(static_cast<unsigned>(fields.month)),
                            day(static_cast<unsigned>(fields.day))};
  // ok() rejects dates that pass the coarse check but do not exist, such as 2023-02-29 or April
  // 31.
  if (!date.ok()) return std::nullopt;
  if (fields.hour < 0 || fields.hour > 23 || fields.minute < 0 || fields.minute > 59 || fields.second < 0 ||
      fields.second > 60) {
    return std::nullopt;
  }
  const int second = fields.second == 60 ? 59 : fields.second;
  // sys_days counts from 1970-01-01, so 1970-01-02 12:00:00 becomes 86400 + 43200 = 129600
  // seconds.
  return sys_days(date) + hours(fields.hour) + minutes(fields.minute) + seconds(second);
}

}  // namespace onvif
