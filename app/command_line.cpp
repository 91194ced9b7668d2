#include "app/command_line.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/version.hpp"

namespace newexp {
namespace {

constexpr std::string_view kUsage =
    "Usage: newexp [--help | --version]\n"
    "\n"
    "Prints experience charts for the classes and races of Tarvonel: pick a class,\n"
    "a race and a range of levels, and it prints the experience a character needs\n"
    "for each level. It runs on its own 80x25 text screen in the terminal, or reads\n"
    "its answers from standard input and writes the chart to standard output when\n"
    "they are redirected. It takes no other arguments.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the name and version and exit\n"
    "\n"
    "The manual page tells the rest: man newexp\n";

// An argument as it can be shown on a terminal: control bytes are written as \xHH, so that a stray
// escape sequence in an argument cannot reach the terminal.
std::string printable(std::string_view argument) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

CommandLine read_command_line(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return {};
  const std::string_view first = arguments.front();
  if (first == "--help") return {CommandLine::Action::PrintOutput, std::string(kUsage), 0};
  if (first == "--version") return {CommandLine::Action::PrintOutput, "newexp " NEWEXP_VERSION "\n", 0};
  return {CommandLine::Action::PrintError, "newexp: unknown argument '" + printable(first) + "' (try --help)\n",
          kUsageErrorStatus};
}

int answer_command_line(const CommandLine& command) {
  std::FILE* out = command.action == CommandLine::Action::PrintOutput ? stdout : stderr;
  if (std::fputs(command.text.c_str(), out) < 0 || std::fflush(out) != 0) {
    std::fprintf(stderr, "newexp: cannot write to standard %s: %s\n", out == stdout ? "output" : "error",
                 std::strerror(errno));
    return 1;
  }
  return command.exit_status;
}

}  // namespace newexp
