#include "vt/screen_window.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace newexp {

int least_rows(int width, int height) { return width == 80 && height == 25 ? 24 : height; }

int shown_rows(int rows, int cols, int width, int height) {
  if (cols < width || rows < least_rows(width, height)) return 0;
  return std::min(rows, height);
}

std::vector<std::string> size_request_lines(int width, int height, int rows, int cols, bool last_cell) {
  const std::string text = "Please enlarge the terminal to at least " + std::to_string(width) + "x" +
                           std::to_string(least_rows(width, height)) + " (it is " + std::to_string(cols) + "x" +
                           std::to_string(rows) + ")";
  const auto line_width = static_cast<std::size_t>(std::max(cols, 1));
  std::vector<std::string> lines(1);
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::string_view word = rest.substr(0, rest.find(' '));
    rest.remove_prefix(std::min(rest.size(), word.size() + 1));
    std::string_view part = word;
    while (!part.empty()) {
      std::string& line = lines.back();
      const std::size_t gap = line.empty() ? 0 : 1;
      if (line.size() + gap + part.size() <= line_width) {
        line += std::string(gap, ' ') + std::string(part);
        part = {};
      } else if (line.empty()) {
        line = part.substr(0, line_width);
        part.remove_prefix(line_width);
        lines.emplace_back();
      } else {
        lines.emplace_back();
      }
    }
  }
  if (lines.back().empty()) lines.pop_back();
  if (static_cast<int>(lines.size()) >= rows) {
    lines.resize(static_cast<std::size_t>(std::max(rows, 1)));
    if (!last_cell && lines.back().size() >= line_width) lines.back().resize(line_width - 1);
  }
  return lines;
}

int window_top(const Screen& screen, int window_rows) {
  const int last = screen.last_row();
  if (window_rows >= last) return 1;
  bool last_row_used = screen.cursor.visible && screen.cursor.row == last;
  for (int col = 1; col <= screen.width() && !last_row_used; ++col) last_row_used = screen.cell(last, col) != Cell{};
  return last_row_used ? last - window_rows + 1 : 1;
}

}  // namespace newexp
