#pragma once
// Dates as ISO 8601 text: year-month-day with "-".
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quorvik {

// "2024-05-02" (the first ten characters of a date-time also do) -> date.
std::optional<std::chrono::year_month_day> parseIsoDate(std::string_view text);
std::string isoDateText(const std::chrono::year_month_day& d);

}  // namespace quorvik
