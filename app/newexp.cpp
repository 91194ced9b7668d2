#include "app/newexp.hpp"

#include <cmath>

#include "app/chart.hpp"

namespace newexp {
namespace {

constexpr std::string_view kPressAnyKey = "Press any key to continue";
constexpr std::string_view kClassPrompt = "Enter Class: ";
constexpr std::string_view kRacePrompt = "Enter Race: ";
constexpr std::string_view kStartPrompt = "Enter level to begin at: ";
constexpr std::string_view kEndPrompt = "Enter level to end at: ";
constexpr std::string_view kAnotherChart = "Another Chart? [Y/N] ";

// The run state lives for the whole run and is never reset between charts.
struct RunState {
  Single class_choice = 0;
  Single class_multiplier = 0;
  Single race_choice = 0;
  Single race_modifier = 0;
  Single experience_factor = 0;
  Single level = 0;
  Single end_level = 0;
  Text answer;
};

bool is_whole(Single value) { return value == std::trunc(value); }

// A menu choice is accepted only as one of the menu's numbers; fractions are refused like values
// outside the menu.
bool is_menu_number(Single choice, int count) {
  return choice >= 1 && choice <= static_cast<Single>(count) && is_whole(choice);
}

bool is_level(Single level) { return level > 1 && level <= 50 && is_whole(level); }

Text upper_cased(Text text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void print_centred(Console& console, std::string_view line) {
  console.tab_to(centred_column(static_cast<int>(line.size())));
  console.print_text(line, Ending::EndLine);
}

void show_banner(Console& console) {
  console.clear_screen();
  print_centred(console, kTitle);
  console.print_text("", Ending::EndLine);
  print_centred(console, kVersion);
  console.print_text("", Ending::EndLine);
  print_centred(console, kCredit);
}

void wait_for_key(Console& console) {
  for (;;) {
    console.locate(23, 1);
    console.print_text(kPressAnyKey, Ending::EndLine);
    if (!console.poll_key().empty()) return;  // the key answers nothing that follows
    console.idle();
  }
}

void show_menu(Console& console, const char* const* lines, int count) {
  console.clear_screen();
  for (int i = 0; i < count; ++i) console.print_text(lines[i], Ending::EndLine);
  console.print_text("", Ending::EndLine);
}

void enter_class(Console& console, RunState& state) {
  do console.read_entry(kClassPrompt, state.class_choice);
  while (!is_menu_number(state.class_choice, kClassCount));
  state.class_multiplier = class_multiplier(static_cast<int>(state.class_choice));
}

void enter_race(Console& console, RunState& state) {
  do console.read_entry(kRacePrompt, state.race_choice);
  while (!is_menu_number(state.race_choice, kRaceCount));
  state.race_modifier = race_modifier(static_cast<int>(state.race_choice));
}

void enter_start_level(Console& console, RunState& state) {
  for (;;) {
    console.read_entry(kStartPrompt, state.level);
    if (is_level(state.level)) return;
    console.print_text(kLevelRange, Ending::EndLine);
  }
}

void enter_end_level(Console& console, RunState& state) {
  for (;;) {
    console.read_entry(kEndPrompt, state.end_level);
    if (!is_level(state.end_level)) {
      console.print_text(kLevelRange, Ending::EndLine);
    } else if (state.end_level < state.level) {
      console.print_text(kLevelOrder, Ending::EndLine);
    } else {
      return;
    }
  }
}

// True for another chart, false to end.
bool another_chart(Console& console, RunState& state) {
  for (;;) {
    console.read_entry(kAnotherChart, state.answer);
    state.answer = upper_cased(state.answer);
    if (state.answer == "Y") return true;
    if (state.answer == "N") return false;
  }
}

}  // namespace

int centred_column(int length) {
  // 40 - L/2 is a whole number or a half; the half goes to the even neighbour.
  return static_cast<int>(std::nearbyint(40.0 - length / 2.0));
}

void run_newexp(Console& console) {
  RunState state;
  show_banner(console);
  wait_for_key(console);
  do {
    show_menu(console, kClassMenu, kClassCount);
    enter_class(console, state);
    show_menu(console, kRaceMenu, kRaceCount);
    enter_race(console, state);
    state.experience_factor = experience_factor(state.class_multiplier, state.race_modifier);
    enter_start_level(console, state);
    enter_end_level(console, state);
    print_chart(console, state.experience_factor, state.level, state.end_level);
    console.print_text("", Ending::EndLine);
  } while (another_chart(console, state));
  console.clear_screen();
}

}  // namespace newexp
