/*
 * Compiles small terminfo entries, reads them into TerminalCaps and compares the resulting escape
 * sequences byte for byte. Most tests go through a fixture that makes the entries available and
 * skips where they could not be compiled; caps_of then loads one by name. One test carries the
 * capabilities on into a Renderer to check the output for a whole screen. The last two tests use
 * Terminfo directly, with entries not taken from the fixture, and skip if the system lacks them.
 */
#include "platform/posix/terminfo_caps.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/terminfo_fixture.hpp"
#include "vt/renderer.hpp"

namespace newexp {
namespace {

// Entries that show one property each; tic compiles them into a private directory.
constexpr const char* kEntries =
    "newexp-padded|padding after every sequence,\n"
    "\tcivis=\\E[?25l$<2>, cnorm=\\E[?25h$<5/>, bel=^G$<100>, sc=\\E7$<1*>, rc=\\E8$<1>,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH$<5>, csr=\\E[%i%p1%d;%p2%dr$<10>, sgr0=\\E[m\\017$<2>,\n"
    "newexp-bce|erases in the current background, bce, colors#8,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, sgr0=\\E(B\\E[m, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm, Ss=\\E[%p1%d q,\n"
    "newexp-256|colours in the 256-colour form, bce, colors#256,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, sgr0=\\E[m\\E(B, setaf=\\E[38;5;%p1%dm, setab=\\E[48;5;%p1%dm,\n"
    "newexp-mono|no colours, bce,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, sgr0=\\E[m,\n"
    "newexp-own-sgr0|an attribute reset that does more, bce, colors#8,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, sgr0=\\E[0;10m\\E)0, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm,\n"
    "newexp-own-cup|a cursor address of its own,\n"
    "\tcup=\\E=%p1%' '%+%c%p2%' '%+%c, csr=\\E[%i%p1%d;%p2%dr,\n"
    "newexp-string-formats|formats that take strings,\n"
    "\tcup=\\E[%p1%s;%p2%sH, csr=\\E[%p1%l%dr, cuf=\\E[%p1%sC, Ss=\\E[%p1%s q,\n"
    "tmux-newexp|tmux without the flag, colors#8,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, sgr0=\\E[m\\017, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm,\n"
    "linux|the Linux console,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, civis=\\E[?25l\\E[?1c, cnorm=\\E[?25h\\E[?0c,\n"
    "linux-newexp|a variant of the Linux console,\n"
    "\tuse=linux,\n"
    "newexp-cursor-colour|sets the cursor colour and puts it back,\n"
    "\tcup=\E[%i%p1%d;%p2%dH, Cs=\E]12;%p1%s\007, Cr=\E]112\007,\n"
    "newexp-no-colour-reset|sets the cursor colour without a way back (Windows Terminal's entry),\n"
    "\tcup=\E[%i%p1%d;%p2%dH, Cs=\E]12;%p1%s\007,\n"
    "newexp-keypad|a keypad transmit mode,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, smkx=\\E[?1h\\E=, rmkx=\\E[?1l\\E>,\n"
    "newexp-dumb|no cursor address, am,\n"
    "\tbel=^G, cr=\\r,\n"
    "newexp-vt52|the strings of a VT52,\n"
    "\tbel=^G, clear=\\EH\\EJ, cr=\\r, cub1=\\ED, cud1=\\EB, cuf1=\\EC, cup=\\EY%p1%' '%+%c%p2%' '%+%c,\n"
    "\ted=\\EJ, el=\\EK, home=\\EH, ind=\\n, smkx=\\E=, rmkx=\\E>,\n";

// GoogleTest builds a new fixture object for each test, so the entries are compiled again every
// time and no test depends on another. The member is constructed before SetUp runs, which is why
// SetUp can already ask whether compiling worked.
class TerminalCapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!entries_.compiled()) GTEST_SKIP() << "no tic";
  }
  // A missing entry is recorded as a failure, but the ANSI capabilities are returned so that the
  // test can run on without dereferencing an empty optional.
  static TerminalCaps caps_of(const char* term) {
    const std::optional<Terminfo> terminfo = testing::terminfo_entry(term);
    EXPECT_TRUE(terminfo) << term;
    return terminfo ? read_terminal_caps(*terminfo, true) : TerminalCaps::ansi();
  }

 private:
  // Must outlive the calls to caps_of in the test body, which look the entries up by name.
  testing::CompiledTerminfo entries_{kEntries};
};

