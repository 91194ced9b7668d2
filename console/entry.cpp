// The entry exchange: prompt, edited line, line end, item rules, and asking again until accepted; and
// the console as the line editor sees it.
#include "console/console.hpp"
#include "console/entry_items.hpp"
#include "console/line_editor.hpp"
#include "console/number_scan.hpp"

namespace newexp {
namespace {

constexpr std::string_view kRedo = "Redo from start";

}  // namespace

Text Console::edit_line() { return LineEditor(*this).run(); }

void Console::show_cursor(CursorShape shape) { screen_.cursor = {true, shape, pos_.row, pos_.col}; }

void Console::hide_cursor() { screen_.cursor.visible = false; }

void Console::switch_key_labels() { screen_.set_key_labels(!screen_.key_labels_on()); }

// After Enter: the line end, and the entry text into a redirected standard output.
void Console::end_entry_line(std::string_view line) {
  if (output_is_console()) {
    screen_next_line();
  } else {
    for (char c : line) stream_char(static_cast<std::uint8_t>(c));
    stream_char(ctrl::Enter);
    if (input_is_console()) screen_next_line();
  }
  flush();
}

void Console::redo_from_start(std::string_view message) {
  target_line_end();
  if (!message.empty()) {
    target_text(message);
    target_line_end();
  }
  target_text(kRedo);
  target_line_end();
  flush();
}

void Console::read_entry(std::string_view prompt, Single& target) {
  for (;;) {
    put_text(prompt);
    const Text line = edit_line();
    end_entry_line(line);
    const ScanResult scanned = scan_number(line, 0);
    if (scanned.failure != ScanFailure::None) {
      redo_from_start(failure_message(scanned.failure));
    } else if (!only_blanks_from(line, scanned.end)) {
      redo_from_start("");
    } else {
      target = scanned.value;
      return;
    }
  }
}

void Console::read_entry(std::string_view prompt, Text& target) {
  for (;;) {
    put_text(prompt);
    const Text line = edit_line();
    end_entry_line(line);
    if (const std::optional<Text> item = string_item(line)) {
      target = *item;
      return;
    }
    redo_from_start("");
  }
}

}  // namespace newexp
