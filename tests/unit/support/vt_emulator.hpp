// A small terminal emulator: just the sequences the renderer is allowed to send. Anything else is
// recorded as unknown, so tests also check that nothing unexpected reaches the terminal. Besides an
// xterm-like terminal it plays one that wraps at once after the last column (no pending wrap), and a
// VT52 (cursor moves of its own, no scroll region, no wrap, a cursor that is always shown).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace newexp::testing {

enum class Dialect { Ansi, AnsiImmediateWrap, Vt52 };

class VtEmulator {
 public:
  VtEmulator(int cols, int rows, Dialect dialect = Dialect::Ansi);

  void feed(std::string_view bytes);

  char32_t at(int row, int col) const { return cells_[static_cast<std::size_t>((row - 1) * cols_ + col - 1)]; }
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  bool cursor_visible() const { return visible_; }
  int cursor_style() const { return style_; }
  int bells() const { return bells_; }
  int rows() const { return rows_; }
  // Times the whole screen scrolled (a line feed on the last row with the full screen as region).
  int full_scrolls() const { return full_scrolls_; }
  const std::vector<std::string>& unknown() const { return unknown_; }

 private:
  void put(char32_t cp);
  void line_feed();
  void scroll_up(int top, int bottom);
  void csi(std::string_view params, char final);
  // A VT52 escape at data[i] (after ESC); returns the bytes it takes, 0 when incomplete.
  std::size_t vt52_escape(std::string_view data, std::size_t i);

  Dialect dialect_;
  int cols_;
  int rows_;
  std::vector<char32_t> cells_;
  int row_ = 1;
  int col_ = 1;
  bool wrap_pending_ = false;
  int top_ = 1;
  int bottom_;
  int saved_row_ = 1;
  int saved_col_ = 1;
  bool visible_ = true;
  int style_ = 0;
  int bells_ = 0;
  int full_scrolls_ = 0;
  std::vector<std::string> unknown_;
  std::string pending_;  // an incomplete escape sequence or UTF-8 character
};

}  // namespace newexp::testing