TEST_F(TerminalCapsTest, PaddingMarksAreRemoved) {
  const TerminalCaps caps = caps_of("newexp-padded");
  EXPECT_EQ(caps.cursor_hide, "\x1b[?25l");
  EXPECT_EQ(caps.cursor_show, "\x1b[?25h");
  EXPECT_EQ(caps.bell_text, "\x07");
  // The literal is split because a hex escape takes in every hex digit that follows: "\x1b7" would
  // be read as one escape, not as ESC and a 7.
  EXPECT_EQ(caps.cursor_save,
            "\x1b"
            "7");
  EXPECT_EQ(caps.cursor_restore,
            "\x1b"
            "8");
  // Without its padding the cursor address is the ANSI one.
  EXPECT_EQ(caps.move(3, 14), "\x1b[3;14H");
  EXPECT_EQ(caps.scroll_region(1, 24), "\x1b[1;24r");
  // The full region is the sequence without row numbers, not 1;25.
  EXPECT_EQ(caps.full_scroll_region(25), "\x1b[r");
  // The entry's sgr0 is ESC [ m, a shift-in byte and padding; the expected text has an explicit 0
  // and no shift-in.
  EXPECT_EQ(caps.attributes_off, "\x1b[0m");
}

TEST_F(TerminalCapsTest, AnOwnCursorAddressGoesThroughTerminfo) {
  const TerminalCaps caps = caps_of("newexp-own-cup");
  EXPECT_EQ(caps.move(1, 1), "\x1b=  ");
  // This cup has no %i, so its parameters count from 0 while move counts from 1. Row 3 becomes 2 +
  // 32 = 34, a double quote, and column 14 becomes 13 + 32 = 45, a minus sign.
  EXPECT_EQ(caps.move(3, 14), "\x1b=\"-");
  EXPECT_EQ(caps.scroll_region(1, 24), "\x1b[1;24r");
}

TEST_F(TerminalCapsTest, FormatsThatCannotBeFilledInWithNumbersAreDroppedAsIfAbsent) {
  const TerminalCaps caps = caps_of("newexp-string-formats");
  // The entry does have a cup, but its %s would take a number for a string pointer, so it counts
  // as missing.
  EXPECT_FALSE(caps.can_address_cursor);
  // Here the culprit is %l, which takes the length of a string parameter.
  EXPECT_FALSE(caps.has_scroll_region());
  EXPECT_EQ(caps.scroll_region(1, 24), "");
  // There is no cuf1 in this entry either, so no single step could be repeated instead.
  EXPECT_EQ(caps.cursor_forward(3), "");
  EXPECT_EQ(caps.cursor_shape(CursorShape::Block), "");
  EXPECT_EQ(parameterized("\x1b[%p1%s", 1), std::nullopt);
  EXPECT_EQ(parameterized("\x1b[%p1%l%d", 1), std::nullopt);
  // The pair %% is consumed first, which leaves the s after it as plain text; the 4 then fills the
  // %d.
  EXPECT_EQ(parameterized("\x1b[%p1%%s%dC", 4), "\x1b[%s4C");  // %% is a percent sign
}

