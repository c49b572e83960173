#pragma once
// A two-column table of the analysis window (label, value), as data: the
// stages write the rows, the window only shows them. Rows are addressed by
// number; rows nobody wrote stay blank.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace quorvik {

struct TStringGrid {
  std::vector<std::array<std::string, 2>> rows;

  void clear() { rows.clear(); }
  // Writes row `row` (growing the table with blank rows as needed).
  void set(std::size_t row, std::string label, std::string value) {
    if (rows.size() <= row) rows.resize(row + 1);
    rows[row] = {std::move(label), std::move(value)};
  }
  // The label or value of a row; "" for a row that is not there.
  const std::string& label(std::size_t row) const { return row < rows.size() ? rows[row][0] : blank(); }
  const std::string& value(std::size_t row) const { return row < rows.size() ? rows[row][1] : blank(); }

 private:
  static const std::string& blank() {
    static const std::string empty;
    return empty;
  }
};

}  // namespace quorvik
