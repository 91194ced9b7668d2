// Printing: the character path, the next-line rule, the fit rule, and the stream target.
#include "console/console.hpp"

#include <algorithm>
#include <utility>

#include "console/number_text.hpp"

namespace newexp {

Console::Console(const ConsoleSetup& setup)
    : screen_(setup.width, setup.height),
      display_(setup.display),
      stream_(setup.stream),
      keyboard_(setup.keyboard),
      input_(setup.input) {}

void Console::flush() {
  ScreenChanges changes = screen_.take_changes();  // taken also without a display, so none pile up
  if (display_ != nullptr) display_->present(screen_, std::move(changes));
}

// ---- The screen ----------------------------------------------------------------------------------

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

void Console::screen_char(std::uint8_t byte, bool controls) {
  if (!controls || byte >= 32) {
    write_printable(byte);
    return;
  }
  const int width = screen_.width();
  const int last = screen_.last_row();
  switch (byte) {
    case 7: bell(); break;
    case 9:
      do write_printable(kBlank);
      while ((pos_.col - 1) % 8 != 0);
      break;
    case 10:
    case 13: screen_next_line(); break;
    case 11: pos_ = {1, 1}; break;
    case 12:
      screen_.clear();
      pos_ = {1, 1};
      break;
    case 28:  // right; wraps to the next row but never scrolls
      if (pos_.col < width) {
        ++pos_.col;
      } else if (pos_.row < last - 1) {
        pos_ = {pos_.row + 1, 1};
      }
      break;
    case 29:  // left; wraps to the row above
      if (pos_.col > 1) {
        pos_.col = std::min(pos_.col - 1, width);
      } else if (pos_.row > 1 && pos_.row < last) {
        pos_ = {pos_.row - 1, width};
      }
      break;
    case 30:
      if (pos_.row > 1 && pos_.row < last) --pos_.row;
      break;
    case 31:
      if (pos_.row < last - 1) ++pos_.row;
      break;
    default:  // not a control: shown as its glyph
      write_printable(byte);
      break;
  }
}

// ---- The output target: the screen, or standard output as a stream --------------------------------

void Console::stream_char(std::uint8_t byte) {
  if (byte == 13 || byte == 10) {
    stream_->write("\r\n");
    stream_col_ = 1;
    return;
  }
  const char c = static_cast<char>(byte);
  stream_->write(std::string_view(&c, 1));
  if (byte >= 32) ++stream_col_;  // other control bytes take no column
}

void Console::target_char(std::uint8_t byte) {
  if (printing_to_screen()) {
    screen_char(byte);
  } else {
    stream_char(byte);
  }
}

void Console::target_line_end() {
  if (printing_to_screen()) {
    screen_next_line();
  } else {
    stream_char(13);
  }
}

int Console::target_column() const { return printing_to_screen() ? pos_.col : stream_col_; }

// An item that does not fit in the rest of the line starts on the next one, unless it already
// starts a line (then it wraps).
void Console::fit(std::size_t length) {
  const long remaining = static_cast<long>(screen_.width()) - (target_column() - 1);
  if (static_cast<long>(length) > remaining && target_column() != 1) target_line_end();
}

void Console::print_item(std::string_view text, Ending ending) {
  fit(text.size());
  for (char c : text) target_char(static_cast<std::uint8_t>(c));
  if (ending == Ending::EndLine) target_line_end();
  flush();
}

// ---- The operations -------------------------------------------------------------------------------

void Console::clear_screen() {
  screen_.clear();
  pos_ = {1, 1};
  flush();
}

void Console::locate(int row, int col) {
  const int max_row = screen_.key_labels_on() ? screen_.last_row() - 1 : screen_.last_row();
  if (row < 1 || row > max_row || col < 1 || col > screen_.width()) fatal_error("Illegal function call");
  pos_ = {row, col};
  flush();
}

void Console::print_text(std::string_view text, Ending ending) { print_item(text, ending); }

void Console::print_number(Single value, Ending ending) { print_item(format_number(value) + " ", ending); }

void Console::print_number(Double value, Ending ending) { print_item(format_number(value) + " ", ending); }

void Console::tab_to(int n) {
  const int width = screen_.width();
  const int target = std::max(n - 1, 0) % width;
  int current = target_column() - 1;
  if (target < current) {
    target_line_end();
    current = 0;
  }
  for (; current < target; ++current) target_char(kBlank);
  flush();
}

void Console::new_line() {
  target_line_end();
  flush();
}

void Console::put_text(std::string_view text) {
  for (char c : text) target_char(static_cast<std::uint8_t>(c));
  flush();
}

void Console::fatal_error(std::string_view message) {
  target_line_end();
  for (char c : message) target_char(static_cast<std::uint8_t>(c));
  target_line_end();
  flush();
  throw ProgramEnd{1};
}

void Console::shutdown() {
  if (screen_.key_labels_on()) screen_.set_key_labels(false);
  screen_.cursor.visible = true;
  screen_.cursor.row = pos_.row;
  screen_.cursor.col = std::min(pos_.col, screen_.width());
  flush();
  if (stream_ != nullptr) stream_->flush();
}

}  // namespace newexp
