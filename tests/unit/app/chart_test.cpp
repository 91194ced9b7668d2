#include "app/chart.hpp"

#include "console/extended.hpp"
#include "console/uint128.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

namespace newexp {
namespace {

// The 37 distinct experience factors of all class and race pairs.
std::set<Single> all_factors() {
  std::set<Single> factors;
  for (int c = 1; c <= kClassCount; ++c) {
    for (int r = 1; r <= kRaceCount; ++r) factors.insert(experience_factor(class_multiplier(c), race_modifier(r)));
  }
  return factors;
}

TEST(Chart, FactorsRangeOverThirtySevenValues) {
  const std::set<Single> factors = all_factors();
  EXPECT_EQ(factors.size(), 37u);
  EXPECT_EQ(*factors.begin(), 750.0f);    // Thief, Half-Orc
  EXPECT_EQ(*factors.rbegin(), 2850.0f);  // Ranger or Mystic, Elf or Goblin
  EXPECT_EQ(experience_factor(class_multiplier(1), race_modifier(1)), 1000.0f);
  EXPECT_EQ(experience_factor(class_multiplier(8), race_modifier(4)), 1000.0f);
}

TEST(Chart, ExperienceValuesAreTheFloorOfTheExactProduct) {
  struct Case {
    Single factor;
    int level;
    Double experience;
  };
  const Case cases[] = {
      {1000, 2, 1000},       {1000, 3, 2000},       {1000, 4, 3670},       {1000, 5, 6719},
      {1000, 8, 32099},      {1000, 9, 52159},      {1000, 10, 81129},     {1000, 40, 66776093},
      {1000, 44, 116791539}, {750, 2, 750},         {750, 44, 87593654},   {750, 50, 202609162},
      {2850, 2, 2850},       {2850, 49, 669491162}, {2850, 50, 769914817}, {1500, 50, 405218324},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(experience_for_level(c.factor, c.level), c.experience) << c.factor << " at level " << c.level;
  }
}

TEST(Chart, LevelBaseValuesKeepTheirStoredPrecision) {
  EXPECT_EQ(level_base_value(5), 6.719999790191650390625);
  EXPECT_EQ(level_base_value(8), 32.09999847412109375);
  EXPECT_EQ(level_base_value(44), 116791.54);
  EXPECT_EQ(level_base_value(43), 101557.96);
  EXPECT_EQ(level_base_value(42), static_cast<Double>(88311.27f));
}

// factor x base (both positive) rounded once to binary64, formed in integers: on i686 the x87 unit would
// first round the product to 64 bits, a double rounding that moves some of these values.
Double product_rounded_to_double(Single factor, Double base) {
  int fe = 0;
  int be = 0;
  const auto f = static_cast<std::uint64_t>(std::ldexp(std::frexp(static_cast<Double>(factor), &fe), 24));
  const auto b = static_cast<std::uint64_t>(std::ldexp(std::frexp(base, &be), 53));
  return std::ldexp(wide_product(f, b).to_double(), fe - 24 + be - 53);
}

// A product rounded to binary64 before the floor comes out one too high in 176 of the pairs of the
// 37 factors with the 48 levels other than 43; the exact floor never does.
TEST(Chart, RoundingTheProductFirstWouldBeWrongInKnownPlaces) {
  int too_high = 0;
  for (Single factor : all_factors()) {
    for (int level = kFirstLevel; level <= kLastLevel; ++level) {
      if (level == 43) continue;
      const Double exact = experience_for_level(factor, level);
      const Double product = product_rounded_to_double(factor, level_base_value(level));
#if FLT_EVAL_METHOD == 0
      // Where double arithmetic is plain binary64 the hardware product is the same value.
      ASSERT_EQ(product, static_cast<Double>(factor) * level_base_value(level)) << factor << " at level " << level;
#endif
      const Double rounded_first = std::floor(product);
      if (rounded_first != exact) {
        EXPECT_EQ(rounded_first, exact + 1);
        EXPECT_TRUE(level == 44 || level == 45 || level == 47 || level == 48 || level == 49 || level == 50) << level;
        ++too_high;
      }
    }
  }
  EXPECT_EQ(too_high, 176);
}

// Reading levels 2-42 as binary64 literals instead would change 709 of their 1,517 results.
TEST(Chart, BinaryThirtyTwoLevelsDifferFromTheirLiterals) {
  const double literals[] = {1,        2,        3.67,     6.72,     11.52,    19.75,    32.1,     52.16,    81.13,
                             126.2,    189.3,    284,      410.2,    592.5,    829.5,    1161,     1583.34,  1979.17,
                             2473.96,  3092.45,  3865.56,  4831.96,  6039.94,  7549.93,  9437.41,  10853.02, 12480.97,
                             14353.12, 16506.09, 18982,    21829.3,  25103.69, 28869.25, 33199.63, 38179.58, 43906.45,
                             50492.63, 58066.18, 66776.09, 76792.45, 88311.27};
  int changed = 0;
  int total = 0;
  for (Single factor : all_factors()) {
    for (int level = 2; level <= 42; ++level) {
      ++total;
      if (floor_of_product(factor, literals[level - 2]) != experience_for_level(factor, level)) ++changed;
    }
  }
  EXPECT_EQ(total, 1517);
  EXPECT_EQ(changed, 709);
}

// The whole part of a value that is at least 1.
Double whole_part(Extended x) {
  const std::uint64_t whole = x.exponent() >= 0 ? x.significand() << x.exponent() : x.significand() >> -x.exponent();
  return static_cast<Double>(whole);
}

// The product rounded to a 64-bit significand gives the same whole part for every factor and level.
TEST(Chart, AgreesWithTheExtendedProduct) {
  for (Single factor : all_factors()) {
    for (int level = kFirstLevel; level <= kLastLevel; ++level) {
      const Extended product = Extended::from_double(factor) * Extended::from_double(level_base_value(level));
      EXPECT_EQ(experience_for_level(factor, level), whole_part(product)) << factor << " at level " << level;
    }
  }
}

// The same with the x87 unit's 80-bit long double, where the CPU has one.
TEST(Chart, AgreesWithTheX87Product) {
  if (std::numeric_limits<long double>::digits != 64 || std::numeric_limits<long double>::max_exponent != 16384) {
    GTEST_SKIP() << "long double here is not the 80-bit extended format";
  }
  for (Single factor : all_factors()) {
    for (int level = kFirstLevel; level <= kLastLevel; ++level) {
      const long double product = static_cast<long double>(factor) * static_cast<long double>(level_base_value(level));
      EXPECT_EQ(static_cast<long double>(experience_for_level(factor, level)), std::floor(product));
    }
  }
}

TEST(Chart, FloorOfProductHandlesSignsAndZero) {
  EXPECT_EQ(floor_of_product(0, 5.5), 0);
  EXPECT_EQ(floor_of_product(-2, 1.25), -3);
  EXPECT_EQ(floor_of_product(2, -1.25), -3);
  EXPECT_EQ(floor_of_product(-2, -1.25), 2);
  EXPECT_EQ(floor_of_product(3, 0.5), 1);
}

}  // namespace
}  // namespace newexp
