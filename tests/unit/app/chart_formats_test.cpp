#include "app/chart_formats.hpp"

#include <gtest/gtest.h>

#include "app/chart_names.hpp"
#include "support/fake_platform.hpp"

namespace newexp {
namespace {

// Two charts of two rows each, with a one-digit and a two-digit level: Warrior and Ranger, Elf.
std::string printed(ChartFormat format) {
  ChartRequest request;
  request.classes = {1, 14};
  request.races = {5};
  request.first_level = 9;
  request.last_level = 10;
  request.format = format;
  testing::FakeSink out;
  EXPECT_EQ(print_charts(request, out), 0);
  return out.text;
}

TEST(ChartFormats, PlainTextIsTheScreensChartUnderALineNamingItsClassAndRace) {
  EXPECT_EQ(printed(ChartFormat::PlainText),
            "Warrior (class 1), Elf (race 5)\n"
            "Level Experience\n"
            "-----   ----------\n"
            "  9        70415\n"
            "  10       109525\n"
            "\n"
            "Ranger (class 14), Elf (race 5)\n"
            "Level Experience\n"
            "-----   ----------\n"
            "  9        148655\n"
            "  10       231220\n");
}

TEST(ChartFormats, CsvHasAHeaderRowAndCrLfLineEnds) {
  EXPECT_EQ(printed(ChartFormat::Csv),
            "class,race,level,experience\r\n"
            "Warrior,Elf,9,70415\r\n"
            "Warrior,Elf,10,109525\r\n"
            "Ranger,Elf,9,148655\r\n"
            "Ranger,Elf,10,231220\r\n");
}

TEST(ChartFormats, JsonHasOneObjectPerChart) {
  EXPECT_EQ(printed(ChartFormat::Json),
            "[\n"
            "  {\"class\": \"Warrior\", \"race\": \"Elf\", \"rows\": [\n"
            "    {\"level\": 9, \"experience\": 70415},\n"
            "    {\"level\": 10, \"experience\": 109525}\n"
            "  ]},\n"
            "  {\"class\": \"Ranger\", \"race\": \"Elf\", \"rows\": [\n"
            "    {\"level\": 9, \"experience\": 148655},\n"
            "    {\"level\": 10, \"experience\": 231220}\n"
            "  ]}\n"
            "]\n");
}

TEST(ChartFormats, MarkdownIsOneTable) {
  EXPECT_EQ(printed(ChartFormat::Markdown),
            "| Class | Race | Level | Experience |\n"
            "| --- | --- | ---: | ---: |\n"
            "| Warrior | Elf | 9 | 70415 |\n"
            "| Warrior | Elf | 10 | 109525 |\n"
            "| Ranger | Elf | 9 | 148655 |\n"
            "| Ranger | Elf | 10 | 231220 |\n");
}

// A standard output that fails says why and ends the program with status 1, as the platform's does.
class FailingSink final : public ByteSink {
 public:
  void write(std::string_view) override { throw ProgramEnd{1}; }
  void flush() override {}
};

TEST(ChartFormats, AFailingOutputGivesStatusOne) {
  ChartRequest request;
  request.classes = {1};
  request.races = {1};
  FailingSink out;
  EXPECT_EQ(print_charts(request, out), 1);
}

TEST(ChartNames, TheWholeNameWinsOverALongerOneItBegins) {
  const std::string_view names[] = {"Elfling", "Elf", "Dwarf"};
  EXPECT_EQ(names_matching("ELF", names), std::vector<int>{2});
  EXPECT_EQ(names_matching("elfl", names), std::vector<int>{1});
  EXPECT_EQ(names_matching("e", names), (std::vector<int>{1, 2}));
  EXPECT_EQ(names_matching("elves", names), std::vector<int>{});
  EXPECT_EQ(class_names().front(), "Warrior");
  EXPECT_EQ(race_names().back(), "Kang");
}

TEST(ChartNames, MenuNumbersAreDecimalDigitsWithinTheMenu) {
  for (const auto& [typed, number] : std::initializer_list<std::pair<std::string_view, int>>{{"1", 1},
                                                                                             {"15", 15},
                                                                                             {"015", 15},
                                                                                             {"16", 0},
                                                                                             {"0", 0},
                                                                                             {"-1", 0},
                                                                                             {"+1", 0},
                                                                                             {"1.0", 0},
                                                                                             {" 1", 0},
                                                                                             {"1x", 0},
                                                                                             {"", 0},
                                                                                             {"99999999999", 0}}) {
    EXPECT_EQ(menu_number(typed, 15), number) << typed;
  }
}

}  // namespace
}  // namespace newexp
