#include "common/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace quorvik {

namespace {
template <typename F>
std::int64_t roundEven(F v) {
  // Beyond what an int64 holds the nearest one is the limit; not a number is 0.
  if (std::isnan(v)) return 0;
  if (v >= F(9223372036854775807.0)) return INT64_MAX;
  if (v <= F(-9223372036854775808.0)) return INT64_MIN;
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

namespace {
void stripZeros(std::string& digits) {
  if (digits.find('.') == std::string::npos) return;
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (!digits.empty() && digits.back() == '.') digits.pop_back();
}
}  // namespace

std::string generalText(double v) {
  if (v == 0.0) return "0";
  char buf[64];
  auto sci = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  std::string s(buf, sci.ptr);
  const auto e = s.find('e');
  if (e == std::string::npos) return s;  // inf, nan
  const int exponent = std::atoi(s.c_str() + e + 1);
  if (exponent < -5 || exponent >= 15) {
    std::string mantissa = s.substr(0, e);
    stripZeros(mantissa);
    return mantissa + "E" + std::to_string(exponent);
  }
  auto fix = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 14 - exponent);
  std::string f(buf, fix.ptr);
  stripZeros(f);
  return f;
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
  // Plain decimals of up to 15 digits ("283", "-0.1538", "4,3"): the digits
  // as a whole number are exact in a double, and so is the power of ten to
  // divide by, so the one division gives the correctly rounded value, the
  // same as the general conversion. Most values in a production file are such.
  {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::string_view d = t;
    const bool negative = d.front() == '-';
    if (negative || d.front() == '+') d.remove_prefix(1);
    std::uint64_t m = 0;
    int digits = 0, decimals = -1;  // decimals: digits after the separator, -1 before it
    bool plain = !d.empty();
    for (char c : d) {
      if (c >= '0' && c <= '9') {
        m = m * 10 + static_cast<std::uint64_t>(c - '0');
        ++digits;
        if (decimals >= 0) ++decimals;
      } else if ((c == '.' || c == ',') && decimals < 0) {
        decimals = 0;
      } else {
        plain = false;
        break;
      }
    }
    if (plain && digits > 0 && digits <= 15) {
      const double v = static_cast<double>(m) / kPow10[decimals > 0 ? decimals : 0];
      return negative ? -v : v;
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
  // "inf", "nan" and values beyond a double are not numbers a file may hold.
  if (res.ec != std::errc() || res.ptr != e || !std::isfinite(v)) return std::nullopt;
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
