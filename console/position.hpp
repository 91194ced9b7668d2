// A cell of the screen as the print position names it, and the step back over the cells of a text.
#pragma once

#include <algorithm>

namespace newexp {

struct Position {
  int row = 1;
  int col = 1;
  friend bool operator==(const Position&, const Position&) = default;
};

// The cell before `p` on a screen `width` columns wide. Column 1 of rows 2 to `last_wrapping_row`
// goes to the last column of the row above; column 1 of any other row stays where it is. A position
// past the right edge steps onto the last column.
constexpr Position cell_before(Position p, int width, int last_wrapping_row) {
  if (p.col > 1) return {p.row, std::min(p.col - 1, width)};
  if (p.row > 1 && p.row <= last_wrapping_row) return {p.row - 1, width};
  return p;
}

}  // namespace newexp
