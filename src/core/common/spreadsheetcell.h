#pragma once
// Cells of the comma- and tab-separated files the program writes, made safe
// to open in a spreadsheet. A spreadsheet takes a cell that begins with "=",
// "+", "-", "@", a tab or a carriage return as a formula and runs it; a
// contract number or folder name from a delivered file could so run a
// command on the forester's machine. Such a cell is written with a leading
// apostrophe, which spreadsheets read as "this is text" and do not show.
// A cell that is a plain number ("-12.5", "+3", "1e-5") is left as it is.
#include <string>
#include <string_view>

namespace quorvik {

// Whether a spreadsheet would read the cell as a formula.
bool looksLikeFormula(std::string_view cell);

// The cell with a leading apostrophe when it looks like a formula.
std::string spreadsheetSafe(std::string_view cell);

}  // namespace quorvik
