#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "app/version.hpp"

namespace newexp {
namespace {

CommandLine read(std::vector<std::string_view> arguments) { return read_command_line(arguments); }

TEST(CommandLine, NoArgumentRunsTheProgram) {
  const CommandLine command = read({});
  EXPECT_EQ(command.action, CommandLine::Action::Run);
  EXPECT_EQ(command.text, "");
  EXPECT_EQ(command.exit_status, 0);
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  const CommandLine help = read({"--help"});
  EXPECT_EQ(help.action, CommandLine::Action::PrintOutput);
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_TRUE(help.text.starts_with("Usage: newexp [--help | --version]\n")) << help.text;
  for (const char* option : {"--chart", "--all", "--class CLASS", "--race RACE", "--levels N-M", "--format F"}) {
    EXPECT_NE(help.text.find(std::string("\n  ") + option + " "), std::string::npos) << option;
  }
  EXPECT_NE(help.text.find("man newexp"), std::string::npos);
  for (std::size_t start = 0, end; (end = help.text.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79u) << "a line wider than a terminal: " << help.text.substr(start, end - start);
  }

  const CommandLine version = read({"--version"});
  EXPECT_EQ(version.action, CommandLine::Action::PrintOutput);
  EXPECT_EQ(version.text, "newexp " NEWEXP_VERSION "\n");
  EXPECT_EQ(version.exit_status, 0);
}

TEST(CommandLine, ArgumentsAreTakenInOrder) {
  struct Case {
    std::vector<std::string_view> arguments;
    CommandLine::Action action;
    std::string text;
  };
  const Case cases[] = {
      {{"--help", "--bogus"}, CommandLine::Action::PrintOutput, ""},
      {{"--version", "--help"}, CommandLine::Action::PrintOutput, "newexp " NEWEXP_VERSION "\n"},
      {{"--bogus", "--help"}, CommandLine::Action::PrintError, "newexp: unknown argument '--bogus' (try --help)\n"},
      {{"--chart", "--help"}, CommandLine::Action::PrintOutput, ""},
      {{"--all", "--class", "x", "--help"}, CommandLine::Action::PrintError, ""},
      {{"-h"}, CommandLine::Action::PrintError, "newexp: unknown argument '-h' (try --help)\n"},
      {{"--HELP"}, CommandLine::Action::PrintError, "newexp: unknown argument '--HELP' (try --help)\n"},
      {{"--help=x"}, CommandLine::Action::PrintError, "newexp: unknown argument '--help=x' (try --help)\n"},
      {{"--"}, CommandLine::Action::PrintError, "newexp: unknown argument '--' (try --help)\n"},
      {{""}, CommandLine::Action::PrintError, "newexp: unknown argument '' (try --help)\n"},
      {{"chart.txt"}, CommandLine::Action::PrintError, "newexp: unknown argument 'chart.txt' (try --help)\n"},
  };
  for (const Case& c : cases) {
    const CommandLine command = read(c.arguments);
    EXPECT_EQ(command.action, c.action) << c.arguments.front();
    if (!c.text.empty()) {
      EXPECT_EQ(command.text, c.text);
    }
    EXPECT_EQ(command.exit_status, c.action == CommandLine::Action::PrintError ? 2 : 0) << c.arguments.front();
  }
}

TEST(CommandLine, ControlBytesOfAnUnknownArgumentAreShownAsHex) {
  EXPECT_EQ(read({"\x1b[2J\x7f\tz\xc3\xa9"}).text,
            "newexp: unknown argument '\\x1B[2J\\x7F\\x09z\xc3\xa9' (try --help)\n");
  EXPECT_TRUE(read({"--all", "--race", "\x1b]0;x\x07"}).text.starts_with("newexp: no race matches '\\x1B]0;x\\x07';"));
}

std::vector<int> numbers(int first, int last) {
  std::vector<int> all;
  for (int n = first; n <= last; ++n) all.push_back(n);
  return all;
}

TEST(CommandLine, ChartOptionsAskForCharts) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::vector<int> classes;
    std::vector<int> races;
    int first_level;
    int last_level;
    ChartFormat format;
  };
  const Case cases[] = {
      {{"--chart", "--class", "Ranger", "--race", "Elf", "--levels", "44-50"},
       {14},
       {5},
       44,
       50,
       ChartFormat::PlainText},
      {{"--chart", "--class", "14", "--race", "5"}, {14}, {5}, 2, 50, ChartFormat::PlainText},
      {{"--race=half-e", "--class=RANG", "--chart", "--levels=7"}, {14}, {6}, 7, 7, ChartFormat::PlainText},
      {{"--chart", "--class", "mYsTiC", "--race", "half-og", "--format", "csv"}, {15}, {10}, 2, 50, ChartFormat::Csv},
      {{"--chart", "--class", "015", "--race", "11", "--levels", "2-2", "--format", "J"},
       {15},
       {11},
       2,
       2,
       ChartFormat::Json},
      {{"--all"}, numbers(1, 15), numbers(1, 11), 2, 50, ChartFormat::PlainText},
      {{"--all", "--class", "thief", "--format", "mark"}, {8}, numbers(1, 11), 2, 50, ChartFormat::Markdown},
      {{"--all", "--race", "dark", "--levels", "49-50", "--format", "text"},
       numbers(1, 15),
       {7},
       49,
       50,
       ChartFormat::PlainText},
  };
  for (const Case& c : cases) {
    const CommandLine command = read(c.arguments);
    ASSERT_EQ(command.action, CommandLine::Action::PrintCharts) << command.text;
    EXPECT_EQ(command.charts.classes, c.classes) << c.arguments[2];
    EXPECT_EQ(command.charts.races, c.races) << c.arguments[2];
    EXPECT_EQ(command.charts.first_level, c.first_level) << c.arguments[2];
    EXPECT_EQ(command.charts.last_level, c.last_level) << c.arguments[2];
    EXPECT_EQ(command.charts.format, c.format) << c.arguments[2];
  }
}

}  // namespace
}  // namespace newexp
