#include "app/command_line.hpp"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <tuple>

#include "app/chart_formats.hpp"
#include "app/chart_names.hpp"
#include "app/newexp.hpp"
#include "app/version.hpp"

namespace newexp {
namespace {

constexpr std::string_view kUsage =
    "Usage: newexp [--help | --version]\n"
    "  or:  newexp --chart --class CLASS --race RACE [--levels N-M] [--format F]\n"
    "  or:  newexp --all [--class CLASS | --race RACE] [--levels N-M] [--format F]\n"
    "\n"
    "Prints experience charts for the classes and races of Tarvonel: pick a class,\n"
    "a race and a range of levels, and it prints the experience a character needs\n"
    "for each level. Without arguments it runs on its own 80x25 text screen in the\n"
    "terminal, or reads its answers from standard input and writes the chart to\n"
    "standard output when they are redirected. With --chart or --all it writes the\n"
    "charts straight to standard output instead.\n"
    "\n"
    "  --chart        the chart of one class and one race\n"
    "  --all          every chart, or all of one class or of one race, in one table\n"
    "  --class CLASS  a class by number (1-15) or name: Ranger, ranger or rang\n"
    "  --race RACE    a race by number (1-11) or name: Half-Elf, half-e\n"
    "  --levels N-M   levels N to M, or N alone, from 2 to 50 (all when left out)\n"
    "  --format F     text (the default), csv, json or markdown\n"
    "  --help         print this help and exit\n"
    "  --version      print the name and version and exit\n"
    "\n"
    "A name may be given in any case, and its start is enough where no other name\n"
    "starts the same. The manual page tells the rest: man newexp\n";

constexpr std::string_view kTryHelp = " (try --help)";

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

// A command line refused: the line that says why, without the program's name.
struct Refusal {
  std::string reason;
};

[[noreturn]] void refuse(std::string reason) { throw Refusal{std::move(reason)}; }

[[noreturn]] void refuse_unknown(std::string_view argument) {
  refuse("unknown argument '" + printable(argument) + "'" + std::string(kTryHelp));
}

std::string listed(std::span<const std::string_view> names, const std::vector<int>& numbers) {
  std::string list;
  for (const int number : numbers) {
    if (!list.empty()) list += ", ";
    list += names[static_cast<std::size_t>(number - 1)];
  }
  return list;
}

std::vector<int> all_of(std::size_t count) {
  std::vector<int> numbers;
  for (int number = 1; number <= static_cast<int>(count); ++number) numbers.push_back(number);
  return numbers;
}

// A class, a race or a format by name; a class or a race by its menu number too.
int choice_of(std::string_view kind, std::string_view typed, std::span<const std::string_view> names, bool by_number) {
  const int count = static_cast<int>(names.size());
  if (by_number) {
    if (const int number = menu_number(typed, count)) return number;
  }
  const std::vector<int> matches = names_matching(typed, names);
  if (matches.size() == 1) return matches.front();
  const std::string shown = std::string("'").append(printable(typed)).append("'");
  if (!matches.empty()) refuse(std::string(kind) + " " + shown + " is ambiguous: " + listed(names, matches));
  const std::string numbers = by_number ? "1-" + std::to_string(count) + ": " : "";
  refuse("no " + std::string(kind) + " matches " + shown + "; the " + std::string(kind) +
         (kind == "class" ? "es" : "s") + " are " + numbers + listed(names, all_of(names.size())));
}

// A level of the command line, or none where `typed` is not decimal digits alone. Digits past the range
// of int are a level too, far out of range.
std::optional<int> level_of(std::string_view typed) {
  if (typed.empty() || typed.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  int level = 0;
  const auto result = std::from_chars(typed.data(), typed.data() + typed.size(), level);
  return result.ec == std::errc::result_out_of_range ? INT_MAX : level;
}

bool is_level(int level) { return level >= kFirstLevel && level <= kLastLevel; }

// "44-50" or "44", refused with the dialogue's own answers to a level out of range or out of order.
std::pair<int, int> levels_of(std::string_view typed) {
  const std::size_t dash = typed.find('-');
  const std::optional<int> first = level_of(typed.substr(0, dash));
  const std::optional<int> last = dash == std::string_view::npos ? first : level_of(typed.substr(dash + 1));
  const std::string shown = printable(typed);
  if (!first || !last) refuse("--levels '" + shown + "' is not a level (44) or a range of levels (44-50)");
  if (!is_level(*first) || !is_level(*last)) refuse("--levels " + shown + ": " + std::string(kLevelRange));
  if (*last < *first) refuse("--levels " + shown + ": " + std::string(kLevelOrder));
  return {*first, *last};
}

// What the arguments have given so far.
struct Given {
  bool chart = false;
  bool all = false;
  std::optional<int> class_number;
  std::optional<int> race_number;
  std::optional<std::pair<int, int>> levels;
  std::optional<ChartFormat> format;
  std::string first_value_option;  // named where neither --chart nor --all is given
};

template <typename T>
void take_once(std::optional<T>& slot, std::string_view option, T value) {
  if (slot) refuse(std::string(option) + " given twice" + std::string(kTryHelp));
  slot = value;
}

bool takes_value(std::string_view option) {
  return option == "--class" || option == "--race" || option == "--levels" || option == "--format";
}

void take_value(Given& given, std::string_view option, std::string_view value) {
  if (value.empty()) refuse(std::string(option) + " needs a value" + std::string(kTryHelp));
  if (option == "--class") {
    take_once(given.class_number, option, choice_of("class", value, class_names(), true));
  } else if (option == "--race") {
    take_once(given.race_number, option, choice_of("race", value, race_names(), true));
  } else if (option == "--levels") {
    take_once(given.levels, option, levels_of(value));
  } else {
    take_once(given.format, option, static_cast<ChartFormat>(choice_of("format", value, format_names(), false) - 1));
  }
  if (given.first_value_option.empty()) given.first_value_option = option;
}

ChartRequest request_of(const Given& given) {
  if (!given.chart && !given.all)
    refuse(given.first_value_option + " goes with --chart or --all" + std::string(kTryHelp));
  if (given.chart && given.all) refuse("--chart and --all do not go together" + std::string(kTryHelp));
  if (given.chart && !(given.class_number && given.race_number)) {
    refuse(std::string("--chart needs ") + (given.class_number  ? "--race"
                                            : given.race_number ? "--class"
                                                                : "--class and --race"));
  }
  if (given.all && given.class_number && given.race_number) {
    refuse("--all takes --class or --race, not both; one chart is --chart");
  }
  ChartRequest request;
  request.classes = given.class_number ? std::vector<int>{*given.class_number} : all_of(kClassCount);
  request.races = given.race_number ? std::vector<int>{*given.race_number} : all_of(kRaceCount);
  if (given.levels) std::tie(request.first_level, request.last_level) = *given.levels;
  request.format = given.format.value_or(ChartFormat::PlainText);
  return request;
}

CommandLine printed(std::string text) {
  CommandLine command;
  command.action = CommandLine::Action::PrintOutput;
  command.text = std::move(text);
  return command;
}

}  // namespace

CommandLine read_command_line(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return {};
  CommandLine command;
  try {
    Given given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      const std::string_view argument = arguments[i];
      if (argument == "--help") return printed(std::string(kUsage));
      if (argument == "--version") return printed("newexp " NEWEXP_VERSION "\n");
      if (argument == "--chart" || argument == "--all") {
        bool& flag = argument == "--chart" ? given.chart : given.all;
        if (flag) refuse(std::string(argument) + " given twice" + std::string(kTryHelp));
        flag = true;
        continue;
      }
      // --class Ranger or --class=Ranger; an option in the place of a value is a value left out.
      const std::size_t equals = argument.find('=');
      const std::string_view option = argument.substr(0, equals);
      if (!takes_value(option)) refuse_unknown(argument);
      std::string_view value;
      if (equals != std::string_view::npos) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("--")) {
        value = arguments[++i];
      }
      take_value(given, option, value);
    }
    command.action = CommandLine::Action::PrintCharts;
    command.charts = request_of(given);
  } catch (const Refusal& refusal) {
    command.action = CommandLine::Action::PrintError;
    command.text = "newexp: " + refusal.reason + "\n";
    command.exit_status = kUsageErrorStatus;
  }
  return command;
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
