// What the command line asks for: the chart program, or a text to print in its place. Every platform's
// main reads its arguments and prints the answer the same way, through these two.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace newexp {

struct CommandLine {
  enum class Action {
    Run,          // no arguments: the chart program, on the terminal or the redirected streams
    PrintOutput,  // `text` on standard output, then exit with `exit_status` (--help, --version)
    PrintError,   // `text` on standard error, then exit with `exit_status` (anything else)
  };
  Action action = Action::Run;
  std::string text;
  int exit_status = 0;
};

inline constexpr int kUsageErrorStatus = 2;

// `arguments` leaves out the program name. They are taken in order and the first one decides, as with
// most Unix programs: --help or --version prints and ends, anything else is an unknown argument.
CommandLine read_command_line(std::span<const std::string_view> arguments);

// For a command line that does not run the program: writes its text to standard output or standard error
// and gives the exit status, or 1 with a message when the text cannot be written.
int answer_command_line(const CommandLine& command);

}  // namespace newexp
