#include "app/chart.hpp"

#include <array>
#include <cmath>
#include <cstdint>

#include "console/uint128.hpp"

namespace newexp {

const char* const kClassMenu[kClassCount] = {
    "[1] Warrior",    "[2] Witchunter", "[3] Paladin", "[4] Cleric",  "[5] Priest",
    "[6] Missionary", "[7] Ninja",      "[8] Thief",   "[9] Bard",    "[10] Gypsy",
    "[11] Warlock",   "[12] Mage",      "[13] Druid",  "[14] Ranger", "[15] Mystic",
};

const char* const kRaceMenu[kRaceCount] = {
    "[1] Human",    "[2] Dwarf",    "[3] Gnome",  "[4] Halfling",   "[5] Elf",   "[6] Half-Elf",
    "[7] Dark-Elf", "[8] Half-Orc", "[9] Goblin", "[10] Half-Ogre", "[11] Kang",
};

namespace {

constexpr std::array<Single, kClassCount> kClassMultipliers = {
    100, 130, 220, 220, 140, 220, 185, 80, 110, 220, 185, 140, 190, 250, 250,
};

constexpr std::array<Single, kRaceCount> kRaceModifiers = {0, 25, 30, 20, 35, 5, 30, -5, 35, 20, 5};

// Levels 2 to 42 hold binary32 values (the float literal widened exactly); 43 to 50 hold binary64
// values. The difference shows in the chart: level 5 is 6.719999790191650390625, not 6.72.
constexpr std::array<Double, kLastLevel - kFirstLevel + 1> kLevelBaseValues = {
    1.0f,      2.0f,      3.67f,     6.72f,     11.52f,    19.75f,    32.1f,     52.16f,    81.13f,    126.2f,
    189.3f,    284.0f,    410.2f,    592.5f,    829.5f,    1161.0f,   1583.34f,  1979.17f,  2473.96f,  3092.45f,
    3865.56f,  4831.96f,  6039.94f,  7549.93f,  9437.41f,  10853.02f, 12480.97f, 14353.12f, 16506.09f, 18982.0f,
    21829.3f,  25103.69f, 28869.25f, 33199.63f, 38179.58f, 43906.45f, 50492.63f, 58066.18f, 66776.09f, 76792.45f,
    88311.27f, 101557.96, 116791.54, 134310.27, 154456.72, 177625.18, 204268.9,  234909.18, 270145.55,
};

}  // namespace

Single class_multiplier(int menu_number) { return kClassMultipliers.at(static_cast<std::size_t>(menu_number - 1)); }

Single race_modifier(int menu_number) { return kRaceModifiers.at(static_cast<std::size_t>(menu_number - 1)); }

Single experience_factor(Single class_multiplier, Single race_modifier) {
  return (class_multiplier + race_modifier) * 10.0f;
}

Double level_base_value(int level) { return kLevelBaseValues.at(static_cast<std::size_t>(level - kFirstLevel)); }

// factor = f x 2^fe and base = b x 2^be with integer significands, so the product is (f x b) x 2^(fe+be)
// with f x b below 2^77: exact in 128 bits, and its floor is a shift. Only the final whole number is
// rounded to a double, so the result depends on no floating-point product or evaluation precision.
Double floor_of_product(Single factor, Double base) {
  if (factor == 0 || base == 0) return 0;
  int fe = 0;
  int be = 0;
  const auto f = static_cast<std::int64_t>(std::ldexp(std::frexp(static_cast<double>(factor), &fe), 24));
  const auto b = static_cast<std::int64_t>(std::ldexp(std::frexp(base, &be), 53));
  const int exponent = fe - 24 + be - 53;
  const bool negative = (f < 0) != (b < 0);
  const UInt128 magnitude =
      wide_product(static_cast<std::uint64_t>(f < 0 ? -f : f), static_cast<std::uint64_t>(b < 0 ? -b : b));
  if (exponent >= 0) {
    const double whole = std::ldexp(magnitude.to_double(), exponent);
    return negative ? -whole : whole;
  }
  const int shift = -exponent;
  UInt128 whole = shift >= 128 ? UInt128{} : magnitude >> shift;
  // Below zero a fraction makes the floor one further from zero; counted before the one rounding.
  if (negative && (shift >= 128 || (whole << shift) != magnitude)) whole = whole + 1;
  const double result = whole.to_double();
  return negative ? -result : result;
}

Double experience_for_level(Single factor, int level) { return floor_of_product(factor, level_base_value(level)); }

void print_chart(Console& console, Single factor, Single first, Single last) {
  console.print_text("", Ending::EndLine);
  console.print_text("Level Experience", Ending::EndLine);
  console.print_text("-----   ----------", Ending::EndLine);
  for (Single level = first; level <= last; level = level + 1.0f) {
    const Double experience = experience_for_level(factor, static_cast<int>(level));
    console.print_text(" ", Ending::ContinueLine);
    console.print_number(level, Ending::ContinueLine);
    console.tab_to(6);
    console.print_text("     ", Ending::ContinueLine);
    console.print_number(experience, Ending::EndLine);
  }
}

}  // namespace newexp
