#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The size request names the least terminal that shows the screen: there it is shown, one row or one
// column less and it is not.
TEST(ScreenSize, TheLeastTerminalOfEachScreenShowsItAndNothingSmallerDoes) {
  struct Case {
    TerminalSize screen;
    TerminalSize least;
  };
  const Case cases[] = {
      {{25, 80}, {24, 80}}, {{43, 80}, {43, 80}}, {{50, 80}, {50, 80}},
      {{25, 40}, {25, 40}}, {{43, 40}, {43, 40}}, {{50, 40}, {50, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.screen.cols) + "x" + std::to_string(c.screen.rows));
    EXPECT_EQ(least_rows(c.screen.cols, c.screen.rows), c.least.rows);
    EXPECT_EQ(shown_rows(c.least.rows, c.least.cols, c.screen.cols, c.screen.rows), c.least.rows);
    EXPECT_EQ(shown_rows(c.least.rows - 1, c.least.cols, c.screen.cols, c.screen.rows), 0);
    EXPECT_EQ(shown_rows(c.least.rows, c.least.cols - 1, c.screen.cols, c.screen.rows), 0);
    EXPECT_EQ(shown_rows(c.least.rows + 30, c.least.cols + 30, c.screen.cols, c.screen.rows), c.screen.rows);
  }
}

// The request fits the terminal it is shown on, and holds the size it names wherever it has the room.
TEST(ScreenSize, TheRequestIsBrokenIntoTheRowsOfTheTerminal) {
  const TerminalSize screens[] = {{25, 80}, {43, 80}, {50, 80}, {25, 40}};
  for (const TerminalSize screen : screens) {
    const std::string least = std::to_string(screen.cols) + "x" + std::to_string(least_rows(screen.cols, screen.rows));
    for (int rows = 1; rows <= 60; ++rows) {
      for (int cols = 1; cols <= 100; ++cols) {
        if (shown_rows(rows, cols, screen.cols, screen.rows) != 0) continue;
        SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows) + " for " + least);
        for (const bool last_cell : {true, false}) {
          const std::vector<std::string> lines = size_request_lines(screen.cols, screen.rows, rows, cols, last_cell);
          ASSERT_FALSE(lines.empty());
          ASSERT_LE(lines.size(), static_cast<std::size_t>(rows));
          for (const std::string& line : lines) ASSERT_LE(line.size(), static_cast<std::size_t>(cols));
          if (!last_cell && lines.size() == static_cast<std::size_t>(rows)) {
            ASSERT_LT(lines.back().size(), static_cast<std::size_t>(cols));
          }
          if (rows < 3 || cols < 20) continue;
          std::string text;
          for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
          ASSERT_EQ(text, "Please enlarge the terminal to at least " + least + " (it is " + std::to_string(cols) + "x" +
                              std::to_string(rows) + ")");
        }
      }
    }
  }
  // One row: as much as fits on it, and on a terminal that wraps at once one cell less.
  EXPECT_EQ(size_request_lines(80, 25, 1, 30, true), std::vector<std::string>{"Please enlarge the terminal to"});
  EXPECT_EQ(size_request_lines(80, 25, 1, 30, false), std::vector<std::string>{"Please enlarge the terminal t"});
  EXPECT_EQ(size_request_lines(80, 43, 2, 40, true),
            (std::vector<std::string>{"Please enlarge the terminal to at least", "80x43 (it is 40x2)"}));
  EXPECT_EQ(size_request_lines(80, 25, 3, 4, true), (std::vector<std::string>{"Plea", "se", "enla"}));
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
