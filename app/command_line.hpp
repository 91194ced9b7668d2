// What the command line asks for: the chart program, charts written straight to standard output, or a
// text to print in its place. Every platform's main reads its arguments and answers the same way, through
// these and print_charts.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/chart_data.hpp"

namespace newexp {

struct CommandLine {
  enum class Action {
    Run,          // no arguments: the chart program, on the terminal or the redirected streams
    PrintOutput,  // `text` on standard output, then exit with `exit_status` (--help, --version)
    PrintError,   // `text` on standard error, then exit with `exit_status` (a command line refused)
    PrintCharts,  // the charts of `charts` on standard output (--chart, --all), with print_charts
  };
  Action action = Action::Run;
  std::string text;
  int exit_status = 0;
  ChartRequest charts;
};

inline constexpr int kUsageErrorStatus = 2;

// `arguments` leaves out the program name. They are taken in order: --help or --version prints and ends
// where it comes, and the first argument that is wrong is refused, with one line that says why. Every
// chart option is checked before anything is written, so that a refused command line writes nothing to
// standard output.
CommandLine read_command_line(std::span<const std::string_view> arguments);

// For a command line that prints a text: writes it to standard output or standard error and gives the
// exit status, or 1 with a message when the text cannot be written.
int answer_command_line(const CommandLine& command);

}  // namespace newexp
