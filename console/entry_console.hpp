// What the line editor needs of the console around it, and no more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/io.hpp"
#include "console/key_press.hpp"
#include "console/position.hpp"
#include "console/screen.hpp"

namespace newexp {

class EntryConsole {
 public:
  // The screen shows the entry while it is typed.
  virtual bool echoes_entry() const = 0;
  // The keys are the bytes of a redirected standard input.
  virtual bool reads_redirected_input() const = 0;

  // Writes the byte's glyph at the print position through the character path (wrapping, scrolling).
  virtual void echo(std::uint8_t byte) = 0;
  virtual Position position() const = 0;
  virtual void set_position(Position p) = 0;
  // Moves the print position back over `cells` cells of the echo, to the row above from column 1.
  virtual void step_back(std::size_t cells) = 0;
  // The print position stands behind the last column (after a character written there).
  virtual bool past_right_edge() const = 0;

  // A key typed ahead on the keyboard, or nothing.
  virtual std::optional<KeyPress> waiting_key() = 0;
  // Brings the screen up to date and waits for the next key of the entry: from a redirected input the
  // next byte of the line (its end ends the program with a fatal error).
  virtual KeyPress next_entry_key() = 0;

  virtual void bell() = 0;
  // The cursor at the print position, in the given shape.
  virtual void show_cursor(CursorShape shape) = 0;
  virtual void hide_cursor() = 0;
  virtual void switch_key_labels() = 0;
  // Brings the terminal and the stream up to date.
  virtual void flush() = 0;
  // The break sequence on the screen or the stream; the program ends there.
  [[noreturn]] void break_program() {
    show_break();
    throw ProgramEnd{0};
  }

 private:
  virtual void show_break() = 0;

 protected:
  ~EntryConsole() = default;
};

}  // namespace newexp
