#include <gtest/gtest.h>

#include "console/console.hpp"
#include "support/fake_platform.hpp"

namespace newexp {
namespace {

using testing::FakeDisplay;
using testing::FakeKeys;
using testing::FakeSink;
using testing::FakeSource;
using testing::row_text;

TEST(PollKey, ReportsKeysInOrderAndNothingWhenNoneWaits) {
  FakeDisplay display;
  FakeKeys keys({KeyPress::character('a'), KeyPress::character(13), KeyPress::extended(key::F1),
                 KeyPress::extended(key::Up), KeyPress::extended(key::AltA), KeyPress::character(3)});
  Console console(ConsoleSetup{80, 25, &display, nullptr, &keys, nullptr});
  EXPECT_EQ(console.poll_key(), "a");
  EXPECT_EQ(console.poll_key(), "\r");
  EXPECT_EQ(console.poll_key(), std::string("\0\x3b", 2));
  EXPECT_EQ(console.poll_key(), std::string("\0\x48", 2));
  EXPECT_EQ(console.poll_key(), std::string("\0\x1e", 2));
  EXPECT_EQ(console.poll_key(), "\x03");  // Ctrl-C is an ordinary key here
  EXPECT_EQ(console.poll_key(), "");
  EXPECT_EQ(console.poll_key(), "");
}

TEST(PollKey, SwallowsBreakUnknownKeysAnd253) {
  FakeDisplay display;
  FakeKeys keys({KeyPress::ctrl_break(), KeyPress::character('x'), KeyPress::unrecognised(), KeyPress::character('y'),
                 KeyPress::character(253), KeyPress::ctrl_break()});
  Console console(ConsoleSetup{80, 25, &display, nullptr, &keys, nullptr});
  EXPECT_EQ(console.poll_key(), "x");  // the Ctrl-Break before it was consumed
  EXPECT_EQ(console.poll_key(), "");   // the unknown key
  EXPECT_EQ(console.poll_key(), "y");
  EXPECT_EQ(console.poll_key(), "");  // 253
  EXPECT_EQ(console.poll_key(), "");  // Ctrl-Break, then nothing
}

TEST(PollKey, ReadsRedirectedInputByteByByteAndEndsQuietly) {
  FakeSink sink;
  FakeSource source(std::string("\x03\xfe\0", 3));
  Console console(ConsoleSetup{80, 25, nullptr, &sink, nullptr, &source});
  EXPECT_EQ(console.poll_key(), "\x03");
  EXPECT_EQ(console.poll_key(), "\xfe");
  EXPECT_EQ(console.poll_key(), std::string(1, '\0'));
  try {
    console.poll_key();
    ADD_FAILURE() << "the end of input did not end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_EQ(sink.text, "");
}

// How the key poll (P) and an entry (L) read a redirected input: the entry passes over a line feed
// right behind a carriage return, whoever read the carriage return; the poll takes every byte.
TEST(RedirectedInput, PairsACarriageReturnWithTheLineFeedBehindIt) {
  struct Case {
    std::string bytes;
    std::string reads;     // P or L, one letter a read
    std::string expected;  // one character a read: the byte, '!' for a break, '$' for the end
    std::size_t break_at = std::string::npos;
  };
  const Case cases[] = {
      {"\r\nA", "LL", "\rA"},      {"\r\nA", "PL", "\rA"},     {"\r\nA", "LP", "\r\n"},
      {"\r\nA", "PP", "\r\n"},     {"\n\nA", "LL", "\n\n"},    {"\r\r\nA", "LLL", "\r\rA"},
      {"A\n\r", "LLLL", "A\n\r$"}, {"\r\n", "LLL", "\r!$", 1},  // a break between them leaves the pair
  };
  for (const Case& c : cases) {
    FakeSource source(c.bytes);
    if (c.break_at != std::string::npos) source.add_break_at(c.break_at);
    RedirectedInput input(&source);
    std::string got;
    for (char read : c.reads) {
      const InputByte in = read == 'P' ? input.read_byte() : input.read_line_byte();
      switch (in.kind) {
        case InputByte::Kind::Byte: got += static_cast<char>(in.value); break;
        case InputByte::Kind::Break: got += '!'; break;
        case InputByte::Kind::End: got += '$'; break;
      }
    }
    EXPECT_EQ(got, c.expected) << "reads " << c.reads << " of case " << &c - cases;
  }
}

// An entry on a keyboard console with the given keys; returns the status the program ended with.
int break_during_entry(Console& console, int row) {
  Single target = 0;
  console.locate(row, 1);
  try {
    console.read_entry("Enter Class: ", target);
  } catch (const ProgramEnd& end) {
    return end.status;
  }
  return -1;
}

TEST(BreakProgram, OnTheConsoleAsksForAKeyAndLeavesTheScreen) {
  FakeDisplay display;
  FakeKeys keys;
  keys.type("12");
  keys.press(KeyPress::extended(key::Home));
  keys.press(KeyPress::character(3));
  keys.type("typed ahead");
  keys.arrives_on_wait = KeyPress::extended(key::F1);  // the answer to "Hit any key"
  Console console(ConsoleSetup{80, 25, &display, nullptr, &keys, nullptr});
  EXPECT_EQ(break_during_entry(console, 17), 0);
  EXPECT_EQ(row_text(console.screen(), 17), "Enter Class: 12*Break*");
  EXPECT_EQ(row_text(console.screen(), 18), "Hit any key to return to system");
  EXPECT_EQ(keys.pauses, 1);
  EXPECT_EQ(keys.discarded, 11);  // "typed ahead" is thrown away
  EXPECT_FALSE(keys.arrives_on_wait);
  console.shutdown();
  EXPECT_EQ(display.last_cursor.row, 19);
  EXPECT_EQ(display.last_cursor.col, 1);
}

TEST(BreakProgram, OnTheBottomRowTheLineEndsScrollAllRows) {
  FakeDisplay display;
  FakeKeys keys;
  keys.press(KeyPress::character(3));
  keys.arrives_on_wait = KeyPress::character('q');
  Console console(ConsoleSetup{80, 25, &display, nullptr, &keys, nullptr});
  console.locate(1, 1);
  console.put_text("top row");
  EXPECT_EQ(break_during_entry(console, 24), 0);
  // "Hit any key" went to row 25; the final line end scrolled all 25 rows up by one.
  EXPECT_EQ(row_text(console.screen(), 23), "Enter Class: *Break*");
  EXPECT_EQ(row_text(console.screen(), 24), "Hit any key to return to system");
  EXPECT_EQ(row_text(console.screen(), 25), "");
  EXPECT_EQ(row_text(console.screen(), 1), "");
  EXPECT_EQ(console.position(), (Position{24, 1}));
}

TEST(BreakProgram, WithARedirectedOutputWritesOnlyBreak) {
  FakeDisplay display;
  FakeKeys keys;
  keys.type("7");
  keys.press(KeyPress::ctrl_break());
  FakeSink sink;
  Console console(ConsoleSetup{80, 25, &display, &sink, &keys, nullptr});
  EXPECT_EQ(break_during_entry(console, 17), 0);
  EXPECT_EQ(sink.text, "Enter Class: *Break*");
  EXPECT_EQ(keys.pauses, 0);
}

}  // namespace
}  // namespace newexp
