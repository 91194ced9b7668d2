// The user's terminal: raw mode, capabilities, size, and drawing the screen model on it. Everything
// changed at start is undone at every end.
#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/io.hpp"
#include "platform/posix/terminfo.hpp"
#include "platform/posix/terminfo_keys.hpp"
#include "vt/renderer.hpp"
#include "vt/terminal_answers.hpp"

namespace newexp {

struct TerminalSize {
  int rows = 25;
  int cols = 80;
};

// The screen model's size for a terminal: 40 columns only on a terminal exactly 40 wide, 43 or 50
// rows only on one exactly that tall, otherwise 80 by 25 (on a terminal of 24 rows and at least 80
// columns shown through a 24-row window).
TerminalSize screen_size_for(TerminalSize terminal);

// The terminal cannot be the screen (it cannot position the cursor, or its mode cannot be read or
// set): what() says why and what to do. Nothing has been sent to it and its mode is as it was.
class TerminalUnusable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Terminal final : public Display {
 public:
  // The terminal of standard output, else of standard input; nothing when neither is one. Throws
  // TerminalUnusable when there is one that cannot be used.
  static std::unique_ptr<Terminal> open(bool stdin_is_tty, bool stdout_is_tty);
  ~Terminal() override;

  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void present(const Screen& screen, ScreenChanges changes) override;

  // Where key presses and the terminal's replies are read.
  int input_fd() const { return input_fd_; }
  bool utf8() const { return caps_utf8_; }
  // The key strings of the terminal's terminfo entry, for its keyboard.
  const std::vector<KeySequence>& key_sequences() const { return key_sequences_; }
  TerminalSize size() const;
  // The terminal is too small for the screen and asks to be enlarged: no key is taken meanwhile.
  bool showing_size_request() const { return size_request_shown_; }

  // Asks for the cursor style, the terminal's name and version, the cursor colour and, where its keys
  // are read (`keys_read`), the keyboard protocol and how Meta is sent; the answers come back through
  // the keyboard, the device attributes last. The queries sent, in order: none when the terminal is
  // not one to ask.
  std::vector<Query> send_queries(bool keys_read);
  // The answers. Those that return a value return true when the screen is to be presented again:
  // the cursor's shape can be shown now.
  bool take_cursor_style(int style);
  bool take_terminal_version(std::string_view version);
  // The terminal can report keys in the CSI u form: ask for it, so that Ctrl+Pause is Ctrl-Break.
  void enable_keyboard_protocol();
  // The terminal's answer about one of its private modes.
  void take_mode_report(int mode, int value);
  // The terminal's cursor colour as it reported it.
  void take_cursor_colour(std::string_view colour);
  // The terminal has answered the device attributes request, which comes after every other answer.
  bool take_device_attributes();
  // The terminal is in the program's mode: its input may be read.
  bool in_program_mode() const { return in_program_mode_ && !restored_; }

  // After a resize or a continue: the whole screen is drawn again.
  void redraw(Screen& screen);
  // After a continue: the program's terminal mode again, where a stop put the terminal back. True
  // when the terminal is in the program's mode, to be drawn again.
  bool resume();

  // Puts the terminal back as it was found, the cursor shown at (row, col). Idempotent. False, after
  // a message on standard error, when the terminal could not be put back.
  bool restore(int row, int col);

 private:
  enum class Mode { KeypadTransmit, MetaSendsEscape, CursorColour, KeyboardProtocol };

  Terminal(int output_fd, int input_fd, bool owns_output, bool owns_input, const termios& saved,
           std::optional<Terminfo> terminfo, bool utf8);
  // Raw mode and the modes wanted. At start a failure throws TerminalUnusable, later it ends the
  // program.
  void enter_program_mode(bool at_start);
  // Sends the modes wanted that are not set yet, and arms the emergency restore for them.
  void set_wanted_modes();
  void write_all(std::string_view bytes);
  bool speaks_ansi() const;
  void arm_emergency_restore();
  // What undoes the modes set, the last set first.
  std::string modes_off() const;
  void show_size_request(const Screen& screen, TerminalSize now);
  // The terminal has shown that it draws the cursor styles: true when they are new.
  bool learn_cursor_styles();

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
  bool version_answered_ = false;
  // The modes wanted while the program runs, from the terminal's answers.
  bool keyboard_protocol_wanted_ = false;
  bool meta_sends_escape_wanted_ = false;
  bool cursor_colour_answered_ = false;
  std::string cursor_colour_back_;  // what puts the cursor colour back; empty: it is not set
  bool device_attributes_answered_ = false;
  // The modes sent to the terminal since it last entered the program's mode, in the order sent:
  // exactly these are undone, each once, the last first.
  std::vector<Mode> set_;
  bool in_program_mode_ = false;
  bool restored_ = false;
  bool broken_ = false;  // writes failed: the terminal is gone
  TerminalSize size_;    // as last asked: at start and after each resize
  bool size_request_shown_ = false;
  TerminalSize request_size_;
  std::string out_;
};

}  // namespace newexp
