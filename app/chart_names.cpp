#include "app/chart_names.hpp"

#include <array>
#include <charconv>

#include "app/chart.hpp"

namespace newexp {
namespace {

// "[14] Ranger" names Ranger.
template <std::size_t N>
std::array<std::string_view, N> names_of_menu(const char* const (&menu)[N]) {
  std::array<std::string_view, N> names;
  for (std::size_t i = 0; i < N; ++i) {
    const std::string_view line = menu[i];
    names[i] = line.substr(line.find("] ") + 2);
  }
  return names;
}

char lower_case(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool begins_in_any_case(std::string_view name, std::string_view start) {
  if (start.size() > name.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (lower_case(name[i]) != lower_case(start[i])) return false;
  }
  return true;
}

}  // namespace

std::span<const std::string_view> class_names() {
  static const auto names = names_of_menu(kClassMenu);
  return names;
}

std::span<const std::string_view> race_names() {
  static const auto names = names_of_menu(kRaceMenu);
  return names;
}

std::vector<int> names_matching(std::string_view typed, std::span<const std::string_view> names) {
  std::vector<int> begun;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!begins_in_any_case(names[i], typed)) continue;
    const int number = static_cast<int>(i) + 1;
    if (names[i].size() == typed.size()) return {number};  // the whole name, even where it begins another
    begun.push_back(number);
  }
  return begun;
}

int menu_number(std::string_view typed, int count) {
  int number = 0;
  const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), number);
  const bool digits_only = !typed.empty() && typed.front() != '-' && end == typed.data() + typed.size();
  return error == std::errc() && digits_only && number >= 1 && number <= count ? number : 0;
}

}  // namespace newexp
