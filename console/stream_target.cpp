// Where printed text goes: the screen, or standard output as a stream; and the fit rule that starts an
// item on a new line of either.
#include "console/console.hpp"

namespace newexp {

void Console::stream_char(std::uint8_t byte) {
  if (byte == ctrl::Enter || byte == ctrl::LineFeed) {
    stream_->write("\r\n");
    stream_col_ = 1;
    return;
  }
  const char c = static_cast<char>(byte);
  stream_->write(std::string_view(&c, 1));
  if (byte >= ctrl::FirstPrintable) ++stream_col_;  // other control bytes take no column
}

void Console::target_char(std::uint8_t byte) {
  if (output_is_console()) {
    screen_char(byte);
  } else {
    stream_char(byte);
  }
}

void Console::target_text(std::string_view text) {
  for (char c : text) target_char(static_cast<std::uint8_t>(c));
}

void Console::target_line_end() {
  if (output_is_console()) {
    screen_next_line();
  } else {
    stream_char(ctrl::Enter);
  }
}

int Console::target_column() const { return output_is_console() ? pos_.col : stream_col_; }

// An item that does not fit in the rest of the line starts on the next one, unless it already
// starts a line (then it wraps).
void Console::fit(std::size_t length) {
  const long remaining = static_cast<long>(screen_.width()) - (target_column() - 1);
  if (static_cast<long>(length) > remaining && target_column() != 1) target_line_end();
}

}  // namespace newexp
