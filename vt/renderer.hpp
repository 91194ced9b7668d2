// Makes a terminal show the screen model: sends only what changed, repeats clears and scrolls with
// the terminal's own erase and scroll region, and keeps track of where the terminal's cursor is. A
// terminal one row short of the model shows it through a window (see screen_window.hpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/screen.hpp"
#include "vt/terminal_caps.hpp"

namespace newexp {

class Renderer {
 public:
  explicit Renderer(TerminalCaps caps);

  // Appends to `out` what brings the terminal from what it shows to what `screen` holds, repeating
  // the whole-screen changes and bells that came with it.
  void render(const Screen& screen, const ScreenChanges& changes, std::string& out);

  // The terminal's contents are no longer known (resized, or the program was stopped and
  // continued): the next render redraws everything.
  void invalidate();

  // The terminal's size; the model is shown through a window when the terminal is shorter. 0 (at
  // first): as large as the model. Where the terminal is wider than the model, a glyph in the model's
  // last column does not wrap.
  void set_terminal_size(int rows, int cols);

  // The terminal has shown that it draws the cursor styles of DECSCUSR although its entry does not
  // say so: they are sent from now on, the cursor's shape at the next render.
  void enable_cursor_styles();

  // What puts the terminal back at the end: full scroll region, attributes, cursor style and a
  // visible cursor at (row, col).
  std::string finish(int row, int col, int reported_cursor_style) const;
  // The same without knowing the position (for a signal handler): the cursor stays where it is.
  std::string emergency_finish(int reported_cursor_style) const;

  const TerminalCaps& caps() const { return caps_; }

 private:
  struct TerminalCursor {
    int row = 0;  // 0: unknown
    int col = 0;  // 0: unknown (also after a glyph in the last column, the pending wrap)
    enum class Visibility { Unknown, Shown, Hidden } visibility = Visibility::Unknown;
    std::optional<CursorShape> shape;  // nothing: the terminal's own
  };

  void setup(const Screen& screen, int rows, int top, std::string& out);
  void clear(std::string& out);
  void apply_events(const Screen& screen, const std::vector<ScreenEvent>& events, std::string& out);
  bool can_scroll_area() const;
  void scroll_area(int lines, std::string& out);
  void scroll_all(std::string& out);
  // Brings shadow row `shadow_row` to the contents of model row `model_row`.
  void update_row(const Screen& screen, int model_row, int shadow_row, std::string& out);
  // Whether a glyph may be written at (row, col) without the terminal scrolling.
  bool writable(int row, int col) const;
  // A glyph in the model's last column moves the cursor to the next row at once: the terminal wraps
  // without waiting (auto margins without xenl), and its last column is the model's.
  bool wraps_at_once() const;
  void move_to(int row, int col, std::string& out);
  void write_glyph(std::uint8_t ch, std::string& out);
  void place_cursor(const Screen& screen, std::string& out);
  // The terminal's rows: as many as the model shows unless it was told otherwise.
  int terminal_rows() const { return terminal_rows_ > 0 ? terminal_rows_ : model_height_; }
  // The terminal row that shows model row `row`.
  int shown_at(int row) const { return row - top_ + 1; }

  Cell& shadow(int row, int col) { return shadow_[static_cast<std::size_t>((row - 1) * width_ + (col - 1))]; }

  TerminalCaps caps_;
  bool valid_ = false;
  int terminal_rows_ = 0;
  int terminal_cols_ = 0;
  int width_ = 0;
  int model_height_ = 0;
  int rows_ = 0;              // the terminal rows that show the model
  int top_ = 1;               // the model row on the terminal's first row
  int area_bottom_ = 0;       // the terminal row that shows the bottom of the model's scroll area
  std::vector<Cell> shadow_;  // what the terminal shows, row by row of the terminal
  TerminalCursor cursor_;
  bool cursor_shape_changed_ = false;
};

}  // namespace newexp
