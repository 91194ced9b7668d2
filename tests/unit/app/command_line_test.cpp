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
  EXPECT_NE(help.text.find("no other arguments"), std::string::npos);
  EXPECT_NE(help.text.find("man newexp"), std::string::npos);
  for (std::size_t start = 0, end; (end = help.text.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79u) << "a line wider than a terminal: " << help.text.substr(start, end - start);
  }

  const CommandLine version = read({"--version"});
  EXPECT_EQ(version.action, CommandLine::Action::PrintOutput);
  EXPECT_EQ(version.text, "newexp " NEWEXP_VERSION "\n");
  EXPECT_EQ(version.exit_status, 0);
}

TEST(CommandLine, TheFirstArgumentDecides) {
  struct Case {
    std::vector<std::string_view> arguments;
    CommandLine::Action action;
    std::string text;
  };
  const Case cases[] = {
      {{"--help", "--bogus"}, CommandLine::Action::PrintOutput, ""},
      {{"--version", "--help"}, CommandLine::Action::PrintOutput, "newexp " NEWEXP_VERSION "\n"},
      {{"--bogus", "--help"}, CommandLine::Action::PrintError, "newexp: unknown argument '--bogus' (try --help)\n"},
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
}

}  // namespace
}  // namespace newexp
