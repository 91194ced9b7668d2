#include <gtest/gtest.h>

#include "platform/posix/terminal.hpp"
#include "vt/screen_window.hpp"

namespace newexp {
namespace {

TEST(ScreenSize, FortyColumnsAndFortyThreeOrFiftyRowsOnlyOnATerminalOfExactlyThatSize) {
  struct Case {
    TerminalSize terminal;
    TerminalSize screen;
  };
  const Case cases[] = {
      {{25, 80}, {25, 80}}, {{24, 80}, {25, 80}},  // too small: the screen stays 80x25
      {{25, 40}, {25, 40}}, {{25, 39}, {25, 80}}, {{25, 41}, {25, 80}},  {{43, 132}, {43, 80}},
      {{50, 80}, {50, 80}}, {{50, 40}, {50, 40}}, {{42, 80}, {25, 80}},  {{44, 80}, {25, 80}},
      {{49, 80}, {25, 80}}, {{51, 80}, {25, 80}}, {{60, 200}, {25, 80}}, {{43, 40}, {43, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.terminal.cols) + "x" + std::to_string(c.terminal.rows));
    const TerminalSize got = screen_size_for(c.terminal);
    EXPECT_EQ(got.rows, c.screen.rows);
    EXPECT_EQ(got.cols, c.screen.cols);
  }
}

TEST(ScreenSize, The80x25ScreenShowsThroughA24RowWindowOnlyOnATerminalOfExactly24RowsAndAtLeast80Columns) {
  struct Case {
    TerminalSize terminal;
    int shown;  // rows of the model the terminal shows; 0: it asks to be enlarged
  };
  const Case cases[] = {
      {{25, 80}, 25}, {{24, 80}, 24}, {{24, 132}, 24}, {{30, 100}, 25}, {{24, 79}, 0},
      {{23, 80}, 0},  {{23, 200}, 0}, {{1, 1}, 0},     {{24, 40}, 0},   {{25, 79}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.terminal.cols) + "x" + std::to_string(c.terminal.rows));
    const TerminalSize model = screen_size_for(c.terminal);
    EXPECT_EQ(shown_rows(c.terminal.rows, c.terminal.cols, model.cols, model.rows), c.shown);
  }
  // Only the 80x25 screen has a window: the other sizes are shown whole or not at all.
  EXPECT_EQ(shown_rows(42, 80, 80, 43), 0);
  EXPECT_EQ(shown_rows(49, 80, 80, 50), 0);
  EXPECT_EQ(shown_rows(24, 40, 40, 25), 0);
}

TEST(ScreenWindow, Row25InUseMeansNonBlankCellsOrTheShownCursor) {
  struct Case {
    const char* what;
    void (*setup)(Screen&);
    int top;
  };
  const Case cases[] = {
      {"a blank screen", [](Screen&) {}, 1},
      {"text on row 24", [](Screen& s) { s.put(24, 80, 'x'); }, 1},
      {"a glyph in the last cell", [](Screen& s) { s.put(25, 80, 'x'); }, 2},
      {"the key labels", [](Screen& s) { s.set_key_labels(true); }, 2},
      {"the cursor on row 25",
       [](Screen& s) {
         s.cursor = {true, CursorShape::Underline, 25, 1};
       },
       2},
      {"a hidden cursor on row 25",
       [](Screen& s) {
         s.cursor = {false, CursorShape::Underline, 25, 1};
       },
       1},
      {"a blank written on row 25", [](Screen& s) { s.put(25, 3, ' '); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen screen(80, 25);
    c.setup(screen);
    EXPECT_EQ(window_top(screen, 24), c.top);
    EXPECT_EQ(window_top(screen, 25), 1);  // a terminal that shows all rows has no window
  }
}

}  // namespace
}  // namespace newexp
