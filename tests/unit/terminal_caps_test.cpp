#include "platform/terminal_caps.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/renderer.hpp"
#include "terminfo_fixture.hpp"

namespace newexp {
namespace {

// Entries that show one property each; tic compiles them into a private directory.
constexpr const char* kEntries =
    "newexp-padded|padding after every sequence,\n"
    "\tcivis=\\E[?25l$<2>, cnorm=\\E[?25h$<5/>, bel=^G$<100>, sc=\\E7$<1*>, rc=\\E8$<1>,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH$<5>, csr=\\E[%i%p1%d;%p2%dr$<10>,\n"
    "newexp-bce|erases in the current background, bce,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH,\n"
    "newexp-own-cup|a cursor address of its own,\n"
    "\tcup=\\E=%p1%' '%+%c%p2%' '%+%c, csr=\\E[%i%p1%d;%p2%dr,\n"
    "tmux-newexp|tmux without the flag,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH,\n"
    "linux|the Linux console,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, civis=\\E[?25l\\E[?1c, cnorm=\\E[?25h\\E[?0c,\n"
    "linux-newexp|a variant of the Linux console,\n"
    "\tuse=linux,\n"
    "newexp-keypad|a keypad transmit mode,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, smkx=\\E[?1h\\E=, rmkx=\\E[?1l\\E>,\n"
    "newexp-dumb|no cursor address, am,\n"
    "\tbel=^G, cr=\\r,\n";

class TerminalCapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!entries_.compiled()) GTEST_SKIP() << "no tic";
  }
  static TerminalCaps caps_of(const char* term) {
    const std::optional<Terminfo> terminfo = testing::terminfo_entry(term);
    EXPECT_TRUE(terminfo) << term;
    return terminfo ? read_terminal_caps(*terminfo, true) : TerminalCaps::ansi();
  }

 private:
  testing::CompiledTerminfo entries_{kEntries};
};

TEST_F(TerminalCapsTest, PaddingMarksAreRemoved) {
  const TerminalCaps caps = caps_of("newexp-padded");
  EXPECT_EQ(caps.cursor_hide, "\x1b[?25l");
  EXPECT_EQ(caps.cursor_show, "\x1b[?25h");
  EXPECT_EQ(caps.bell_text, "\x07");
  EXPECT_EQ(caps.cursor_save,
            "\x1b"
            "7");
  EXPECT_EQ(caps.cursor_restore,
            "\x1b"
            "8");
  // Without its padding the cursor address is the ANSI one, sent directly.
  EXPECT_EQ(caps.cup_format, "");
  EXPECT_EQ(caps.csr_format, "");
  EXPECT_EQ(caps.move(3, 14), "\x1b[3;14H");
  EXPECT_EQ(caps.scroll_region(1, 24), "\x1b[1;24r");
}

TEST_F(TerminalCapsTest, AnOwnCursorAddressGoesThroughTerminfo) {
  const TerminalCaps caps = caps_of("newexp-own-cup");
  EXPECT_EQ(caps.move(1, 1), "\x1b=  ");
  EXPECT_EQ(caps.move(3, 14), "\x1b=\"-");
  EXPECT_EQ(caps.scroll_region(1, 24), "\x1b[1;24r");
}

TEST_F(TerminalCapsTest, TheTextAttributeIsExplicitOnlyWhereErasingUsesTheBackground) {
  struct Case {
    const char* term;
    bool back_colour_erase;
    const char* text_attribute;
  };
  for (const Case& c : {Case{"newexp-bce", true, "\x1b[0;37;40m"}, Case{"newexp-padded", false, "\x1b[0m"},
                        Case{"tmux-newexp", true, "\x1b[0;37;40m"}}) {
    SCOPED_TRACE(c.term);
    const TerminalCaps caps = caps_of(c.term);
    EXPECT_EQ(caps.back_colour_erase, c.back_colour_erase);
    EXPECT_EQ(caps.text_attribute(), c.text_attribute);
  }
}

