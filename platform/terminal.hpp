// The user's terminal: raw mode, capabilities, size, and drawing the screen model on it. Everything
// changed at start is undone at every end.
#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/io.hpp"
#include "platform/renderer.hpp"
#include "platform/terminfo.hpp"
#include "platform/terminfo_keys.hpp"

namespace newexp {

struct TerminalSize {
  int rows = 25;
  int cols = 80;
};

// The screen model's size for a terminal: 40 columns only on a terminal exactly 40 wide, 43 or 50
// rows only on one exactly that tall, otherwise 80 by 25 (on a terminal of 24 rows and at least 80
// columns shown through a 24-row window).
TerminalSize screen_size_for(TerminalSize terminal);

class Terminal final : public Display {
 public:
  // The terminal of standard output, else of standard input; nothing when neither is one.
  static std::unique_ptr<Terminal> open(bool stdin_is_tty, bool stdout_is_tty);
  ~Terminal() override;

  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void present(const Screen& screen, ScreenChanges changes) override;

  // Where key presses and the terminal's replies are read.
  int input_fd() const { return input_fd_; }
  bool utf8() const { return caps_utf8_; }
  bool linux_console() const { return renderer_.caps().linux_console; }
  // The key strings of the terminal's terminfo entry, for its keyboard.
  const std::vector<KeySequence>& key_sequences() const { return key_sequences_; }
  TerminalSize size() const;
  // The terminal is too small for the screen and asks to be enlarged: no key is taken meanwhile.
  bool showing_size_request() const { return size_request_shown_; }

  // Asks for the cursor style and the keyboard protocol; the answers come back through the keyboard.
  void send_queries();
  void set_reported_cursor_style(int style);
  // The terminal can report keys in the CSI u form: ask for it, so that Ctrl+Pause is Ctrl-Break.
  void enable_keyboard_protocol();

  // After a resize or a continue: the whole screen is drawn again.
  void redraw(Screen& screen);
  // After a continue: the program's terminal mode again.
  void resume();

  // Puts the terminal back as it was found, the cursor shown at (row, col). Idempotent.
  void restore(int row, int col);

 private:
  Terminal(int output_fd, int input_fd, bool owns_output, bool owns_input, const termios& saved,
           std::optional<Terminfo> terminfo, bool utf8);
  void enter_program_mode();
  void write_all(std::string_view bytes);
  void arm_emergency_restore();
  std::string keyboard_protocol_off() const;
  void show_size_request(const Screen& screen, TerminalSize now);

  int output_fd_;
  int input_fd_;
  bool owns_output_;
  bool owns_input_;
  termios saved_mode_;
  std::optional<Terminfo> terminfo_;  // kept current while the terminal is in use
  bool caps_utf8_;
  Renderer renderer_;
  std::vector<KeySequence> key_sequences_;
  int reported_cursor_style_ = -1;
  bool keyboard_protocol_on_ = false;
  bool restored_ = false;
  bool broken_ = false;  // writes failed: the terminal is gone
  TerminalSize size_;    // as last asked: at start and after each resize
  bool size_request_shown_ = false;
  TerminalSize request_size_;
  std::string out_;
};

}  // namespace newexp
