#include "platform/posix/terminfo_caps.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace newexp {
namespace {

constexpr std::string_view kAnsiAttributesOff = "\x1b[0m";

// A padding mark such as $<5> is meant for real hardware terminals; nothing here needs it.
std::string without_padding(std::string s) {
  for (std::size_t at = s.find("$<"); at != std::string::npos; at = s.find("$<")) {
    const std::size_t close = s.find('>', at);
    if (close == std::string::npos) break;
    s.erase(at, close - at + 1);
  }
  return s;
}

// The entry's format with its parameters filled in; empty for a malformed one.
std::string formatted(const std::string& format, int p1, int p2 = 0) {
  return parameterized(format, p1, p2).value_or("");
}

std::string without(std::string s, std::string_view part) {
  for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part)) s.erase(at, part.size());
  return s;
}

// The parameters of a lone SGR sequence (CSI parameters m), nothing when `s` is something else.
std::optional<std::string> sgr_parameters(std::string_view s) {
  if (!s.starts_with("\x1b[") || !s.ends_with('m') || s.size() < 3) return std::nullopt;
  const std::string_view parameters = s.substr(2, s.size() - 3);
  if (parameters.find_first_not_of("0123456789;") != std::string_view::npos) return std::nullopt;
  return std::string(parameters);
}

// An attribute reset that only resets the attributes: the SGR reset, with the designation of ASCII as
// the character set that some entries add (the program never selects another one).
bool is_plain_sgr_reset(const std::string& sgr0) {
  const std::optional<std::string> parameters = sgr_parameters(without(without(sgr0, "\x1b(B"), "\x0f"));
  return parameters && parameters->find_first_not_of("0;") == std::string::npos;
}

// Light grey on black in the entry's colour sequences, after its attribute reset; one SGR where all
// of them are SGR sequences.
std::string text_colours_of(const std::string& attributes_off, const std::string& foreground,
                            const std::string& background) {
  const std::optional<std::string> fg = sgr_parameters(foreground);
  const std::optional<std::string> bg = sgr_parameters(background);
  if (attributes_off == kAnsiAttributesOff && fg && bg) return "\x1b[0;" + *fg + ";" + *bg + "m";
  return attributes_off + foreground + background;
}

std::optional<std::string> tiparm_format(const std::string& format, int p1, int p2) {
  return parameterized(format, p1, p2);
}

}  // namespace

TerminalCaps read_terminal_caps(const Terminfo& terminfo, bool utf8) {
  TerminalCaps caps;
  caps.format_parameters = tiparm_format;
  caps.utf8 = utf8;
  const auto sequence = [&terminfo](const char* capability) {
    return without_padding(terminfo.string_of(capability).value_or(""));
  };
  // A format is kept only when tiparm can fill it in.
  const auto format = [&](const char* capability, int p1, int p2) {
    std::string f = sequence(capability);
    if (!f.empty() && !parameterized(f, p1, p2)) f.clear();
    return f;
  };
  const std::string_view name = terminfo.name();
  caps.linux_console = name == "linux" || name.starts_with("linux-");
  // tmux clears with the current background although its terminfo entries do not say so.
  caps.back_colour_erase = terminfo.has_flag("bce") || name.starts_with("tmux");
  caps.auto_margin = terminfo.has_flag("am");
  caps.pending_wrap = terminfo.has_flag("xenl");
  caps.cursor_hide = sequence("civis");
  caps.cursor_show = sequence("cnorm");
  caps.bell_text = sequence("bel");
  caps.cursor_save = sequence("sc");
  caps.cursor_restore = sequence("rc");
  caps.keypad_transmit_on = sequence("smkx");
  caps.keypad_transmit_off = sequence("rmkx");
  caps.line_start = sequence("cr");
  caps.line_down = sequence("cud1");
  caps.scroll_line = sequence("ind");
  caps.forward_one = sequence("cuf1");
  caps.back_one = sequence("cub1");
  caps.erase_to_line_end = sequence("el");
  caps.erase_screen = sequence("clear");
  caps.cup_format = format("cup", 0, 0);
  caps.can_address_cursor = !caps.cup_format.empty();
  caps.csr_format = format("csr", 0, 1);
  caps.cuf_format = format("cuf", 1, 0);
  caps.cub_format = format("cub", 1, 0);
  caps.cursor_style_format = format("Ss", 1, 0);  // the set-cursor-style extension of ncurses' entries
  caps.cursor_colour_reset = !terminfo.string_of("Cs") || terminfo.string_of("Cr");
  const std::string sgr0 = sequence("sgr0");
  caps.attributes_off = is_plain_sgr_reset(sgr0) ? std::string(kAnsiAttributesOff) : sgr0;
  const std::string foreground = format("setaf", 7, 0);
  const std::string background = format("setab", 0, 0);
  const bool colours = terminfo.number_of("colors").value_or(0) >= 8 && !foreground.empty() && !background.empty();
  caps.text_colours = colours ? text_colours_of(caps.attributes_off, formatted(foreground, 7), formatted(background, 0))
                              : std::string();
  return caps;
}

}  // namespace newexp
