/*
 * Keeps a copy of what the terminal shows and appends to the caller's string the bytes that turn
 * it into the model; nothing is written to the terminal here. A render either starts over from an
 * erased screen or replays the clears and scrolls, then compares row by row and places the cursor
 * last. Code that emits bytes must update the copy and the tracked cursor in step, because later
 * comparisons and moves are worked out from them.
 */
#include "platform/renderer.hpp"

#include <algorithm>
#include <utility>

#include "platform/cp437.hpp"

namespace newexp {
namespace {

// Unchanged cells between two changed ones are rewritten rather than jumped over when there are
// no more of them than a cursor move costs.
constexpr int kMaxRewrittenGap = 4;
constexpr std::string_view kEraseToLineEnd = "\x1b[K";

// n must be at least 1: terminals take a count of 0 as 1.
std::string cursor_forward(int n) { return n == 1 ? "\x1b[C" : "\x1b[" + std::to_string(n) + "C"; }
// Backspaces are shorter up to 3 columns; at 4 the sequence is just as short.
std::string cursor_back(int n) {
  return n <= 3 ? std::string(static_cast<std::size_t>(n), '\b') : "\x1b[" + std::to_string(n) + "D";
}

}  // namespace

Renderer::Renderer(TerminalCaps caps) : caps_(std::move(caps)) {}

// Forgetting the cursor also makes its visibility and shape be sent again. cursor_shape_changed_
// stays, so that finish() still restores a style changed earlier.
void Renderer::invalidate() {
  valid_ = false;
  cursor_ = TerminalCursor{};
}

void Renderer::setup(const Screen& screen, std::string& out) {
  width_ = screen.width();
  height_ = screen.height();
  shadow_.assign(static_cast<std::size_t>(width_ * height_), Cell{});
  out += caps_.scroll_region(1, height_ - 1);
  out += caps_.text_attribute();
  cursor_.row = cursor_.col = 0;
  valid_ = true;
}

void Renderer::clear(std::string& out) {
  out += caps_.erase_screen;
  std::fill(shadow_.begin(), shadow_.end(), Cell{});
  cursor_.row = cursor_.col = 1;
}

// Takes the shortest move from the tracked position, the absolute one on a tie. From column 10 to
// 8 of a row, two backspaces beat the 5 bytes of a carriage return and a move forward by 7. An
// unknown column rules out the moves counted from it.
void Renderer::move_to(int row, int col, int height, std::string& out) {
  if (cursor_.row == row && cursor_.col == col) return;
  std::string best = caps_.move(row, col);
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (cursor_.row == row) {
    consider(col == 1 ? "\r" : "\r" + cursor_forward(col - 1));
    if (cursor_.col != 0 && col > cursor_.col) consider(cursor_forward(col - cursor_.col));
    if (cursor_.col != 0 && col < cursor_.col) consider(cursor_back(cursor_.col - col));
  } else if (cursor_.row != 0 && row == cursor_.row + 1 && cursor_.row < height - 1) {
    // A line feed above the bottom of the scroll region only moves down.
    consider(col == 1 ? "\r\n" : "\r\n" + cursor_forward(col - 1));
  }
  out += best;
  cursor_.row = row;
  cursor_.col = col;
}

void Renderer::write_glyph(std::uint8_t ch, int width, std::string& out) {
  if (ch >= 32 && ch < 127) {
    out += static_cast<char>(ch);
  } else if (caps_.utf8) {
    out += cp437_utf8(ch);
  } else {
    // Sent as it is, a control code would act on the terminal and put the tracked column out of
    // step.
    out += (ch == 0 || ch == 255) ? ' ' : '?';
  }
  cursor_.col = cursor_.col >= width ? 0 : cursor_.col + 1;
}

void Renderer::update_row(const Screen& screen, int model_row, int shadow_row, std::string& out) {
  const int width = width_;
  // From this column on the model's row is blank: one erase does it.
  int blank_from = width + 1;
  while (blank_from > 1 && screen.cell(model_row, blank_from - 1) == Cell{}) --blank_from;

  int col = 1;
  while (col <= width) {
    if (screen.cell(model_row, col) == shadow(shadow_row, col)) {
      ++col;
      continue;
    }
    // Reached only by a cell that differs, so a tail already blank on the terminal costs no erase.
    if (col >= blank_from) {
      move_to(shadow_row, col, height_, out);
      out += kEraseToLineEnd;
      for (int c = col; c <= width; ++c) shadow(shadow_row, c) = Cell{};
      return;
    }
    // A run of changes, taking in short unchanged gaps.
    int last = col;
    // Changes in columns 5 and 10 make one run, with the 4 unchanged cells between them sent
    // again; with 5 and 11 the run ends at 5, on meeting the fifth unchanged cell.
    for (int c = col + 1; c <= width && c < blank_from; ++c) {
      if (screen.cell(model_row, c) != shadow(shadow_row, c)) {
        last = c;
      } else if (c - last > kMaxRewrittenGap) {
        break;
      }
    }
    move_to(shadow_row, col, height_, out);
    for (int c = col; c <= last; ++c) {
      const Cell& cell = screen.cell(model_row, c);
      write_glyph(cell.ch, width, out);
      shadow(shadow_row, c) = cell;
    }
    col = last + 1;
  }
}

void Renderer::scroll_area(int lines, std::string& out) {
  const int bottom = height_ - 1;
  lines = std::min(lines, bottom);
  // A line feed scrolls the region only from its bottom row; the column does not matter and is
  // left as tracked.
  if (cursor_.row != bottom) move_to(bottom, 1, height_, out);
  out.append(static_cast<std::size_t>(lines), '\n');
  auto first = shadow_.begin();
  auto area_end = first + static_cast<std::ptrdiff_t>(bottom * width_);
  std::move(first + static_cast<std::ptrdiff_t>(lines * width_), area_end, first);
  std::fill(area_end - static_cast<std::ptrdiff_t>(lines * width_), area_end, Cell{});
}

// The last row is outside the usual region, so the region is widened for one line feed and then
// set back. The move between is absolute because setting a region displaces the cursor.
void Renderer::scroll_all(std::string& out) {
  out += caps_.scroll_region(1, height_);
  out += caps_.move(height_, 1);
  out += '\n';
  out += caps_.scroll_region(1, height_ - 1);
  cursor_.row = cursor_.col = 1;  // setting the region homes the cursor
  std::move(shadow_.begin() + width_, shadow_.end(), shadow_.begin());
  std::fill(shadow_.end() - width_, shadow_.end(), Cell{});
}

// Clears and scrolls are repeated on the terminal. Before the rows of the scroll area move up, the
// rows that survive the scroll are brought up to date in their old places, so that a line written
// on the bottom row costs its text and one line feed.
void Renderer::apply_events(const Screen& screen, const std::vector<ScreenEvent>& events, std::string& out) {
  // What came before the last clear is erased anyway. base() is the event after that clear: for
  // ScrollArea, Clear, ScrollArea it is the third.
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
    const int bottom = height_ - 1;
    // With 25 rows and one scroll, terminal rows 2 to 24 get model rows 1 to 23, and the line feed
    // then lifts them into place. From 24 lines on, no row survives to be updated.
    if (lines > 0 && lines < bottom) {
      for (int row = lines + 1; row <= bottom; ++row) update_row(screen, row - lines, row, out);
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
  if (!want.visible) return;
  move_to(want.row, want.col, height_, out);
  if (cursor_.visibility != TerminalCursor::Visibility::Shown) {
    out += caps_.cursor_show;
    cursor_.visibility = TerminalCursor::Visibility::Shown;
    if (caps_.linux_console) cursor_.shape.reset();  // showing it there resets its shape
  }
  if (cursor_.shape != want.shape) {
    out += caps_.cursor_shape(want.shape);
    cursor_.shape = want.shape;
    cursor_shape_changed_ = true;
  }
}

void Renderer::render(const Screen& screen, const ScreenChanges& changes, std::string& out) {
  if (!screen.cursor.visible && cursor_.visibility != TerminalCursor::Visibility::Hidden) {
    out += caps_.cursor_hide;
    cursor_.visibility = TerminalCursor::Visibility::Hidden;
  }
  if (!valid_ || screen.width() != width_ || screen.height() != height_) {
    setup(screen, out);
    clear(out);
  } else {
    apply_events(screen, changes.events, out);
  }
  for (int row = 1; row <= height_; ++row) update_row(screen, row, row, out);
  place_cursor(screen, out);
  for (int i = 0; i < changes.bells; ++i) out += caps_.bell_text;
}

std::string Renderer::finish(int row, int col, int reported_cursor_style) const {
  std::string out = caps_.full_scroll_region;
  out += caps_.attributes_off;
  out += caps_.move(row, col);
  if (cursor_shape_changed_ || caps_.linux_console) out += caps_.restore_cursor_shape(reported_cursor_style);
  out += caps_.cursor_show;
  return out;
}

// Terminal prepares these bytes in advance for the signal handler, so the cursor style is restored
// whether or not it has been changed by then. Saving and restoring the position undoes the cursor
// move that resetting the region causes.
std::string Renderer::emergency_finish(int reported_cursor_style) const {
  std::string out = caps_.cursor_save;
  out += caps_.full_scroll_region;
  out += caps_.cursor_restore;
  out += caps_.attributes_off;
  out += caps_.restore_cursor_shape(reported_cursor_style);
  out += caps_.cursor_show;
  return out;
}

}  // namespace newexp
