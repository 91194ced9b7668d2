// The character path on the screen: printable characters, the control characters it acts on, and the
// next-line rule.
#include "console/console.hpp"

namespace newexp {

void Console::screen_next_line() {
  pos_.col = 1;
  if (pos_.row == screen_.last_row()) pos_.row = screen_.last_row() - 1;
  if (pos_.row == screen_.last_row() - 1) {
    screen_.scroll_area_up();
  } else {
    ++pos_.row;
  }
}

void Console::write_printable(std::uint8_t byte) {
  if (pos_.col > screen_.width()) screen_next_line();
  screen_.put(pos_.row, pos_.col, byte);
  ++pos_.col;
}

void Console::screen_char(std::uint8_t byte, Controls controls) {
  if (controls == Controls::ShowGlyphs || byte >= ctrl::FirstPrintable) {
    write_printable(byte);
    return;
  }
  const int width = screen_.width();
  const int last = screen_.last_row();
  switch (byte) {
    case ctrl::Bell: bell(); break;
    case ctrl::Tab:
      do write_printable(kBlank);
      while ((pos_.col - 1) % kTabWidth != 0);
      break;
    case ctrl::LineFeed:
    case ctrl::Enter: screen_next_line(); break;
    case ctrl::Home: pos_ = {1, 1}; break;
    case ctrl::ClearScreen:
      screen_.clear();
      pos_ = {1, 1};
      break;
    case ctrl::Right:  // wraps to the next row but never scrolls
      if (pos_.col < width) {
        ++pos_.col;
      } else if (pos_.row < last - 1) {
        pos_ = {pos_.row + 1, 1};
      }
      break;
    case ctrl::Left: pos_ = cell_before(pos_, width, last - 1); break;  // wraps to the row above
    case ctrl::Up:
      if (pos_.row > 1 && pos_.row < last) --pos_.row;
      break;
    case ctrl::Down:
      if (pos_.row < last - 1) ++pos_.row;
      break;
    default:  // not a control: shown as its glyph
      write_printable(byte);
      break;
  }
}

// The echo of an entry steps back from column 1 of any row but the first, the last row included.
void Console::step_back(std::size_t cells) {
  for (; cells > 0; --cells) pos_ = cell_before(pos_, screen_.width(), screen_.last_row());
}

}  // namespace newexp
