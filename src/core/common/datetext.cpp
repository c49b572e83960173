/*
 * Converts between year_month_day and fixed-width YYYY-MM-DD text. Parsing reads the fields at
 * fixed positions after trimming, and formatting always writes exactly ten characters.
 */
#include "common/datetext.h"

#include "common/numtext.h"

namespace quorvik {

std::optional<std::chrono::year_month_day> parseIsoDate(std::string_view text) {
  text = trim(text);
  // Only positions 4 and 7 are checked for dashes. Anything after the tenth character, such as a
  // time part, is never read.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto y = parseInt(text.substr(0, 4));
  auto m = parseInt(text.substr(5, 2));
  auto d = parseInt(text.substr(8, 2));
  if (!y || !m || !d) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(static_cast<int>(*y)),
                                  std::chrono::month(static_cast<unsigned>(*m)),
                                  std::chrono::day(static_cast<unsigned>(*d))};
  // Rejects dates whose fields parse as numbers but do not exist, such as 2023-02-30.
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

std::string isoDateText(const std::chrono::year_month_day& d) {
  char buf[16];
  int y = static_cast<int>(d.year());
  unsigned m = static_cast<unsigned>(d.month()), dd = static_cast<unsigned>(d.day());
  // Each digit is taken modulo 10, so a year above 9999 keeps only its last four digits. For
  // example, 12024 is written as "2024".
  buf[0] = static_cast<char>('0' + (y / 1000) % 10);
  buf[1] = static_cast<char>('0' + (y / 100) % 10);
  buf[2] = static_cast<char>('0' + (y / 10) % 10);
  buf[3] = static_cast<char>('0' + y % 10);
  buf[4] = '-';
  buf[5] = static_cast<char>('0' + m / 10);
  buf[6] = static_cast<char>('0' + m % 10);
  buf[7] = '-';
  buf[8] = static_cast<char>('0' + dd / 10);
  buf[9] = static_cast<char>('0' + dd % 10);
  return std::string(buf, 10);
}

}  // namespace quorvik
