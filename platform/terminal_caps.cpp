#include "platform/terminal_caps.hpp"

#include <curses.h>
#include <term.h>

#include <string_view>

namespace newexp {
namespace {

constexpr std::string_view kAnsiCup = "\x1b[%i%p1%d;%p2%dH";
constexpr std::string_view kAnsiCsr = "\x1b[%i%p1%d;%p2%dr";

// A padding mark such as $<5> is meant for real hardware terminals; nothing here needs it.
std::string without_padding(std::string s) {
  for (std::size_t at = s.find("$<"); at != std::string::npos; at = s.find("$<")) {
    const std::size_t close = s.find('>', at);
    if (close == std::string::npos) break;
    s.erase(at, close - at + 1);
  }
  return s;
}

}  // namespace

std::string TerminalCaps::move(int row, int col) const {
  if (!cup_format.empty()) return tiparm(cup_format.c_str(), row - 1, col - 1);
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

std::string TerminalCaps::scroll_region(int top, int bottom) const {
  if (!csr_format.empty()) return tiparm(csr_format.c_str(), top - 1, bottom - 1);
  return "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
}

std::string TerminalCaps::text_attribute() const { return back_colour_erase ? "\x1b[0;37;40m" : attributes_off; }

// Overwrite mode shows an underline, insert mode a block (the Linux console has a true lower half).
std::string TerminalCaps::cursor_shape(CursorShape shape) const {
  if (linux_console) return shape == CursorShape::Underline ? "\x1b[?2c" : "\x1b[?4c";
  return shape == CursorShape::Underline ? "\x1b[3 q" : "\x1b[1 q";
}

std::string TerminalCaps::restore_cursor_shape(int reported_style) const {
  if (linux_console) return "\x1b[?0c";
  return "\x1b[" + std::to_string(reported_style < 0 ? 0 : reported_style) + " q";
}

TerminalCaps read_terminal_caps(const Terminfo& terminfo, bool utf8) {
  TerminalCaps caps;
  caps.utf8 = utf8;
  const auto sequence = [&terminfo](const char* capability, const std::string& fallback) {
    return without_padding(terminfo.string_of(capability).value_or(fallback));
  };
  const std::string_view name = terminfo.name();
  caps.linux_console = name == "linux" || name.starts_with("linux-");
  // tmux clears with the current background although its terminfo entries do not say so.
  caps.back_colour_erase = terminfo.has_flag("bce") || name.starts_with("tmux");
  caps.cursor_hide = sequence("civis", caps.cursor_hide);
  caps.cursor_show = sequence("cnorm", caps.cursor_show);
  caps.bell_text = sequence("bel", caps.bell_text);
  caps.cursor_save = sequence("sc", caps.cursor_save);
  caps.cursor_restore = sequence("rc", caps.cursor_restore);
  caps.keypad_transmit_on = sequence("smkx", "");
  caps.keypad_transmit_off = sequence("rmkx", "");
  caps.can_address_cursor = terminfo.string_of("cup").has_value();
  const std::string cup = sequence("cup", std::string(kAnsiCup));
  if (cup != kAnsiCup) caps.cup_format = cup;
  const std::string csr = sequence("csr", std::string(kAnsiCsr));
  if (csr != kAnsiCsr) caps.csr_format = csr;
  return caps;
}

}  // namespace newexp
