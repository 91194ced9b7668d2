// Start and end under Node.js: the program with both standard streams redirected, as the tests run
// it to compare its output with the native build's.
#include <algorithm>
#include <string_view>
#include <vector>

#include "app/chart_formats.hpp"
#include "app/command_line.hpp"
#include "app/session.hpp"
#include "console/console.hpp"
#include "platform/web/node_streams.hpp"

int main(int argc, char** argv) {
  using namespace newexp;
  const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  const CommandLine command = read_command_line(arguments);
  if (command.action == CommandLine::Action::PrintCharts) {
    NodeStdoutSink out;
    return print_charts(command.charts, out);
  }
  if (command.action != CommandLine::Action::Run) return answer_command_line(command);

  NodeStdoutSink stdout_sink;
  NodeStdinSource stdin_source;
  ConsoleSetup setup;
  setup.stream = &stdout_sink;
  setup.input = &stdin_source;
  Console console(setup);
  return run_session(console);
}
