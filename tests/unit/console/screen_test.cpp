/*
 * Drives a Screen through writes, scrolls and clears, then reads rows back as text and takes the
 * recorded events. Rows and columns count from 1, and the bottom row is kept apart from the area
 * above it.
 */
#include "console/screen.hpp"

#include <gtest/gtest.h>

#include "support/fake_platform.hpp"

namespace newexp {
namespace {

using testing::row_text;

TEST(Screen, ScrollingTheAreaLeavesTheLastRowAlone) {
  Screen screen(80, 25);
  for (int row = 1; row <= 25; ++row) screen.put(row, 1, static_cast<std::uint8_t>('A' + row - 1));
  screen.scroll_area_up();
  EXPECT_EQ(row_text(screen, 1), "B");
  EXPECT_EQ(row_text(screen, 23), "X");
  EXPECT_EQ(row_text(screen, 24), "");
  EXPECT_EQ(row_text(screen, 25), "Y");
  // This starts from the already scrolled rows, so Y moves from 25 to 24 and the bottom row
  // empties as well.
  screen.scroll_all_up();
  EXPECT_EQ(row_text(screen, 1), "C");
  EXPECT_EQ(row_text(screen, 24), "Y");
  EXPECT_EQ(row_text(screen, 25), "");
  EXPECT_EQ(screen.take_changes().events, (std::vector{ScreenEvent::ScrollArea, ScreenEvent::ScrollAll}));
}

TEST(Screen, KeyLabelsStandEveryEightColumnsAndSurviveAClear) {
  Screen screen(80, 25);
  screen.set_key_labels(true);
  const std::string labels = row_text(screen, 25);
  // Label n starts at column 8(n - 1) + 1, so the 10 stands at column 73.
  EXPECT_EQ(labels, "1       2       3       4       5       6       7       8       9       10");
  screen.put(1, 1, 'x');
  screen.clear();
  EXPECT_EQ(row_text(screen, 1), "");
  EXPECT_EQ(row_text(screen, 25), labels);
  EXPECT_EQ(screen.cell(25, 1).attr, kTextAttribute);
  screen.set_key_labels(false);
  EXPECT_EQ(row_text(screen, 25), "");

  Screen narrow(40, 25);
  narrow.set_key_labels(true);
  // 40 columns hold 40 / 8 = 5 labels.
  EXPECT_EQ(row_text(narrow, 25), "1       2       3       4       5");
}

TEST(Screen, AClearForgetsEarlierEvents) {
  Screen screen(80, 25);
  screen.scroll_area_up();
  screen.clear();
  screen.scroll_area_up();
  // The first scroll is missing here: what it moved has been wiped anyway.
  EXPECT_EQ(screen.take_changes().events, (std::vector{ScreenEvent::Clear, ScreenEvent::ScrollArea}));
}

}  // namespace
}  // namespace newexp
