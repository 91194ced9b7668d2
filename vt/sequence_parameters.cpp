#include "vt/sequence_parameters.hpp"

#include <algorithm>

#include "console/pc_key_model.hpp"

namespace newexp {

std::vector<int> parameter_numbers(std::string_view params) {
  std::vector<int> out;
  if (params.empty()) return out;
  int value = -1;
  bool sub_parameter = false;
  for (const char c : params) {
    if (c == ';') {
      out.push_back(value);
      value = -1;
      sub_parameter = false;
    } else if (c == ':') {
      sub_parameter = true;
    } else if (c >= '0' && c <= '9' && !sub_parameter) {
      value = std::min(std::max(value, 0) * 10 + (c - '0'), 9'999'999);
    }
  }
  out.push_back(value);
  return out;
}

int parameter_at(const std::vector<int>& numbers, std::size_t at) { return numbers.size() > at ? numbers[at] : -1; }

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::uint8_t modifiers_of_parameter(int parameter) {
  if (parameter <= 1) return 0;
  const int bits = parameter - 1;
  if (bits > 255) return modifier::Foreign;
  auto modifiers = static_cast<std::uint8_t>(bits & (modifier::Shift | modifier::Alt | modifier::Ctrl));
  if (bits & (8 | 16 | 32)) modifiers |= modifier::Foreign;
  return modifiers;
}

int modifier_parameter(std::uint8_t modifiers) { return 1 + modifiers; }

}  // namespace newexp