TEST_F(TerminalCapsTest, TheTextAttributeIsTheEntrysColoursWhereErasingUsesTheBackground) {
  struct Case {
    const char* term;
    bool back_colour_erase;
    const char* text_attribute;
    const char* attributes_off;
  };
  // The text colours are 7 on 0, so setaf gives 37 or 38;5;7 and setab gives 40 or 48;5;0.
  // tmux-newexp does not declare bce yet is expected to have it. Without background erase or
  // without colours, the text attribute is the bare reset. An sgr0 that does more than reset is
  // kept whole, and the colours follow it as sequences of their own.
  for (const Case& c : {
           // The SGR reset and the entry's colours as one SGR; ASCII designated again changes nothing.
           Case{"newexp-bce", true, "\x1b[0;37;40m", "\x1b[0m"},
           Case{"newexp-256", true, "\x1b[0;38;5;7;48;5;0m", "\x1b[0m"},
           Case{"tmux-newexp", true, "\x1b[0;37;40m", "\x1b[0m"},
           Case{"newexp-padded", false, "\x1b[0m", "\x1b[0m"},
           Case{"newexp-mono", true, "\x1b[0m", "\x1b[0m"},  // no colours: the terminal's own
           Case{"newexp-own-sgr0", true, "\x1b[0;10m\x1b)0\x1b[37m\x1b[40m", "\x1b[0;10m\x1b)0"},
           Case{"newexp-vt52", false, "", ""},
       }) {
    SCOPED_TRACE(c.term);
    const TerminalCaps caps = caps_of(c.term);
    EXPECT_EQ(caps.back_colour_erase, c.back_colour_erase);
    EXPECT_EQ(caps.text_attribute(), c.text_attribute);
    EXPECT_EQ(caps.attributes_off, c.attributes_off);
  }
}

TEST_F(TerminalCapsTest, WhatAVt52LacksIsLeftOut) {
  const TerminalCaps caps = caps_of("newexp-vt52");
  EXPECT_EQ(caps.move(1, 1), "\x1bY  ");
  // Each coordinate is sent as one character, its zero-based value plus 32: row 25 gives 24 + 32 =
  // 56, the digit 8, and column 80 gives 79 + 32 = 111, a small o.
  EXPECT_EQ(caps.move(25, 80), "\x1bY8o");
  EXPECT_FALSE(caps.has_scroll_region());
  EXPECT_EQ(caps.scroll_region(1, 24), "");
  EXPECT_EQ(caps.full_scroll_region(24), "");
  EXPECT_EQ(caps.cursor_forward(1),
            "\x1b"
            "C");
  // With no cuf to take a count, cuf1 is repeated once per column.
  EXPECT_EQ(caps.cursor_forward(3),
            "\x1b"
            "C\x1b"
            "C\x1b"
            "C");
  EXPECT_EQ(caps.cursor_back(2),
            "\x1b"
            "D\x1b"
            "D");
  EXPECT_EQ(caps.erase_to_line_end, "\x1bK");
  EXPECT_EQ(caps.erase_screen, "\x1bH\x1bJ");
  EXPECT_EQ(caps.line_down,
            "\x1b"
            "B");
  // Missing strings come out empty, so a caller can append them without a check; this holds for
  // restoring a shape too, even when a shape number is given.
  for (const std::string& absent : {caps.cursor_hide, caps.cursor_show, caps.cursor_save, caps.cursor_restore,
                                    caps.cursor_shape(CursorShape::Block), caps.restore_cursor_shape(2)}) {
    EXPECT_EQ(absent, "");
  }
  EXPECT_FALSE(caps.auto_margin);
}

TEST_F(TerminalCapsTest, TheLinuxConsoleHasItsOwnCursorShapes) {
  // The second entry gets everything through use=linux, so a variant name must lead to the same
  // cursor handling as the plain one.
  for (const char* term : {"linux", "linux-newexp"}) {
    SCOPED_TRACE(term);
    const TerminalCaps caps = caps_of(term);
    EXPECT_TRUE(caps.linux_console);
    EXPECT_EQ(caps.cursor_shape(CursorShape::Underline), "\x1b[?2c");
    EXPECT_EQ(caps.cursor_shape(CursorShape::Block), "\x1b[?4c");
    EXPECT_EQ(caps.restore_cursor_shape(-1), "\x1b[?0c");
    EXPECT_EQ(caps.restore_cursor_shape(3), "\x1b[?0c");  // its own reset, whatever was reported
  }
  const TerminalCaps other = caps_of("newexp-bce");  // DECSCUSR, from its Ss
  EXPECT_FALSE(other.linux_console);
  // The number is the parameter of Ss: 3 for the underline and 1 for the block.
  EXPECT_EQ(other.cursor_shape(CursorShape::Underline), "\x1b[3 q");
  EXPECT_EQ(other.cursor_shape(CursorShape::Block), "\x1b[1 q");
  // A shape of -1 falls back to 0, while a real number such as 2 in the next check is sent as it
  // is.
  EXPECT_EQ(other.restore_cursor_shape(-1), "\x1b[0 q");
  EXPECT_EQ(other.restore_cursor_shape(2), "\x1b[2 q");
  const TerminalCaps no_style = caps_of("newexp-mono");
  // Without an Ss there is no sequence to set a shape, and so none to restore one.
  EXPECT_EQ(no_style.cursor_shape(CursorShape::Block), "");
  EXPECT_EQ(no_style.restore_cursor_shape(2), "");
}

