#include "common/numtext.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace quorvik {

namespace {
template <typename F>
std::int64_t roundEven(F v) {
  F fl = std::floor(v);
  F diff = v - fl;
  if (diff > F(0.5)) return static_cast<std::int64_t>(fl) + 1;
  if (diff < F(0.5)) return static_cast<std::int64_t>(fl);
  auto i = static_cast<std::int64_t>(fl);
  return (i % 2 == 0) ? i : i + 1;
}
}  // namespace

std::int64_t roundHalfEven(double v) { return roundEven(v); }
std::int64_t roundHalfEven(long double v) { return roundEven(v); }

double given01(double v) { return static_cast<double>(roundHalfEven(10.0 * v)) / 10.0; }

std::string numText(double v) {
  if (v == 0.0) return "0";  // also folds -0
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  return std::string(buf, res.ptr);
}

std::string fixedText(double v, int decimals) {
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  std::string s(buf, res.ptr);
  // "-0.00" reads as a negative zero to a forester; show it as "0.00"
  if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string coordText(double degrees) { return fixedText(degrees, 7); }

std::string_view trim(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t b = 0, e = text.size();
  while (b < e && space(text[b])) ++b;
  while (e > b && space(text[e - 1])) --e;
  return text.substr(b, e - b);
}

std::string upper(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::optional<double> parseDouble(std::string_view text) {
  std::string_view t = trim(text);
  if (t.empty()) return std::nullopt;
  // Whole numbers of up to 15 digits are exact as doubles: most values in a
  // production file are such, and they need no general conversion.
  {
    std::string_view d = t;
    const bool negative = d.front() == '-';
    if (negative || d.front() == '+') d.remove_prefix(1);
    if (!d.empty() && d.size() <= 15) {
      std::uint64_t u = 0;
      bool digits = true;
      for (char c : d) {
        if (c < '0' || c > '9') {
          digits = false;
          break;
        }
        u = u * 10 + static_cast<std::uint64_t>(c - '0');
      }
      if (digits) return negative ? -static_cast<double>(u) : static_cast<double>(u);
    }
  }
  // "," is accepted as the decimal separator: the text is read from a copy
  // with "." (on the stack for every ordinary number).
  char small[64];
  std::string large;
  char* b = small;
  if (t.size() >= sizeof small) {
    large.assign(t);
    b = large.data();
  } else {
    t.copy(small, t.size());
  }
  char* const e = b + t.size();
  for (char* c = b; c != e; ++c)
    if (*c == ',') *c = '.';
  if (*b == '+') ++b;
  double v = 0;
  auto res = std::from_chars(b, e, v);
  if (res.ec != std::errc() || res.ptr != e) return std::nullopt;
  return v;
}

std::optional<std::int64_t> parseInt(std::string_view text) {
  std::string_view s = trim(text);
  if (s.empty()) return std::nullopt;
  if (s.front() == '+') s.remove_prefix(1);
  std::int64_t v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace quorvik
