// The control sequences the terminal layer sends, taken from terminfo for the running terminal, with
// an xterm-compatible fallback.
#pragma once

#include <string>

#include "console/screen.hpp"
#include "platform/terminfo.hpp"

namespace newexp {

struct TerminalCaps {
  // Erasing fills with the current background colour, so the text attribute can be set explicitly.
  // Without it the text attribute is drawn in the terminal's default colours.
  bool back_colour_erase = true;
  bool utf8 = true;            // glyphs outside ASCII are sent as UTF-8
  bool linux_console = false;  // cursor shapes by the Linux console's own sequence
  std::string cursor_hide = "\x1b[?25l";
  std::string cursor_show = "\x1b[?25h";
  std::string bell_text = "\x07";
  std::string cursor_save =
      "\x1b"
      "7";
  std::string cursor_restore =
      "\x1b"
      "8";
  // Keypad transmit mode, as curses programs set it at start and reset it at every end (empty where
  // the entry has none).
  std::string keypad_transmit_on;
  std::string keypad_transmit_off;
  bool can_address_cursor = true;  // the entry has a cursor address (a dumb terminal has none)
  std::string cup_format;          // terminfo's cup when it is not the ANSI one (then used through tiparm)
  std::string csr_format;
  // These stay ANSI on every terminal: the sequences terminfo lists for them do more.
  std::string full_scroll_region = "\x1b[r";  // the whole screen scrolls again (this homes the cursor)
  std::string attributes_off = "\x1b[0m";
  std::string erase_screen = "\x1b[H\x1b[2J";  // homes the cursor

  // The ANSI sequences every target terminal understands (xterm, tmux, screen, rxvt, Linux console).
  static TerminalCaps ansi() { return TerminalCaps{}; }

  std::string move(int row, int col) const;              // 1-based
  std::string scroll_region(int top, int bottom) const;  // 1-based, inclusive
  std::string text_attribute() const;                    // SGR for the attribute 07
  std::string cursor_shape(CursorShape shape) const;     // after cursor_show
  // Puts back the cursor style the terminal reported at start (-1: unknown, the terminal's default).
  std::string restore_cursor_shape(int reported_style) const;
};

// The sequences that the terminal's terminfo entry gives. `utf8` says whether the locale's character
// set is UTF-8.
TerminalCaps read_terminal_caps(const Terminfo& terminfo, bool utf8);

}  // namespace newexp