TEST_F(TerminalCapsTest, ShowingTheCursorOnTheLinuxConsoleSendsItsShapeAgain) {
  Renderer renderer(caps_of("linux"));
  Screen screen(80, 25);
  screen.cursor = {true, CursorShape::Underline, 2, 2};
  std::string out;
  renderer.render(screen, {}, out);
  // The console's cnorm ends in ESC [ ? 0 c, which resets the shape. The underline sequence
  // therefore has to come after it; sent before, it would be undone at once.
  EXPECT_NE(out.find("\x1b[?25h\x1b[?0c\x1b[?2c"), std::string::npos);
  screen.cursor.visible = false;
  renderer.render(screen, {}, out);
  screen.cursor.visible = true;
  // The next comparison is exact, so what the earlier renders left must go first.
  out.clear();
  renderer.render(screen, {}, out);
  // The shape is the same as before the cursor was hidden, yet it is sent again, since showing the
  // cursor has just reset it. A renderer that skipped unchanged shapes would fail here.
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
  // This entry has no cup at all; newexp-string-formats reaches the same result with one that
  // cannot be used.
  EXPECT_FALSE(dumb.can_address_cursor);
}

// OSC 112 puts the cursor colour back unless the entry shows that it is not there: a way to set the
// colour (Cs) without one to reset it (Cr).
TEST_F(TerminalCapsTest, AnEntryWithACursorColourButNoResetShowsThatOsc112IsNotUnderstood) {
  // This entry has neither Cs nor Cr, and their joint absence does not count as evidence against
  // the reset.
  EXPECT_TRUE(caps_of("newexp-bce").cursor_colour_reset);
  EXPECT_TRUE(caps_of("newexp-cursor-colour").cursor_colour_reset);
  EXPECT_FALSE(caps_of("newexp-no-colour-reset").cursor_colour_reset);
}

TEST(Terminfo, AnUnknownOrUnsetTerminalIsTakenForXterm) {
  // The cast gives all three elements the type const char*; a bare nullptr would stop the list's
  // type from being deduced.
  for (const char* term : {"newexp-no-such-terminal", "", static_cast<const char*>(nullptr)}) {
    const std::optional<Terminfo> terminfo = Terminfo::load(term, -1);
    if (!terminfo) GTEST_SKIP() << "no xterm entry";
    EXPECT_EQ(terminfo->name(), "xterm");
  }
}

TEST(Terminfo, TheEntryBeforeIsCurrentAgainAfterward) {
  const std::optional<Terminfo> outer = testing::terminfo_entry("xterm");
  if (!outer) GTEST_SKIP() << "no xterm entry";
  // Read before the inner entry is loaded, to have a value for comparison afterwards.
  const std::optional<std::string> cup = outer->string_of("cup");
  {
    // Loading makes this the current entry; the end of the block destroys it, and the outer one
    // has to take its place again.
    const std::optional<Terminfo> inner = testing::terminfo_entry("linux");
    if (!inner) GTEST_SKIP() << "no linux entry";
    EXPECT_TRUE(inner->string_of("cup"));
  }
  EXPECT_EQ(outer->string_of("cup"), cup);
  // Two entries can share the same cup, so that check alone could miss a leftover inner entry;
  // this key differs between them.
  EXPECT_EQ(outer->string_of("kf13"), "\x1b[1;2P");  // xterm's, not the Linux console's
}

}  // namespace
}  // namespace newexp
