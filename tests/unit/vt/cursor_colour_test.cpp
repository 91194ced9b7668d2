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

// Ended as every terminal takes them whole: by ST (mlterm drops the sequence after an OSC of digits ended
// by BEL), but OSC 112 under rxvt-unicode's types, where ST's backslash would show.
TEST(CursorColour, StringsAreEndedAsEachTerminalTakesThemWhole) {
  for (const std::string_view term : {"xterm-256color", "mlterm", "tmux-256color", "rxvt", ""}) {
    EXPECT_EQ(cursor_colour_reset(term), "\x1b]112\x1b\\") << term;
  }
  for (const std::string_view term : {"rxvt-unicode", "rxvt-unicode-256color"}) {
    EXPECT_EQ(cursor_colour_reset(term), "\x1b]112\x07") << term;
  }
  for (const std::string_view sent : {kCursorColourRequest, kCursorColourLightGrey})
    EXPECT_TRUE(sent.ends_with("\x1b\\"));
  EXPECT_EQ(cursor_colour_setting("rgb:1/2/3"), "\x1b]12;rgb:1/2/3\x1b\\");
}

}  // namespace
}  // namespace newexp
