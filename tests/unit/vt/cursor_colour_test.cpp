#include "vt/cursor_colour.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace newexp {
namespace {

TEST(CursorColour, LightGreyIsToldFromTheColoursThatTerminalsReport) {
  struct Case {
    std::string_view reported;
    bool light_grey;
  };
  const Case cases[] = {
      {"rgb:cccc/cccc/cccc", true},   // st, kitty
      {"rgb:aa/aa/aa", true},         // two digits a component
      {"rgb:c/c/c", true},            // one
      {"#c0c0c0", true},              // the # form
      {"#AAAAAAAAA", true},           // three digits a component, upper case
      {"rgb:0000/0000/0000", false},  // xterm's default: black
      {"rgb:ffff/ffff/ffff", false},  // white: brighter than the text
      {"rgb:5555/5555/5555", false},  // dark grey
      {"rgb:cccc/cccc/0000", false},  // yellow, light but not grey
      {"rgb:cccc/cccc", false},       // not a colour that can be read
      {"rgb:cccc/cccc/cccc/cccc", false},
      {"rgb:ccccc/cccc/cccc", false},
      {"rgb:cccc/cccc/cxcc", false},
      {"#cccc", false},
      {"grey80", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_light_grey(c.reported), c.light_grey) << c.reported;
}

// The grey the program sets is one it would leave alone, were it reported.
TEST(CursorColour, TheGreySetIsLightGrey) {
  std::string_view grey = kCursorColourLightGrey;
  grey.remove_prefix(std::string_view("\x1b]12;").size());
  grey.remove_suffix(std::string_view("\x1b\\").size());
  EXPECT_TRUE(is_light_grey(grey)) << grey;
}

}  // namespace
}  // namespace newexp
