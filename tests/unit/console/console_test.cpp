#include "console/console.hpp"

#include <gtest/gtest.h>

#include "support/fake_platform.hpp"

namespace newexp {
namespace {

using testing::FakeDisplay;
using testing::FakeSink;
using testing::row_text;

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() : console(ConsoleSetup{80, 25, &display, nullptr, nullptr, nullptr}) {}
  Position pos() const { return console.position(); }

  FakeDisplay display;
  Console console;
};

TEST_F(ConsoleTest, FitRuleAtTheRightEdge) {
  console.locate(5, 60);  // 21 cells left
  console.print_text(std::string(21, 'a'), Ending::ContinueLine);
  EXPECT_EQ(pos(), (Position{5, 81}));
  console.locate(7, 60);
  console.print_text(std::string(22, 'b'), Ending::ContinueLine);
  EXPECT_EQ(row_text(console.screen(), 7), "");
  EXPECT_EQ(row_text(console.screen(), 8), std::string(22, 'b'));
  // An empty item changes nothing, even past the edge.
  console.locate(9, 1);
  console.print_text(std::string(80, 'c'), Ending::ContinueLine);
  console.print_text("", Ending::ContinueLine);
  EXPECT_EQ(pos(), (Position{9, 81}));
}

TEST_F(ConsoleTest, FullLineThenLineEndLeavesNoEmptyLine) {
  console.locate(3, 1);
  console.print_text(std::string(80, 'x'), Ending::EndLine);
  EXPECT_EQ(pos(), (Position{4, 1}));
  console.print_text(std::string(100, 'y'), Ending::EndLine);  // starts at column 1: wraps, no line end first
  EXPECT_EQ(row_text(console.screen(), 4), std::string(80, 'y'));
  EXPECT_EQ(row_text(console.screen(), 5), std::string(20, 'y'));
  EXPECT_EQ(pos(), (Position{6, 1}));
}

TEST_F(ConsoleTest, NumberItemsCountTheirTrailingBlank) {
  console.locate(2, 78);
  console.print_number(Single{12}, Ending::ContinueLine);  // " 12" + blank needs 4 cells, 3 left
  EXPECT_EQ(row_text(console.screen(), 3), " 12");
  EXPECT_EQ(pos(), (Position{3, 5}));
  console.locate(5, 77);
  console.print_number(Single{12}, Ending::ContinueLine);
  EXPECT_EQ(row_text(console.screen(), 5), std::string(76, ' ') + " 12");
  EXPECT_EQ(pos(), (Position{5, 81}));
}

TEST_F(ConsoleTest, LineEndsOnTheBottomRowsScrollRowsOneToTwentyFour) {
  console.locate(25, 1);
  console.put_text("status");
  console.locate(1, 1);
  console.put_text("top");
  console.locate(2, 1);
  console.put_text("second");
  console.locate(24, 1);
  console.print_text("bottom", Ending::EndLine);
  EXPECT_EQ(row_text(console.screen(), 1), "second");
  EXPECT_EQ(row_text(console.screen(), 23), "bottom");
  EXPECT_EQ(row_text(console.screen(), 24), "");
  EXPECT_EQ(row_text(console.screen(), 25), "status");
  EXPECT_EQ(pos(), (Position{24, 1}));

  console.locate(25, 8);
  console.new_line();  // from the last row: the scroll area scrolls, the position goes to row 24
  EXPECT_EQ(pos(), (Position{24, 1}));
  EXPECT_EQ(row_text(console.screen(), 22), "bottom");
  EXPECT_EQ(row_text(console.screen(), 25), "status");
}

TEST_F(ConsoleTest, TabToCases) {
  struct Case {
    int start_col;
    int n;
    Position after;
    int blanks_row;  // the row on which the blanks were written
  };
  const Case cases[] = {
      {1, 30, {10, 30}, 10},                       // pads with 29 blanks
      {10, 6, {11, 6}, 11},                        // past the column: line end, then 5 blanks
      {1, 0, {10, 1}, 10},                         // 0 means column 1: nothing at column 1
      {5, 0, {11, 1}, 11},                         // ... and a line end elsewhere
      {1, 85, {10, 5}, 10},                        // taken modulo the width
      {1, 81, {10, 1}, 10},  {6, 6, {10, 6}, 10},  // already there: nothing
      {5, 6, {10, 6}, 10},
  };
  for (const Case& c : cases) {
    console.clear_screen();
    console.locate(10, c.start_col);
    console.tab_to(c.n);
    EXPECT_EQ(pos(), c.after) << "from column " << c.start_col << " to " << c.n;
  }
}

TEST_F(ConsoleTest, LocateRefusesRowsAndColumnsOffTheScreen) {
  console.locate(25, 1);
  EXPECT_EQ(pos(), (Position{25, 1}));
  for (Position p : {Position{26, 1}, Position{0, 1}, Position{1, 0}, Position{1, 81}, Position{-1, 300}}) {
    Console fresh(ConsoleSetup{80, 25, &display, nullptr, nullptr, nullptr});
    fresh.locate(10, 1);
    try {
      fresh.locate(p.row, p.col);
      ADD_FAILURE() << "accepted " << p.row << "," << p.col;
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 1);
      EXPECT_EQ(row_text(fresh.screen(), 11), "Illegal function call");
    }
  }
  console.screen().set_key_labels(true);
  EXPECT_THROW(console.locate(25, 1), ProgramEnd);
}

