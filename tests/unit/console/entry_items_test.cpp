#include "console/entry_items.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "console/console.hpp"
#include "support/fake_platform.hpp"

namespace newexp {
namespace {

using testing::FakeDisplay;
using testing::FakeKeys;
using testing::OutOfKeys;
using testing::row_text;

TEST(EntryItems, StringItems) {
  struct Case {
    std::string line;
    std::optional<Text> received;
  };
  const Case cases[] = {
      {"y", "y"},
      {" y ", "y"},
      {"\"y\"", "y"},
      {"\" y \"", " y "},
      {"y,n", std::nullopt},
      {"\"y,n\"", "y,n"},
      {"\"y,n", "y,n"},
      {"\"y\"x", std::nullopt},
      {"\"y\"  ", "y"},
      {"\"y\",", std::nullopt},
      {"", ""},
      {"   ", ""},
      {",", std::nullopt},
      {"y n", "y n"},
      {"Yes", "Yes"},
      {"y\"n\"", "y\"n\""},
  };
  for (const Case& c : cases) EXPECT_EQ(string_item(c.line), c.received) << "line [" << c.line << "]";
}

// Reads one numeric entry typed on the keyboard, the prompt on row 17.
struct NumericEntry {
  explicit NumericEntry(std::string_view typed) {
    keys.type(typed);
    console.locate(17, 1);
    try {
      console.read_entry("Enter Class: ", value);
      accepted = true;
    } catch (const OutOfKeys&) {
    }
  }
  FakeDisplay display;
  FakeKeys keys;
  Console console{ConsoleSetup{80, 25, &display, nullptr, &keys, nullptr}};
  Single value = -99;
  bool accepted = false;
  std::string row(int r) const { return row_text(console.screen(), r); }
};

TEST(Entry, NumericItems) {
  struct Case {
    std::string typed;
    std::optional<Single> value;  // nothing: malformed
  };
  const Case cases[] = {
      {"5", 5.0f},          {" 5 ", 5.0f},         {"5 5", 55.0f},          {"", 0.0f},          {"   ", 0.0f},
      {"&H10", 16.0f},      {"5x", std::nullopt},  {"x", std::nullopt},     {"y", std::nullopt}, {",", std::nullopt},
      {"5,", std::nullopt}, {"5,6", std::nullopt}, {"\"5\"", std::nullopt},
  };
  for (const Case& c : cases) {
    NumericEntry entry(c.typed + "\r");
    if (c.value) {
      EXPECT_TRUE(entry.accepted) << c.typed;
      EXPECT_EQ(entry.value, *c.value) << c.typed;
    } else {
      EXPECT_FALSE(entry.accepted) << c.typed;
      EXPECT_EQ(entry.value, -99) << "the target is not written: " << c.typed;
      EXPECT_EQ(entry.row(19), "Redo from start") << c.typed;
    }
  }
}

TEST(Entry, AMalformedEntryIsAnsweredOnTheRowsBelow) {
  NumericEntry entry("5x\r");
  EXPECT_EQ(entry.row(17), "Enter Class: 5x");
  EXPECT_EQ(entry.row(18), "");
  EXPECT_EQ(entry.row(19), "Redo from start");
  EXPECT_EQ(entry.row(20), "Enter Class:");
}

TEST(Entry, FailedConversionsShowTheirMessage) {
  NumericEntry overflow("1e39\r");
  EXPECT_EQ(overflow.row(18), "");
  EXPECT_EQ(overflow.row(19), "Overflow");
  EXPECT_EQ(overflow.row(20), "Redo from start");
  EXPECT_EQ(overflow.row(21), "Enter Class:");
  NumericEntry mismatch("5.5%\r");
  EXPECT_EQ(mismatch.row(19), "Type mismatch");
  EXPECT_EQ(mismatch.row(20), "Redo from start");

  NumericEntry retried("1e39\r7\r");
  EXPECT_TRUE(retried.accepted);
  EXPECT_EQ(retried.value, 7.0f);
  EXPECT_EQ(retried.row(21), "Enter Class: 7");
}

TEST(Entry, StringTargetKeepsItsCase) {
  FakeDisplay display;
  FakeKeys keys;
  Console console(ConsoleSetup{80, 25, &display, nullptr, &keys, nullptr});
  keys.type("y,n\r Yes \r");
  Text answer = "unchanged";
  console.read_entry("Another Chart? [Y/N] ", answer);
  EXPECT_EQ(answer, "Yes");
  EXPECT_EQ(row_text(console.screen(), 3), "Redo from start");
}

TEST(Entry, RedirectedStreamsGetThePromptTheEntryAndTheLineEnd) {
  testing::FakeSink sink;
  testing::FakeSource source(
      "1\r\n\t2\n\x08"
      "3\r");
  Console console(ConsoleSetup{80, 25, nullptr, &sink, nullptr, &source});
  Single a = 0;
  Single b = 0;
  Single c = 0;
  console.read_entry("A: ", a);
  console.read_entry("B: ", b);
  console.read_entry("C: ", c);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);  // the tab entered blanks
  EXPECT_EQ(c, 3);  // the backspace had nothing to delete
  EXPECT_EQ(sink.text, "A: 1\r\nB:         2\r\nC: 3\r\n");
}

TEST(Entry, ABreakFromARedirectedInputWritesBreakToTheStream) {
  testing::FakeSink sink;
  testing::FakeSource source(
      "12\x03"
      "4\r");
  Console console(ConsoleSetup{80, 25, nullptr, &sink, nullptr, &source});
  Single a = 0;
  try {
    console.read_entry("Enter Class: ", a);
    ADD_FAILURE() << "the entry was accepted";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_EQ(sink.text, "Enter Class: *Break*");
}

}  // namespace
}  // namespace newexp