TEST_F(TerminalCapsTest, TheLinuxConsoleHasItsOwnCursorShapes) {
  for (const char* term : {"linux", "linux-newexp"}) {
    SCOPED_TRACE(term);
    const TerminalCaps caps = caps_of(term);
    EXPECT_TRUE(caps.linux_console);
    EXPECT_EQ(caps.cursor_shape(CursorShape::Underline), "\x1b[?2c");
    EXPECT_EQ(caps.cursor_shape(CursorShape::Block), "\x1b[?4c");
    EXPECT_EQ(caps.restore_cursor_shape(-1), "\x1b[?0c");
    EXPECT_EQ(caps.restore_cursor_shape(3), "\x1b[?0c");  // its own reset, whatever was reported
  }
  const TerminalCaps other = caps_of("newexp-bce");
  EXPECT_FALSE(other.linux_console);
  EXPECT_EQ(other.cursor_shape(CursorShape::Underline), "\x1b[3 q");
  EXPECT_EQ(other.cursor_shape(CursorShape::Block), "\x1b[1 q");
  EXPECT_EQ(other.restore_cursor_shape(-1), "\x1b[0 q");
  EXPECT_EQ(other.restore_cursor_shape(2), "\x1b[2 q");
}

TEST_F(TerminalCapsTest, ShowingTheCursorOnTheLinuxConsoleSendsItsShapeAgain) {
  Renderer renderer(caps_of("linux"));
  Screen screen(80, 25);
  screen.cursor = {true, CursorShape::Underline, 2, 2};
  std::string out;
  renderer.render(screen, {}, out);
  EXPECT_NE(out.find("\x1b[?25h\x1b[?0c\x1b[?2c"), std::string::npos);
  screen.cursor.visible = false;
  renderer.render(screen, {}, out);
  screen.cursor.visible = true;
  out.clear();
  renderer.render(screen, {}, out);
  EXPECT_EQ(out, "\x1b[?25h\x1b[?0c\x1b[?2c");
  // At the end the console's own reset, though the shape never changed from what it showed.
  EXPECT_NE(renderer.finish(1, 1, -1).find("\x1b[?0c"), std::string::npos);
}

TEST_F(TerminalCapsTest, KeypadTransmitAndCursorAddressComeFromTheEntry) {
  const TerminalCaps keypad = caps_of("newexp-keypad");
  EXPECT_EQ(keypad.keypad_transmit_on, "\x1b[?1h\x1b=");
  EXPECT_EQ(keypad.keypad_transmit_off, "\x1b[?1l\x1b>");
  EXPECT_TRUE(keypad.can_address_cursor);
  const TerminalCaps dumb = caps_of("newexp-dumb");
  EXPECT_EQ(dumb.keypad_transmit_on, "");
  EXPECT_EQ(dumb.keypad_transmit_off, "");
  EXPECT_FALSE(dumb.can_address_cursor);
}

TEST(Terminfo, AnUnknownOrUnsetTerminalIsTakenForXterm) {
  for (const char* term : {"newexp-no-such-terminal", "", static_cast<const char*>(nullptr)}) {
    const std::optional<Terminfo> terminfo = Terminfo::load(term, -1);
    if (!terminfo) GTEST_SKIP() << "no xterm entry";
    EXPECT_EQ(terminfo->name(), "xterm");
  }
}

TEST(Terminfo, TheEntryBeforeIsCurrentAgainAfterward) {
  const std::optional<Terminfo> outer = testing::terminfo_entry("xterm");
  if (!outer) GTEST_SKIP() << "no xterm entry";
  const std::optional<std::string> cup = outer->string_of("cup");
  {
    const std::optional<Terminfo> inner = testing::terminfo_entry("linux");
    if (!inner) GTEST_SKIP() << "no linux entry";
    EXPECT_TRUE(inner->string_of("cup"));
  }
  EXPECT_EQ(outer->string_of("cup"), cup);
  EXPECT_EQ(outer->string_of("kf13"), "\x1b[1;2P");  // xterm's, not the Linux console's
}

}  // namespace
}  // namespace newexp
