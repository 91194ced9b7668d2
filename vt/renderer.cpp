#include "vt/renderer.hpp"

#include <algorithm>
#include <utility>

#include "vt/cp437.hpp"
#include "vt/screen_window.hpp"

namespace newexp {
namespace {

// Unchanged cells between two changed ones are rewritten rather than jumped over when there are
// no more of them than a cursor move costs.
constexpr int kMaxRewrittenGap = 4;
// What the terminal shows where it was not erased: differs from every cell of the model.
constexpr Cell kUnknownCell{0, 0};

// Appends the bytes that show the glyph of `ch`: ASCII as it is, the rest in UTF-8 or, without it, a
// placeholder (a blank for the blank glyphs 0 and 255).
void append_glyph(std::uint8_t ch, bool utf8, std::string& out) {
  if (ch >= 32 && ch < 127) {
    out += static_cast<char>(ch);
  } else if (utf8) {
    out += cp437_utf8(ch);
  } else {
    out += (ch == 0 || ch == 255) ? ' ' : '?';
  }
}

}  // namespace

Renderer::Renderer(TerminalCaps caps) : caps_(std::move(caps)) {}

void Renderer::invalidate() {
  valid_ = false;
  cursor_ = TerminalCursor{};
}

void Renderer::set_terminal_size(int rows, int cols) {
  if (rows == terminal_rows_ && cols == terminal_cols_) return;
  terminal_rows_ = rows;
  terminal_cols_ = cols;
  invalidate();
}

void Renderer::enable_cursor_styles() {
  if (caps_.linux_console || !caps_.cursor_style_format.empty()) return;
  caps_.cursor_style_format = ansi_format::kCursorStyle;
  cursor_.shape.reset();  // the terminal's own so far
}

void Renderer::setup(const Screen& screen, int rows, int top, std::string& out) {
  width_ = screen.width();
  model_height_ = screen.height();
  rows_ = rows;
  top_ = top;
  area_bottom_ = shown_at(model_height_ - 1);
  shadow_.assign(static_cast<std::size_t>(width_ * rows_), Cell{});
  // Row 25 stays still while the rows above scroll; where the window leaves no row below the scroll
  // area, the whole terminal is the scroll area.
  out += area_bottom_ >= terminal_rows() ? caps_.full_scroll_region(terminal_rows())
                                         : caps_.scroll_region(1, area_bottom_);
  out += caps_.text_attribute();
  cursor_.row = cursor_.col = 0;
  valid_ = true;
}

void Renderer::clear(std::string& out) {
  out += caps_.erase_screen;
  if (caps_.erase_screen.empty()) {
    std::fill(shadow_.begin(), shadow_.end(), kUnknownCell);  // every cell is written instead
    cursor_.row = cursor_.col = 0;
    return;
  }
  std::fill(shadow_.begin(), shadow_.end(), Cell{});
  cursor_.row = cursor_.col = 1;
}

void Renderer::move_to(int row, int col, std::string& out) {
  if (cursor_.row == row && cursor_.col == col) return;
  std::string best = caps_.move(row, col);
  auto consider = [&best](const std::string& candidate, bool possible) {
    if (possible && candidate.size() < best.size()) best = candidate;
  };
  const std::string& cr = caps_.line_start;
  const auto forward = [this](int n) { return caps_.cursor_forward(n); };
  if (cursor_.row == row) {
    consider(col == 1 ? cr : cr + forward(col - 1), !cr.empty() && (col == 1 || !forward(col - 1).empty()));
    if (cursor_.col != 0 && col > cursor_.col) {
      const std::string ahead = forward(col - cursor_.col);
      consider(ahead, !ahead.empty());
      if (ahead.empty()) {
        // No cursor-forward: the cells in between are written again.
        std::string rewrite;
        int c = cursor_.col;
        for (; c < col && shadow(row, c) != kUnknownCell; ++c) append_glyph(shadow(row, c).ch, caps_.utf8, rewrite);
        consider(rewrite, c == col);
      }
    }
    if (cursor_.col != 0 && col < cursor_.col) {
      const std::string back = caps_.cursor_back(cursor_.col - col);
      consider(back, !back.empty());
    }
  } else if (cursor_.row != 0 && row == cursor_.row + 1 && cursor_.row < area_bottom_ && !cr.empty() &&
             !caps_.line_down.empty()) {
    // A line feed above the bottom of the scroll region only moves down.
    const std::string down = cr + caps_.line_down;
    consider(col == 1 ? down : down + forward(col - 1), col == 1 || !forward(col - 1).empty());
  }
  out += best;
  cursor_.row = row;
  cursor_.col = col;
}

bool Renderer::wraps_at_once() const {
  return caps_.auto_margin && !caps_.pending_wrap && (terminal_cols_ == 0 || terminal_cols_ <= width_);
}

bool Renderer::writable(int row, int col) const {
  // With an immediate wrap, the last column of a row at the bottom of a scrolling region scrolls.
  if (col < width_ || !wraps_at_once()) return true;
  return row != area_bottom_ && row != rows_ && row != terminal_rows();
}

void Renderer::write_glyph(std::uint8_t ch, std::string& out) {
  append_glyph(ch, caps_.utf8, out);
  if (cursor_.col < width_) {
    ++cursor_.col;
  } else if (wraps_at_once()) {
    cursor_.row = cursor_.row + 1;  // wrapped at once (never on a row where that scrolls)
    cursor_.col = 1;
  } else {
    // Unknown: a pending wrap, the cursor held in the last column, or beyond the model on a wider
    // terminal. The next glyph's place is addressed.
    cursor_.col = 0;
  }
}

void Renderer::update_row(const Screen& screen, int model_row, int shadow_row, std::string& out) {
  const int width = width_;
  // From this column on the model's row is blank: one erase does it (without one, blanks are written).
  int blank_from = width + 1;
  if (!caps_.erase_to_line_end.empty()) {
    while (blank_from > 1 && screen.cell(model_row, blank_from - 1) == Cell{}) --blank_from;
  }

  int col = 1;
  while (col <= width) {
    if (screen.cell(model_row, col) == shadow(shadow_row, col) || !writable(shadow_row, col)) {
      ++col;
      continue;
    }
    if (col >= blank_from) {
      move_to(shadow_row, col, out);
      out += caps_.erase_to_line_end;
      for (int c = col; c <= width; ++c) shadow(shadow_row, c) = Cell{};
      return;
    }
    // A run of changes, taking in short unchanged gaps.
    int last = col;
    for (int c = col + 1; c <= width && c < blank_from && writable(shadow_row, c); ++c) {
      if (screen.cell(model_row, c) != shadow(shadow_row, c)) {
        last = c;
      } else if (c - last > kMaxRewrittenGap) {
        break;
      }
    }
    move_to(shadow_row, col, out);
    for (int c = col; c <= last; ++c) {
      const Cell& cell = screen.cell(model_row, c);
      write_glyph(cell.ch, out);
      shadow(shadow_row, c) = cell;
    }
    col = last + 1;
  }
}

// The scroll area moves with a line feed at its bottom: inside the scroll region, or where the area
// reaches the terminal's last row. Without a scroll region, where the model reaches the terminal's
// last row, the whole terminal scrolls and the rows below the area are drawn again. Otherwise the
// area's rows are drawn again.
bool Renderer::can_scroll_area() const {
  return !caps_.scroll_line.empty() &&
         (caps_.has_scroll_region() || area_bottom_ >= terminal_rows() || rows_ >= terminal_rows());
}

void Renderer::scroll_area(int lines, std::string& out) {
  if (!can_scroll_area()) return;
  const bool area_scrolls_alone = caps_.has_scroll_region() || area_bottom_ >= terminal_rows();
  const int bottom = area_scrolls_alone ? area_bottom_ : rows_;
  lines = std::min(lines, bottom);
  if (cursor_.row != bottom) move_to(bottom, 1, out);
  for (int i = 0; i < lines; ++i) out += caps_.scroll_line;
  auto first = shadow_.begin();
  auto area_end = first + static_cast<std::ptrdiff_t>(bottom * width_);
  std::move(first + static_cast<std::ptrdiff_t>(lines * width_), area_end, first);
  std::fill(area_end - static_cast<std::ptrdiff_t>(lines * width_), area_end, Cell{});
}

void Renderer::scroll_all(std::string& out) {
  if (caps_.scroll_line.empty()) return;
  const bool whole_terminal_scrolls = !caps_.has_scroll_region() || area_bottom_ >= terminal_rows();
  if (whole_terminal_scrolls && rows_ >= terminal_rows()) {
    move_to(rows_, 1, out);
    out += caps_.scroll_line;
  } else if (caps_.has_scroll_region()) {
    out += caps_.scroll_region(1, rows_);
    out += caps_.move(rows_, 1);
    out += caps_.scroll_line;
    out += caps_.scroll_region(1, area_bottom_);
    // Setting the region homes the cursor in the ANSI form; elsewhere it is left undefined.
    cursor_.row = cursor_.col = caps_.scroll_region_homes_cursor() ? 1 : 0;
  } else {
    return;  // the rows are drawn again
  }
  std::move(shadow_.begin() + width_, shadow_.end(), shadow_.begin());
  std::fill(shadow_.end() - width_, shadow_.end(), Cell{});
}

// Clears and scrolls are repeated on the terminal. Before the rows of the scroll area move up, the
// rows that survive the scroll are brought up to date in their old places, so that a line written
// on the bottom row costs its text and one line feed.
void Renderer::apply_events(const Screen& screen, const std::vector<ScreenEvent>& events, std::string& out) {
  auto last_clear = std::find(events.rbegin(), events.rend(), ScreenEvent::Clear);
  auto rest = events.begin();
  if (last_clear != events.rend()) {
    clear(out);
    rest = last_clear.base();
  }
  const bool plain_scrolls =
      std::all_of(rest, events.end(), [](ScreenEvent e) { return e == ScreenEvent::ScrollArea; });
  if (plain_scrolls) {
    const int lines = static_cast<int>(events.end() - rest);
    const int bottom = area_bottom_;
    if (lines > 0 && lines < bottom && can_scroll_area()) {
      for (int row = lines + 1; row <= bottom; ++row) update_row(screen, row - lines + top_ - 1, row, out);
    }
    if (lines > 0) scroll_area(lines, out);
  } else {
    for (auto it = rest; it != events.end(); ++it) {
      if (*it == ScreenEvent::ScrollArea) scroll_area(1, out);
      if (*it == ScreenEvent::ScrollAll) scroll_all(out);
    }
  }
}

void Renderer::place_cursor(const Screen& screen, std::string& out) {
  const Cursor& want = screen.cursor;
  move_to(shown_at(want.row), want.col, out);
  if (cursor_.visibility != TerminalCursor::Visibility::Shown) {
    out += caps_.cursor_show;
    cursor_.visibility = TerminalCursor::Visibility::Shown;
    if (caps_.linux_console) cursor_.shape.reset();  // showing it there resets its shape
  }
  if (cursor_.shape != want.shape) {
    const std::string shape = caps_.cursor_shape(want.shape);
    out += shape;
    cursor_.shape = want.shape;
    cursor_shape_changed_ = cursor_shape_changed_ || !shape.empty();
  }
}

void Renderer::render(const Screen& screen, const ScreenChanges& changes, std::string& out) {
  const int rows = std::min(terminal_rows_ > 0 ? terminal_rows_ : screen.height(), screen.height());
  const int top = window_top(screen, rows);
  const bool cursor_shown = screen.cursor.visible && screen.cursor.row >= top && screen.cursor.row < top + rows;
  if (!cursor_shown && cursor_.visibility != TerminalCursor::Visibility::Hidden) {
    out += caps_.cursor_hide;
    cursor_.visibility = TerminalCursor::Visibility::Hidden;
  }
  // A move of the window draws the terminal anew.
  if (!valid_ || screen.width() != width_ || screen.height() != model_height_ || rows != rows_ || top != top_) {
    setup(screen, rows, top, out);
    clear(out);
  } else {
    apply_events(screen, changes.events, out);
  }
  for (int row = 1; row <= rows_; ++row) update_row(screen, row + top_ - 1, row, out);
  if (cursor_shown) place_cursor(screen, out);
  for (int i = 0; i < changes.bells; ++i) out += caps_.bell_text;
}

std::string Renderer::finish(int row, int col, int reported_cursor_style) const {
  std::string out = caps_.full_scroll_region(terminal_rows());
  out += caps_.attributes_off;
  // The position in the model, on the terminal row that shows it (the nearest one, outside the window).
  const int bottom = terminal_rows();
  const int shown = valid_ ? shown_at(row) : row;
  out += caps_.move(std::max(1, bottom > 0 ? std::min(shown, bottom) : shown), col);
  if (cursor_shape_changed_ || caps_.linux_console) out += caps_.restore_cursor_shape(reported_cursor_style);
  out += caps_.cursor_show;
  return out;
}

std::string Renderer::emergency_finish(int reported_cursor_style) const {
  std::string out = caps_.cursor_save;
  out += caps_.full_scroll_region(terminal_rows());
  out += caps_.cursor_restore;
  out += caps_.attributes_off;
  out += caps_.restore_cursor_shape(reported_cursor_style);
  out += caps_.cursor_show;
  return out;
}

}  // namespace newexp
