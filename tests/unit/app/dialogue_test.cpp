#include <gtest/gtest.h>

#include "app/newexp.hpp"
#include "support/fake_platform.hpp"

namespace newexp {
namespace {

using testing::FakeDisplay;
using testing::FakeKeys;
using testing::FakeSink;
using testing::FakeSource;
using testing::OutOfKeys;
using testing::row_text;

// Runs the dialogue on a keyboard console with the given keys typed ahead, until the keys run out.
struct KeyboardRun {
  explicit KeyboardRun(std::string_view typed) {
    keys.type(typed);
    try {
      run_newexp(console);
      finished = true;
    } catch (const OutOfKeys&) {
    }
  }
  FakeDisplay display;
  FakeKeys keys;
  Console console{ConsoleSetup{80, 25, &display, nullptr, &keys, nullptr}};
  bool finished = false;
  std::string row(int r) const { return row_text(console.screen(), r); }
};

// Runs the dialogue with both standard streams redirected.
std::string redirected_transcript(std::string input, int* status = nullptr) {
  FakeSink sink;
  FakeSource source(std::move(input));
  Console console(ConsoleSetup{80, 25, nullptr, &sink, nullptr, &source});
  int result = 0;
  try {
    run_newexp(console);
  } catch (const ProgramEnd& end) {
    result = end.status;
  }
  if (status != nullptr) *status = result;
  return sink.text;
}

TEST(Dialogue, CentringRoundsHalvesToEven) {
  EXPECT_EQ(centred_column(19), 30);
  EXPECT_EQ(centred_column(11), 34);
  EXPECT_EQ(centred_column(31), 24);
  EXPECT_EQ(centred_column(21), 30);
  EXPECT_EQ(centred_column(20), 30);
}

TEST(Dialogue, BannerAndKeyWait) {
  KeyboardRun run("");
  EXPECT_EQ(run.row(1), std::string(29, ' ') + "Tarvonel Exp Charts");
  EXPECT_EQ(run.row(2), "");
  EXPECT_EQ(run.row(3), std::string(33, ' ') + "Version 1.1");
  EXPECT_EQ(run.row(4), "");
  EXPECT_EQ(run.row(5),
            std::string(static_cast<std::size_t>(centred_column(int(kCredit.size())) - 1), ' ') + std::string(kCredit));
  EXPECT_EQ(run.row(23), "Press any key to continue");
  EXPECT_GT(run.keys.idles, 0);  // it waited, not spun
}

TEST(Dialogue, KeyWaitTakesAnyKeyAndMenusFollow) {
  KeyboardRun run("7");  // the key is thrown away: the class prompt is still empty
  EXPECT_EQ(run.row(1), "[1] Warrior");
  EXPECT_EQ(run.row(15), "[15] Mystic");
  EXPECT_EQ(run.row(16), "");
  EXPECT_EQ(run.row(17), "Enter Class:");
}

TEST(Dialogue, RefusedMenuEntriesAskAgainOnTheNextLine) {
  KeyboardRun run("x0\r16\r-3\r2.5\r15\r0\r12\r11\r");
  EXPECT_EQ(run.row(1), "[1] Human");
  EXPECT_EQ(run.row(11), "[11] Kang");
  EXPECT_EQ(run.row(13), "Enter Race: 0");
  EXPECT_EQ(run.row(14), "Enter Race: 12");
  EXPECT_EQ(run.row(15), "Enter Race: 11");
  EXPECT_EQ(run.row(16), "Enter level to begin at:");
}

TEST(Dialogue, LevelMessages) {
  // The lines fill the screen: the last message scrolls it up by one row.
  KeyboardRun run(" 1\r1\r1\r51\r4.5\r20\r10\r1\r");
  const char* const rows[] = {
      "Enter Race: 1",
      "Enter level to begin at: 1",
      "Level must be greater than 1 and less than 51",
      "Enter level to begin at: 51",
      "Level must be greater than 1 and less than 51",
      "Enter level to begin at: 4.5",
      "Level must be greater than 1 and less than 51",
      "Enter level to begin at: 20",
      "Enter level to end at: 10",
      "Ending Level must be greater than starting level",
      "Enter level to end at: 1",
      "Level must be greater than 1 and less than 51",
      "Enter level to end at:",
  };
  for (int i = 0; i < 13; ++i) EXPECT_EQ(run.row(12 + i), rows[i]) << "row " << 12 + i;
  EXPECT_EQ(run.row(25), "");
}

TEST(Dialogue, EqualLevelsGiveAChartOfOneRow) {
  KeyboardRun run(" 1\r1\r20\r20\r");
  EXPECT_EQ(run.row(17), "Level Experience");
  EXPECT_EQ(run.row(18), "-----   ----------");
  EXPECT_EQ(run.row(19), "  20       2473959");
  EXPECT_EQ(run.row(20), "");
  EXPECT_EQ(run.row(21), "Another Chart? [Y/N]");
}

TEST(Dialogue, AWholeChartScrollsRowsOneToTwentyFourAndLeavesRowTwentyFiveBlank) {
  KeyboardRun run(" 1\r1\r2\r50\r");
  // 49 rows, a blank line and the question: the last rows of the chart sit above the question.
  EXPECT_EQ(run.row(21), "  49       234909179");
  EXPECT_EQ(run.row(22), "  50       270145549");
  EXPECT_EQ(run.row(23), "");
  EXPECT_EQ(run.row(24), "Another Chart? [Y/N]");
  EXPECT_EQ(run.row(25), "");
}

TEST(Dialogue, AnotherChartAnswers) {
  KeyboardRun again(" 1\r1\r2\r3\ryes\r\rx\ry\r");
  EXPECT_EQ(again.row(1), "[1] Warrior");  // a new chart starts with the class menu, no banner
  EXPECT_EQ(again.row(17), "Enter Class:");

  KeyboardRun end(" 1\r1\r2\r3\rn\r");
  EXPECT_TRUE(end.finished);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(end.row(r), "");
  EXPECT_EQ(end.console.position(), (Position{1, 1}));
}

TEST(Dialogue, RedirectedSessionTranscript) {
  int status = -1;
  const std::string out = redirected_transcript("\n1\n1\n2\n5\nn\n", &status);
  const std::string banner = std::string(29, ' ') + "Tarvonel Exp Charts\r\n\r\n" + std::string(33, ' ') +
                             "Version 1.1\r\n\r\n" +
                             std::string(static_cast<std::size_t>(centred_column(int(kCredit.size())) - 1), ' ') +
                             std::string(kCredit) + "\r\n";
  std::string classes;
  for (const char* line : {"[1] Warrior", "[2] Witchunter", "[3] Paladin", "[4] Cleric", "[5] Priest", "[6] Missionary",
                           "[7] Ninja", "[8] Thief", "[9] Bard", "[10] Gypsy", "[11] Warlock", "[12] Mage",
                           "[13] Druid", "[14] Ranger", "[15] Mystic"}) {
    classes += std::string(line) + "\r\n";
  }
  std::string races;
  for (const char* line : {"[1] Human", "[2] Dwarf", "[3] Gnome", "[4] Halfling", "[5] Elf", "[6] Half-Elf",
                           "[7] Dark-Elf", "[8] Half-Orc", "[9] Goblin", "[10] Half-Ogre", "[11] Kang"}) {
    races += std::string(line) + "\r\n";
  }
  const std::string expected = banner + "Press any key to continue\r\n" + classes + "\r\nEnter Class: 1\r\n" + races +
                               "\r\nEnter Race: 1\r\nEnter level to begin at: 2\r\nEnter level to end at: 5\r\n"
                               "\r\nLevel Experience\r\n-----   ----------\r\n"
                               "  2        1000 \r\n  3        2000 \r\n  4        3670 \r\n  5        6719 \r\n"
                               "\r\nAnother Chart? [Y/N] n\r\n";
  EXPECT_EQ(out, expected);
  EXPECT_EQ(status, 0);
}

TEST(Dialogue, RedirectedInputThatEndsInAnEntryIsAFatalError) {
  int status = -1;
  const std::string out = redirected_transcript("\n1\n", &status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(out.ends_with("Enter Race: \r\nInput past end of file\r\n")) << out;

  EXPECT_EQ(redirected_transcript("", &status), std::string(redirected_transcript("", &status)));
  EXPECT_EQ(status, 0);  // the end of input at the key wait ends the program quietly
}

}  // namespace
}  // namespace newexp
