// The control sequences the terminal layer sends, as strings that its platform fills in (on Unix from
// the running terminal's terminfo entry), with an xterm-compatible set for a terminal that has no entry.
// What an entry lacks is done without: no sequence of another terminal is ever sent to it.
#pragma once

#include <optional>
#include <string>

#include "console/screen.hpp"

namespace newexp {

// Fills the numbers p1 and p2 into a parameterized capability of the platform's own terminal database
// (tiparm on Unix); nothing when it cannot.
using ParameterFormatter = std::optional<std::string> (*)(const std::string& format, int p1, int p2);

namespace ansi_format {
// The ANSI forms of the parameterized capabilities, formatted directly where an entry has them.
inline constexpr const char* kCursorAddress = "\x1b[%i%p1%d;%p2%dH";
inline constexpr const char* kScrollRegion = "\x1b[%i%p1%d;%p2%dr";
inline constexpr const char* kCursorForward = "\x1b[%p1%dC";
inline constexpr const char* kCursorBack = "\x1b[%p1%dD";
inline constexpr const char* kCursorStyle = "\x1b[%p1%d q";
}  // namespace ansi_format

struct TerminalCaps {
  // Erasing fills with the current background colour, so the text attribute can be set explicitly.
  // Without it the text attribute is drawn in the terminal's default colours.
  bool back_colour_erase = true;
  bool utf8 = true;            // glyphs outside ASCII are sent as UTF-8
  bool linux_console = false;  // cursor shapes by the Linux console's own sequence
  // A glyph in the last column wraps (auto_margin); the wrap waits for the next glyph (pending_wrap).
  // Without the wait, a glyph in the bottom right corner would scroll the whole screen.
  bool auto_margin = true;
  bool pending_wrap = true;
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
  // OSC 112 puts the terminal's own cursor colour back: false where the entry shows otherwise (it
  // sets the cursor colour, Cs, but has no reset, Cr).
  bool cursor_colour_reset = true;
  std::string line_start = "\r";
  std::string line_down = "\n";    // one row down, from a row above the bottom of the scroll region
  std::string scroll_line = "\n";  // at the bottom of the scroll region: its rows move up
  std::string forward_one = "\x1b[C";
  std::string back_one = "\b";
  std::string erase_to_line_end = "\x1b[K";
  std::string erase_screen = "\x1b[H\x1b[2J";  // homes the cursor
  std::string attributes_off = "\x1b[0m";
  std::string text_colours = "\x1b[0;37;40m";  // light grey on black; empty without colours
  // Parameterized: the ANSI forms above are formatted directly, other ones through tiparm; empty
  // where the entry lacks them.
  std::string cup_format = ansi_format::kCursorAddress;
  std::string csr_format = ansi_format::kScrollRegion;
  std::string cuf_format = ansi_format::kCursorForward;
  std::string cub_format = ansi_format::kCursorBack;
  std::string cursor_style_format = ansi_format::kCursorStyle;
  // Formats the forms that are not the ANSI ones; without it only those are sent.
  ParameterFormatter format_parameters = nullptr;

  // The ANSI sequences every target terminal understands (xterm, tmux, screen, rxvt, Linux console).
  static TerminalCaps ansi() { return TerminalCaps{}; }

  std::string move(int row, int col) const;  // 1-based
  bool has_scroll_region() const { return !csr_format.empty(); }
  std::string scroll_region(int top, int bottom) const;  // 1-based, inclusive
  // Whether setting the scroll region is known to home the cursor (the ANSI form does).
  bool scroll_region_homes_cursor() const { return csr_format == ansi_format::kScrollRegion; }
  // The whole screen of `rows` rows scrolls again.
  std::string full_scroll_region(int rows) const;
  // Relative moves, empty where the entry has none.
  std::string cursor_forward(int n) const;
  std::string cursor_back(int n) const;
  std::string text_attribute() const;                 // the attribute 07
  std::string cursor_shape(CursorShape shape) const;  // after cursor_show; empty where it has none
  // Puts back the cursor style the terminal reported at start (-1: unknown, the terminal's default).
  std::string restore_cursor_shape(int reported_style) const;
  // A parameterized form with its numbers filled in; empty when it cannot be.
  std::string formatted(const std::string& format, int p1, int p2 = 0) const;
};

}  // namespace newexp
