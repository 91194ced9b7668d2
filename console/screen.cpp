/*
 * Keeps the cells row by row in one vector, so a scroll is a block copy followed by a blanked row.
 * Clears and scrolls also record an event for the display, while put and blank_row change cells
 * only.
 */
#include "console/screen.hpp"

#include <algorithm>
#include <string>

namespace newexp {

Screen::Screen(int width, int height)
    : width_(width), height_(height), cells_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

void Screen::put(int row, int col, std::uint8_t ch) { cells_[index(row, col)] = Cell{ch, kTextAttribute}; }

void Screen::blank_row(int row) {
  std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(index(row, 1)), width_, Cell{});
}

void Screen::clear() {
  std::fill(cells_.begin(), cells_.end(), Cell{});
  // The bell count is kept.
  changes_.events.clear();  // nothing that happened before a clear can still be seen
  changes_.events.push_back(ScreenEvent::Clear);
  // Must follow the fill, which would wipe the labels.
  if (key_labels_on_) draw_key_labels();
}

void Screen::scroll_area_up() {
  const int bottom = height_ - 1;
  // The end is exclusive: it is the first cell of the last row, which therefore stays. The ranges
  // overlap, which std::copy allows because the destination starts before the source.
  std::copy(cells_.begin() + static_cast<std::ptrdiff_t>(index(2, 1)),
            cells_.begin() + static_cast<std::ptrdiff_t>(index(bottom + 1, 1)),
            cells_.begin() + static_cast<std::ptrdiff_t>(index(1, 1)));
  blank_row(bottom);
  changes_.events.push_back(ScreenEvent::ScrollArea);
}

void Screen::scroll_all_up() {
  std::copy(cells_.begin() + static_cast<std::ptrdiff_t>(index(2, 1)), cells_.end(), cells_.begin());
  blank_row(height_);
  changes_.events.push_back(ScreenEvent::ScrollAll);
}

void Screen::set_key_labels(bool on) {
  key_labels_on_ = on;
  if (on) {
    draw_key_labels();
  } else {
    blank_row(height_);
  }
}

// Label k is the number k followed by blanks up to 8 columns: 1 in column 1, 2 in column 9, ...
void Screen::draw_key_labels() {
  blank_row(height_);
  // A width of 80 gives labels 1 to 10, the last in columns 73 and 74; columns beyond a multiple
  // of 8 stay blank.
  for (int k = 1; k <= width_ / 8; ++k) {
    const std::string label = std::to_string(k);
    for (std::size_t i = 0; i < label.size(); ++i) {
      put(height_, (k - 1) * 8 + 1 + static_cast<int>(i), static_cast<std::uint8_t>(label[i]));
    }
  }
}

}  // namespace newexp
