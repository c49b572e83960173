#pragma once
// A string grid of the analysis window as data (rows x columns of cells, row
// 0 the header, column 0 the row titles): the stages write the cells, the
// window only shows them. Reading outside the written part gives "".
#include <cstddef>
#include <string>
#include <vector>

namespace quorvik {

struct TTextGrid {
  std::vector<std::vector<std::string>> cells;  // [row][column]
  std::vector<int> colWidths;                   // pixels, for the window; empty: the window's own

  void clear() { cells.clear(); }
  // Writes one cell, growing the grid with blank cells as needed.
  void set(std::size_t row, std::size_t col, std::string text);
  const std::string& at(std::size_t row, std::size_t col) const;
  // Blanks every cell of one row / one column (the grid keeps its size).
  void clearRow(std::size_t row);
  void clearColumn(std::size_t col);
  std::size_t rowCount() const { return cells.size(); }
  std::size_t colCount() const;
};

// The grids' pop-up commands. Copy selection: each row of the rectangle
// [top..bottom] x [left..right] with its cells joined by a tab and ended by a
// carriage return. Copy table: every row of the grid, cells joined by a tab,
// rows joined by carriage return and line feed, a final line break included.
std::string copySelection(const TTextGrid& g, std::size_t left, std::size_t top, std::size_t right,
                          std::size_t bottom);
std::string copyTable(const TTextGrid& g);

}  // namespace quorvik
