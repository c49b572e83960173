#pragma once
// Numbers as text and rounding, the same on every machine: "." as decimal
// separator whatever the locale, halves rounded to even.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvik {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2);
// beyond the int64 range the range's end, not a number 0.
std::int64_t roundHalfEven(double v);
std::int64_t roundHalfEven(long double v);

// A value given to 0.1: round(10 x value) / 10, halves to even.
double given01(double v);

// The general number text: shortest form with at most 15 significant digits,
// "." as separator, exponent only for very large or very small values.
std::string numText(double v);

// The number text of the Forestand and OGI documents: shortest form with up
// to 15 significant digits; exponent form ("1E-6", "1.5E20") below 0.00001
// and from 16 integer digits on. (numText switches to its exponent form,
// "1e-05", already below 0.0001: stored documents keep this one.)
std::string generalText(double v);

// Fixed number of decimals ("12.50" for (12.5, 2)); used for coordinates and tables.
std::string fixedText(double v, int decimals);

// A coordinate as text: 7 decimals for degrees, whole metres for grid values.
std::string coordText(double degrees);

// Parses a decimal number; "," is accepted as the separator (edits accept both),
// surrounding blanks are ignored. Empty or trailing garbage, "inf", "nan"
// and values beyond a double give nullopt: every number read is finite.
std::optional<double> parseDouble(std::string_view text);
std::optional<std::int64_t> parseInt(std::string_view text);

std::string_view trim(std::string_view text);
std::string upper(std::string_view text);  // ASCII upper case, other bytes unchanged

}  // namespace quorvik
