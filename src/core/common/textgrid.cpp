/*
 * A ragged grid of strings: each row keeps only the columns written to it, set grows it, at reads
 * any position, and the two copy functions turn it into tab-separated clipboard text.
 */
#include "common/textgrid.h"

#include <algorithm>

namespace quorvik {

namespace {
// A function-local static, so the reference that at returns for an unwritten cell stays valid
// after the call.
const std::string& blank() {
  static const std::string empty;
  return empty;
}
}  // namespace

void TTextGrid::set(std::size_t row, std::size_t col, std::string text) {
  if (cells.size() <= row) cells.resize(row + 1);
  auto& r = cells[row];
  if (r.size() <= col) r.resize(col + 1);
  r[col] = std::move(text);
}

const std::string& TTextGrid::at(std::size_t row, std::size_t col) const {
  if (row >= cells.size() || col >= cells[row].size()) return blank();
  return cells[row][col];
}

void TTextGrid::clearRow(std::size_t row) {
  if (row < cells.size())
    for (auto& c : cells[row]) c.clear();
}

void TTextGrid::clearColumn(std::size_t col) {
  for (auto& r : cells)
    if (col < r.size()) r[col].clear();
}

// Rows can differ in length, since set grows only the row it writes, so the widest row gives the
// count.
std::size_t TTextGrid::colCount() const {
  std::size_t n = 0;
  for (const auto& r : cells) n = std::max(n, r.size());
  return n;
}

std::string copySelection(const TTextGrid& g, std::size_t left, std::size_t top, std::size_t right,
                          std::size_t bottom) {
  std::string out;
  for (std::size_t r = top; r <= bottom; ++r) {
    for (std::size_t c = left; c <= right; ++c) {
      if (c > left) out += '\t';
      out += g.at(r, c);
    }
    out += '\r';
  }
  return out;
}

std::string copyTable(const TTextGrid& g) {
  const std::size_t cols = g.colCount();
  std::string out;
  for (std::size_t r = 0; r < g.rowCount(); ++r) {
    // Every row is padded to the widest row's column count, with at supplying blanks for the
    // missing cells.
    for (std::size_t c = 0; c < cols; ++c) {
      if (c > 0) out += '\t';
      out += g.at(r, c);
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace quorvik
