// The text screen as the program sees it: a grid of character cells with attributes, the key label row
// on the last row, the cursor, and a record of what changed since the terminal was last brought up to date.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace newexp {

// Light grey on black: the attribute of every cell the console writes or clears.
inline constexpr std::uint8_t kTextAttribute = 0x07;
inline constexpr std::uint8_t kBlank = ' ';
// A tab goes on to the next multiple of this many columns (in an entry, characters).
inline constexpr int kTabWidth = 8;

struct Cell {
  std::uint8_t ch = kBlank;
  std::uint8_t attr = kTextAttribute;
  friend bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorShape { Underline, Block };

struct Cursor {
  bool visible = false;
  CursorShape shape = CursorShape::Underline;
  int row = 1;
  int col = 1;
};

// Whole-screen changes, in the order they happened, so that a terminal can repeat them cheaply
// instead of redrawing every cell.
enum class ScreenEvent : std::uint8_t { Clear, ScrollArea, ScrollAll };

// What happened to the screen since it was last shown, handed to the display together with the cells.
struct ScreenChanges {
  std::vector<ScreenEvent> events;  // whole-screen changes, in order
  int bells = 0;                    // times the bell sounded
};

class Screen {
 public:
  Screen(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // The scroll area is rows 1 to last_row() - 1; the last row never scrolls with it.
  int last_row() const { return height_; }

  // Rows and columns count from 1.
  const Cell& cell(int row, int col) const { return cells_[index(row, col)]; }
  void put(int row, int col, std::uint8_t ch);

  void clear();           // all rows blank; the key label row is drawn again while it is on
  void scroll_area_up();  // rows 2..H-1 move up one, row H-1 becomes blank, row H stays
  void scroll_all_up();   // all H rows move up one, row H becomes blank
  void blank_row(int row);

  bool key_labels_on() const { return key_labels_on_; }
  void set_key_labels(bool on);  // draws the labels on the last row, or blanks it

  void ring_bell() { ++changes_.bells; }
  // Hands over the changes since the last call and starts a new record.
  ScreenChanges take_changes() { return std::exchange(changes_, ScreenChanges{}); }

  Cursor cursor;

 private:
  std::size_t index(int row, int col) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(col - 1);
  }
  void draw_key_labels();

  int width_;
  int height_;
  bool key_labels_on_ = false;
  std::vector<Cell> cells_;
  ScreenChanges changes_;
};

}  // namespace newexp
