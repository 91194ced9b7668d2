// How much of the screen model a terminal shows. A terminal at least as large as the model shows all
// of it; the 80x25 screen on a terminal of exactly 24 rows (the size most terminals open with) is
// shown through a 24-row window, on rows 1-24, or on rows 2-25 while row 25 is in use. The taller
// screens have no window: they are adopted only from a terminal that already has all of their rows.
#pragma once

#include <string>
#include <vector>

#include "console/screen.hpp"

namespace newexp {

// The fewest terminal rows that show a `width` by `height` screen: its height, or 24 for the 80x25
// screen. It always needs its full width.
int least_rows(int width, int height);

// The rows of a `width` by `height` screen that a terminal of `rows` by `cols` shows; 0 when it is
// too small to show the screen.
int shown_rows(int rows, int cols, int width, int height);

// What a terminal of `rows` by `cols` too small for a `width` by `height` screen shows instead: the
// request to enlarge it to the least terminal that shows the screen, in lines broken at blanks to the
// terminal's width (a word longer than a row where the row ends), as many as it has rows. Without
// `last_cell` the last cell of the terminal's last row stays empty: a glyph there would scroll a
// terminal that wraps at once.
std::vector<std::string> size_request_lines(int width, int height, int rows, int cols, bool last_cell);

// The model row that a window of `window_rows` rows starts at: row 1, or the one that brings the last
// row into view while that holds a non-blank cell or the shown cursor.
int window_top(const Screen& screen, int window_rows);

}  // namespace newexp
