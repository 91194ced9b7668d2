// The console: the text screen and print position, printing to the screen or to a redirected standard
// output, the keyboard, and line entry. The chart program does all of its input and output here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/entry_console.hpp"
#include "console/io.hpp"
#include "console/position.hpp"
#include "console/redirected_input.hpp"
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

// What the character path does with a control character: act on it, or show its glyph.
enum class Controls { Act, ShowGlyphs };

class Console final : public EntryConsole {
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
  using EntryConsole::break_program;  // the break sequence; the program ends there

  // Entries: prompt, read and edit a line, convert it, ask again until it is accepted.
  void read_entry(std::string_view prompt, Single& target);
  void read_entry(std::string_view prompt, Text& target);

  // Ends the program with a fatal run-time error: a line end, the message, a line end.
  [[noreturn]] void fatal_error(std::string_view message);

  // At every end: the key label row off, the cursor shown at the print position, output flushed.
  void shutdown();

  // Brings the terminal and the stream up to date.
  void flush() override;

  // The character path on the screen.
  void screen_char(std::uint8_t byte, Controls controls = Controls::Act);

  // For tests.
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Position position() const override { return pos_; }
  int stream_column() const { return stream_col_; }

 private:
  // The line editor's view of the console.
  bool echoes_entry() const override { return display_ != nullptr; }
  bool reads_redirected_input() const override { return input_.present(); }
  void echo(std::uint8_t byte) override { screen_char(byte, Controls::ShowGlyphs); }
  void set_position(Position p) override { pos_ = p; }
  void step_back(std::size_t cells) override;
  bool past_right_edge() const override { return pos_.col > screen_.width(); }
  std::optional<KeyPress> waiting_key() override;
  KeyPress next_entry_key() override;
  void show_cursor(CursorShape shape) override;
  void hide_cursor() override;
  void switch_key_labels() override;
  void show_break() override;
  void bell() override { screen_.ring_bell(); }

  // Printing: the screen's next-line rule, and the target (the screen or the stream).
  void screen_next_line();
  bool output_is_console() const { return stream_ == nullptr; }  // else printing goes to the stream
  int target_column() const;
  void fit(std::size_t length);
  void target_char(std::uint8_t byte);
  void target_text(std::string_view text);
  void target_line_end();
  void stream_char(std::uint8_t byte);
  void write_printable(std::uint8_t byte);
  void print_item(std::string_view text, Ending ending);

  // The break sequence.
  void break_line_end(Position& cursor);
  void break_text(Position& cursor, std::string_view text);

  // Keys and entries.
  bool input_is_console() const { return !input_.present(); }  // else keys are redirected bytes
  Text edit_line();
  void end_entry_line(std::string_view line);
  void redo_from_start(std::string_view message);

  Screen screen_;
  Display* display_;
  ByteSink* stream_;
  KeySource* keyboard_;
  RedirectedInput input_;
  Position pos_;
  int stream_col_ = 1;
};

}  // namespace newexp
