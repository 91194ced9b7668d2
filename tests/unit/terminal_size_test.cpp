#include <gtest/gtest.h>

#include "platform/terminal.hpp"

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

}  // namespace
}  // namespace newexp
