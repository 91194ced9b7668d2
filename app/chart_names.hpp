// The names of the classes and races, as their menus show them ("[14] Ranger" is Ranger), and the choice
// that a number or a name picks, for the command line.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace newexp {

std::span<const std::string_view> class_names();
std::span<const std::string_view> race_names();

// The menu numbers (1 up, in menu order) that `typed` picks out of `names`: the name it equals in any
// case, else every name it begins in any case. None, one, or several where the start is not enough.
std::vector<int> names_matching(std::string_view typed, std::span<const std::string_view> names);

// The menu number that `typed` writes in decimal digits only, or 0 where it is not one of 1 to `count`.
int menu_number(std::string_view typed, int count);

}  // namespace newexp
