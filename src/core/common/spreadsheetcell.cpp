/*
 * Decides whether a cell would run as a spreadsheet formula and puts an apostrophe before such
 * cells; a plain number with a leading sign is left alone.
 */
#include "common/spreadsheetcell.h"

namespace quorvik {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as the program writes them: sign, digits, one ".", an exponent.
bool isPlainNumber(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  // Digits before and after the point count together, so ".5" and "5." pass but "-" or "." alone
  // do not.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++exponent;
    // "1e" or "1e+" with no exponent digits is not a number.
    if (exponent == 0) return false;
  }
  return i == s.size();
}

}  // namespace

bool looksLikeFormula(std::string_view cell) {
  if (cell.empty()) return false;
  switch (cell.front()) {
    case '=': case '+': case '-': case '@': case '\t': case '\r':
      // "-12.5" stays as it is, while "-A1" or "=1" gets the apostrophe.
      return !isPlainNumber(cell);
    default:
      return false;
  }
}

std::string spreadsheetSafe(std::string_view cell) {
  if (!looksLikeFormula(cell)) return std::string(cell);
  std::string out;
  out.reserve(cell.size() + 1);
  out += '\'';
  out += cell;
  return out;
}

}  // namespace quorvik
