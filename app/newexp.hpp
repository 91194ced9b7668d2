// NEWEXP: the chart program's dialogue, from the banner to the last another-chart answer.
#pragma once

#include <string_view>

#include "console/console.hpp"

namespace newexp {

inline constexpr std::string_view kTitle = "Tarvonel Exp Charts";
// The program's own version line, which the releases of this project keep (their number is --version's).
inline constexpr std::string_view kVersion = "Version 1.1";
inline constexpr std::string_view kCredit = "Written by Arin Tallis <arin.tallis@example.org>";

// The dialogue's answers to a level it refuses, which the command line gives too.
inline constexpr std::string_view kLevelRange = "Level must be greater than 1 and less than 51";
inline constexpr std::string_view kLevelOrder = "Ending Level must be greater than starting level";

// The first column of a centred banner line of `length` characters: 40 - length/2, ties to even.
int centred_column(int length);

// Runs the whole dialogue; returns after the answer N, with the screen cleared.
void run_newexp(Console& console);

}  // namespace newexp
