// How much of the screen model a terminal shows. A terminal at least as large as the model shows all
// of it; the 80x25 screen on a terminal of exactly 24 rows (the size most terminals open with) is
// shown through a 24-row window, on rows 1-24, or on rows 2-25 while row 25 is in use.
#pragma once

#include "console/screen.hpp"

namespace newexp {

// The rows of a `width` by `height` screen that a terminal of `rows` by `cols` shows; 0 when it is
// too small to show the screen.
int shown_rows(int rows, int cols, int width, int height);

// The model row that a window of `window_rows` rows starts at: row 1, or the one that brings the last
// row into view while that holds a non-blank cell or the shown cursor.
int window_top(const Screen& screen, int window_rows);

}  // namespace newexp
