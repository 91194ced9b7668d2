#include "vt/terminal_caps.hpp"

#include <string_view>

namespace newexp {
namespace {

// The ANSI form of a capability with one parameter, as tiparm would fill it in.
std::string ansi_one(std::string_view introducer, int n, std::string_view final) {
  return std::string(introducer) + std::to_string(n) + std::string(final);
}

// n times `one` or the entry's parameterized form, whichever is shorter (either may be missing).
std::string repeated_or_formatted(const TerminalCaps& caps, const std::string& one, const std::string& format, int n) {
  std::string repeated;
  if (!one.empty()) {
    for (int i = 0; i < n; ++i) repeated += one;
  }
  if (format.empty()) return repeated;
  std::string single = caps.formatted(format, n);
  return !repeated.empty() && repeated.size() < single.size() ? repeated : single;
}

}  // namespace

// Nothing is sent for a format that cannot be filled in (every format is tried once when the entry is
// read, and dropped when it fails, so this is a last resort).
std::string TerminalCaps::formatted(const std::string& format, int p1, int p2) const {
  if (format == ansi_format::kCursorStyle) return ansi_one("\x1b[", p1, " q");
  if (format_parameters == nullptr) return {};
  return format_parameters(format, p1, p2).value_or("");
}

std::string TerminalCaps::move(int row, int col) const {
  if (cup_format == ansi_format::kCursorAddress) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  }
  return formatted(cup_format, row - 1, col - 1);
}

std::string TerminalCaps::scroll_region(int top, int bottom) const {
  if (csr_format.empty()) return {};
  if (csr_format == ansi_format::kScrollRegion) {
    return "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
  }
  return formatted(csr_format, top - 1, bottom - 1);
}

std::string TerminalCaps::full_scroll_region(int rows) const {
  if (csr_format == ansi_format::kScrollRegion) return "\x1b[r";
  return rows > 0 ? scroll_region(1, rows) : std::string();
}

std::string TerminalCaps::cursor_forward(int n) const {
  if (cuf_format == ansi_format::kCursorForward && forward_one == "\x1b[C") {
    return n == 1 ? "\x1b[C" : "\x1b[" + std::to_string(n) + "C";
  }
  return repeated_or_formatted(*this, forward_one, cuf_format, n);
}

std::string TerminalCaps::cursor_back(int n) const {
  if (cub_format == ansi_format::kCursorBack && back_one == "\b") {
    return n <= 3 ? std::string(static_cast<std::size_t>(n), '\b') : "\x1b[" + std::to_string(n) + "D";
  }
  return repeated_or_formatted(*this, back_one, cub_format, n);
}

std::string TerminalCaps::text_attribute() const {
  return back_colour_erase && !text_colours.empty() ? text_colours : attributes_off;
}

// Overwrite mode shows an underline, insert mode a block (the Linux console has a true lower half).
std::string TerminalCaps::cursor_shape(CursorShape shape) const {
  if (linux_console) return shape == CursorShape::Underline ? "\x1b[?2c" : "\x1b[?4c";
  if (cursor_style_format.empty()) return {};
  return formatted(cursor_style_format, shape == CursorShape::Underline ? 3 : 1);
}

std::string TerminalCaps::restore_cursor_shape(int reported_style) const {
  if (linux_console) return "\x1b[?0c";
  if (cursor_style_format.empty()) return {};
  return formatted(cursor_style_format, reported_style < 0 ? 0 : reported_style);
}

}  // namespace newexp
