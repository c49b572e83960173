#pragma once
// The harvester at work: the order in which it fells the removed trees,
// the times, and what its sensors record for every stem.
#include <chrono>
#include <cstdint>
#include <string>

#include "model.h"

namespace standsim {

// Processing times of one log: feeding at 3 m/s, then the cut.
inline std::int64_t feedMillis(int lengthCm) { return lengthCm * 10LL / 3; }
inline constexpr std::int64_t kCutMillis = 600;

// Harvests the objects in driving order and appends their stems to
// r.stems; object i stops after limits[i] stems (0: no limit), and what it
// did not reach stays standing (its lines end where the machine stopped).
void harvestObjects(SimResult& r, const std::vector<std::int64_t>& limits);

// Milliseconds since midnight of the start day as local date-time text with
// the zone offset: "2024-02-12T07:03:15.250+01:00". `fractionDigits` is 3
// or more (the digits after the milliseconds are 0).
class TimeText {
 public:
  explicit TimeText(const std::string& startDate);
  void append(std::string& out, std::int64_t ms, int fractionDigits = 3);
  std::string text(std::int64_t ms, int fractionDigits = 3);

 private:
  std::chrono::sys_days start_;
  std::int64_t cachedDay_ = -1000000;
  std::string cachedDate_;
};

std::string dateTimeText(const std::string& startDate, std::int64_t ms, int fractionDigits = 3);

}  // namespace standsim
