// The experience chart: the class, race and level tables, the experience formula, and the chart rows.
#pragma once

#include "console/console.hpp"
#include "console/types.hpp"

namespace newexp {

inline constexpr int kClassCount = 15;
inline constexpr int kRaceCount = 11;
inline constexpr int kFirstLevel = 2;
inline constexpr int kLastLevel = 50;

// The menu lines, in menu order ("[1] Warrior", ...).
extern const char* const kClassMenu[kClassCount];
extern const char* const kRaceMenu[kRaceCount];

// Defined for the whole menu numbers 1-15 and 1-11.
Single class_multiplier(int menu_number);
Single race_modifier(int menu_number);
// (class multiplier + race modifier) x 10; exact, both are whole numbers.
Single experience_factor(Single class_multiplier, Single race_modifier);
// The base value of a whole level 2-50.
Double level_base_value(int level);
// The largest whole number not above factor x base, from the exact product (never rounded first).
Double experience_for_level(Single factor, int level);
Double floor_of_product(Single factor, Double base);

// Prints the header and one row per level from `first` to `last`, continuing below what is on screen.
void print_chart(Console& console, Single factor, Single first, Single last);

}  // namespace newexp
