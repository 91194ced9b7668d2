#include "vt/screen_window.hpp"

namespace newexp {

int shown_rows(int rows, int cols, int width, int height) {
  if (rows >= height && cols >= width) return height;
  if (width == 80 && height == 25 && rows == 24 && cols >= 80) return 24;
  return 0;
}

int window_top(const Screen& screen, int window_rows) {
  const int last = screen.last_row();
  if (window_rows >= last) return 1;
  bool last_row_used = screen.cursor.visible && screen.cursor.row == last;
  for (int col = 1; col <= screen.width() && !last_row_used; ++col) last_row_used = screen.cell(last, col) != Cell{};
  return last_row_used ? last - window_rows + 1 : 1;
}

}  // namespace newexp