TEST_F(ConsoleTest, ClearScreenBlanksEveryRowOrRedrawsTheLabels) {
  console.locate(25, 1);
  console.put_text("x");
  console.clear_screen();
  EXPECT_EQ(row_text(console.screen(), 25), "");
  EXPECT_EQ(pos(), (Position{1, 1}));
  console.screen().set_key_labels(true);
  console.clear_screen();
  EXPECT_EQ(row_text(console.screen(), 25).substr(0, 9), "1       2");
}

TEST_F(ConsoleTest, ControlBytesInPrintedText) {
  struct Case {
    std::string text;
    Position start;
    Position after;
    int bells;
  };
  const Case cases[] = {
      {"\a", {5, 5}, {5, 5}, 1},
      {"ab\t", {5, 1}, {5, 9}, 0},
      {"\t", {5, 9}, {5, 17}, 0},  // at least one blank
      {"\n", {5, 7}, {6, 1}, 0},
      {"\r", {5, 7}, {6, 1}, 0},
      {"\v", {5, 7}, {1, 1}, 0},
      {"\x1c", {5, 80}, {6, 1}, 0},
      {"\x1c", {24, 80}, {24, 80}, 0},
      {"\x1d", {5, 1}, {4, 80}, 0},
      {"\x1d", {1, 1}, {1, 1}, 0},
      {"\x1d", {25, 1}, {25, 1}, 0},
      {"\x1e", {5, 3}, {4, 3}, 0},
      {"\x1e", {25, 3}, {25, 3}, 0},
      {"\x1f", {5, 3}, {6, 3}, 0},
      {"\x1f", {24, 3}, {24, 3}, 0},
      {std::string("\x01\x1b\x7f", 3), {5, 1}, {5, 4}, 0},  // not controls: glyphs
  };
  for (const Case& c : cases) {
    FakeDisplay d;
    Console fresh(ConsoleSetup{80, 25, &d, nullptr, nullptr, nullptr});
    fresh.locate(c.start.row, c.start.col);
    fresh.put_text(c.text);
    EXPECT_EQ(fresh.position(), c.after) << "text byte " << int(static_cast<unsigned char>(c.text[0]));
    EXPECT_EQ(d.bells, c.bells);
  }
  console.locate(3, 1);
  console.put_text("ab\fc");
  EXPECT_EQ(row_text(console.screen(), 1), "c");
  EXPECT_EQ(row_text(console.screen(), 3), "");
}

TEST(ConsoleStream, WritesTextWithCrLfAndFitsByTheStreamColumn) {
  FakeSink sink;
  Console console(ConsoleSetup{80, 25, nullptr, &sink, nullptr, nullptr});
  console.clear_screen();
  console.locate(23, 1);
  console.print_text("Level", Ending::EndLine);
  console.print_text(std::string(70, 'a'), Ending::ContinueLine);
  console.print_text(std::string(11, 'b'), Ending::ContinueLine);  // 10 columns left: a line end first
  console.tab_to(15);
  console.print_text("x\ny", Ending::EndLine);
  console.print_number(Single{5}, Ending::EndLine);
  EXPECT_EQ(sink.text, "Level\r\n" + std::string(70, 'a') + "\r\n" + std::string(11, 'b') + "   x\r\ny\r\n 5 \r\n");
  EXPECT_EQ(console.stream_column(), 1);
}

}  // namespace
}  // namespace newexp
