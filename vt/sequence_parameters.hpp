// The parameters of control sequences, which keys and answers share: the numbers between the
// introducer and the final byte, and xterm's modifier parameter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace newexp {

// The numeric parameters, the first sub-parameter of each (kitty adds event types after ':'); -1 where
// one is left out. Numbers beyond seven digits stay at 9999999.
std::vector<int> parameter_numbers(std::string_view params);

// The parameter at `at`, or -1 where there are fewer.
int parameter_at(const std::vector<int>& numbers, std::size_t at);

// Whether `s` is one digit or more and nothing else.
bool all_digits(std::string_view s);

// xterm's modifier parameter (1 + the modifier bits) and back; kitty's Caps Lock and Num Lock bits do
// not change the key.
std::uint8_t modifiers_of_parameter(int parameter);
int modifier_parameter(std::uint8_t modifiers);

}  // namespace newexp
