// The console's operations: clearing, locating, printing, the tab, fatal errors and the last update.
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

// ---- The operations -------------------------------------------------------------------------------

void Console::print_item(std::string_view text, Ending ending) {
  fit(text.size());
  target_text(text);
  if (ending == Ending::EndLine) target_line_end();
  flush();
}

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
  target_text(text);
  flush();
}

void Console::fatal_error(std::string_view message) {
  target_line_end();
  target_text(message);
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
