// The console: the text screen and print position, printing to the screen or to a redirected standard
// output, the keyboard, and line entry. The chart program does all of its input and output here.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/io.hpp"
#include "console/screen.hpp"
#include "console/types.hpp"

namespace newexp {

struct ConsoleSetup {
  int width = 80;
  int height = 25;
  Display* display = nullptr;     // the terminal that shows the screen; none when no terminal is used
  ByteSink* stream = nullptr;     // standard output when it is not the console
  KeySource* keyboard = nullptr;  // the keyboard, when standard input is the console
  ByteSource* input = nullptr;    // standard input when it is not the console
};

struct Position {
  int row = 1;
  int col = 1;
  friend bool operator==(const Position&, const Position&) = default;
};

class Console {
 public:
  explicit Console(const ConsoleSetup& setup);

  // Output (each finishes its screen update before it returns).
  void clear_screen();
  void locate(int row, int col);
  void print_text(std::string_view text, Ending ending);
  void print_number(Single value, Ending ending);
  void print_number(Double value, Ending ending);
  void tab_to(int n);
  void new_line();
  void put_text(std::string_view text);

  // Keyboard.
  Text poll_key();
  // Lets the key wait idle until a key may have come, instead of spinning.
  void idle();
  [[noreturn]] void break_program();

  // Entries: prompt, read and edit a line, convert it, ask again until it is accepted.
  void read_entry(std::string_view prompt, Single& target);
  void read_entry(std::string_view prompt, Text& target);

  // Ends the program with a fatal run-time error: a line end, the message, a line end.
  [[noreturn]] void fatal_error(std::string_view message);

  // At every end: the key label row off, the cursor shown at the print position, output flushed.
  void shutdown();

  // Brings the terminal and the stream up to date.
  void flush();

  // For the line editor and tests.
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Position position() const { return pos_; }
  void set_position(Position p) { pos_ = p; }
  int stream_column() const { return stream_col_; }
  bool output_is_console() const { return stream_ == nullptr; }
  bool input_is_console() const { return input_ == nullptr; }
  bool has_screen() const { return display_ != nullptr; }

  // The character path on the screen: controls act (when `controls`) or show as glyphs.
  void screen_char(std::uint8_t byte, bool controls = true);
  // The next-line rule on the screen.
  void screen_next_line();
  void bell() { screen_.ring_bell(); }

 private:
  friend class LineEditor;

  bool printing_to_screen() const { return stream_ == nullptr; }
  int target_column() const;
  void fit(std::size_t length);
  void target_char(std::uint8_t byte);
  void target_line_end();
  void stream_char(std::uint8_t byte);
  void write_printable(std::uint8_t byte);
  void print_item(std::string_view text, Ending ending);

  // Keyboard internals.
  KeyPress read_key();
  void break_line_end(Position& cursor);
  void break_text(Position& cursor, std::string_view text);
  Text edit_line();
  void end_entry_line(std::string_view line);
  void redo_from_start(std::string_view message);

  Screen screen_;
  Display* display_;
  ByteSink* stream_;
  KeySource* keyboard_;
  ByteSource* input_;
  Position pos_;
  int stream_col_ = 1;
  bool cr_seen_ = false;  // redirected input: the last byte ended a line with a carriage return
};

}  // namespace newexp
