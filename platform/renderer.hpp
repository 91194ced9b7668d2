// Makes a terminal show the screen model: sends only what changed, repeats clears and scrolls with
// the terminal's own erase and scroll region, and keeps track of where the terminal's cursor is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/screen.hpp"
#include "platform/terminal_caps.hpp"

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

  void setup(const Screen& screen, std::string& out);
  void clear(std::string& out);
  void apply_events(const Screen& screen, const std::vector<ScreenEvent>& events, std::string& out);
  void scroll_area(int lines, std::string& out);
  void scroll_all(std::string& out);
  // Brings shadow row `shadow_row` to the contents of model row `model_row`.
  void update_row(const Screen& screen, int model_row, int shadow_row, std::string& out);
  void move_to(int row, int col, int height, std::string& out);
  void write_glyph(std::uint8_t ch, int width, std::string& out);
  void place_cursor(const Screen& screen, std::string& out);

  Cell& shadow(int row, int col) { return shadow_[static_cast<std::size_t>((row - 1) * width_ + (col - 1))]; }

  TerminalCaps caps_;
  bool valid_ = false;
  int width_ = 0;
  int height_ = 0;
  std::vector<Cell> shadow_;  // what the terminal shows
  TerminalCursor cursor_;
  bool cursor_shape_changed_ = false;
};

}  // namespace newexp
