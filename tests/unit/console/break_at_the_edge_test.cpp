// A break when the entry has reached the right edge: "*Break*" stands behind the text and wraps at
// the edge like the rest of the break's output, to the next row, and on the last row the whole screen
// scrolls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.hpp"
#include "support/fake_platform.hpp"

namespace newexp {
namespace {

using testing::FakeDisplay;
using testing::FakeKeys;
using testing::row_text;

TEST(BreakAtTheEdge, BreakWrapsBehindAnEntryThatReachesTheRightEdge) {
  const std::string prompt = "Enter Class: ";  // 13 columns: 67 digits end in column 80
  struct Case {
    const char* what;
    int row;
    int typed;
    int first_row;                  // where the expected rows begin, after any scrolling
    std::vector<std::string> rows;  // the entry's row and the ones below it
    Position end;                   // where the cursor is left
  };
  const std::string full = prompt + std::string(67, '7');
  const std::string short_of_edge = prompt + std::string(64, '7');
  const std::string hit_any_key = "Hit any key to return to system";
  const Case cases[] = {
      // The text ends in the last column: the cursor stands in column 1 of the next row.
      {"the text ends in column 80", 17, 67, 17, {full, "*Break*", hit_any_key, ""}, {20, 1}},
      {"three columns left", 17, 64, 17, {short_of_edge + "*Br", "eak*", hit_any_key, ""}, {20, 1}},
      // On row 24 the entry's own wrap scrolls rows 1-24; the break's line ends on row 25 scroll all rows.
      {"the text ends in column 80 of row 24", 24, 67, 22, {full, "*Break*", hit_any_key, ""}, {24, 1}},
      {"three columns left on row 24", 24, 64, 22, {short_of_edge + "*Br", "eak*", hit_any_key, ""}, {24, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisplay display;
    FakeKeys keys;
    keys.type(std::string(static_cast<std::size_t>(c.typed), '7'));
    keys.press(KeyPress::character(3));
    keys.arrives_on_wait = KeyPress::character('q');
    Console console(ConsoleSetup{80, 25, &display, nullptr, &keys, nullptr});
    console.locate(c.row, 1);
    Single target = 0;
    try {
      console.read_entry(prompt, target);
      FAIL() << "the break did not end the program";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 0);
    }
    int row = c.first_row;
    for (const std::string& expected : c.rows) {
      EXPECT_EQ(row_text(console.screen(), row), expected) << "row " << row;
      ++row;
    }
    EXPECT_EQ(console.position(), c.end);
  }
}

}  // namespace
}  // namespace newexp
