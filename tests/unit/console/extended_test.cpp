#include "console/extended.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace newexp {
namespace {

constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;

std::uint64_t bits_of(Double d) { return std::bit_cast<std::uint64_t>(d); }
std::uint32_t bits_of(Single s) { return std::bit_cast<std::uint32_t>(s); }

Extended parts(std::uint64_t significand, int exponent) { return Extended::from_parts(false, significand, exponent); }

TEST(ExtendedValue, FromPartsNormalisesAndZeroKeepsItsSign) {
  const Extended five = Extended::from_integer(5);
  EXPECT_EQ(five.significand(), 0xA000000000000000);
  EXPECT_EQ(five.exponent(), -61);
  EXPECT_EQ(parts(5, 3), parts(0xA000000000000000, 3 - 61));
  const Extended negative_zero = Extended::from_parts(true, 0, 7);
  EXPECT_TRUE(negative_zero.is_zero());
  EXPECT_TRUE(negative_zero.negative());
  EXPECT_EQ(negative_zero.exponent(), 0);
  EXPECT_EQ(-negative_zero, Extended{});
  EXPECT_EQ(Extended::from_double(-0.0), negative_zero);
}

TEST(ExtendedValue, FromDoubleIsExact) {
  for (Double d : {1.0, -2.5, 0.1, DBL_MAX, DBL_MIN, std::numeric_limits<Double>::denorm_min(), -3e-310, 0.0, -0.0}) {
    EXPECT_EQ(bits_of(Extended::from_double(d).to_double()), bits_of(d)) << d;
  }
  std::mt19937_64 random(12345);
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t bits = random();
    if ((bits >> 52 & 0x7FF) == 0x7FF) continue;  // infinities and NaNs are no Extended
    const Double d = std::bit_cast<Double>(bits);
    ASSERT_EQ(bits_of(Extended::from_double(d).to_double()), bits_of(d));
  }
}

TEST(ExtendedMultiply, RoundsTheProductToNearest) {
  struct Case {
    Extended a, b;
    std::uint64_t significand;
    int exponent;
  };
  // (2^32 - 1)(2^32 + 1) = 2^64 - 1: exact in 64 bits.
  const Extended below = parts(0xFFFFFFFF, 0);
  const Extended above = parts(0x100000001, 0);
  // 253921 × 145295143558111 = 2^65 - 1: one bit too many, a tie that rounds up into 2^65.
  const Extended tie_up_a = parts(253921, 0);
  const Extended tie_up_b = parts(145295143558111, 0);
  const Case cases[] = {
      {Extended::from_integer(10), Extended::from_integer(10), 0xC800000000000000, -57},
      {below, above, 0xFFFFFFFFFFFFFFFF, 0},
      {tie_up_a, tie_up_b, top_bit, 2},
      // (2^64 - 1)^2 = 2^128 - 2^65 + 1: the dropped 64 bits are 1, far below half.
      {parts(0xFFFFFFFFFFFFFFFF, 0), parts(0xFFFFFFFFFFFFFFFF, 0), 0xFFFFFFFFFFFFFFFE, 64},
      // 3(2^63 + 1) = 3 × 2^63 + 3, one bit too many: a tie with odd kept bits, rounds up.
      {parts(top_bit + 1, 0), Extended::from_integer(3), 0xC000000000000002, 1},
      // 3(2^63 + 3) = 3 × 2^63 + 9: a tie with even kept bits, stays.
      {parts(top_bit + 3, 0), Extended::from_integer(3), 0xC000000000000004, 1},
      // 5(2^63 + 1) = 5 × 2^63 + 5, two bits too many: the dropped 01 is below half.
      {parts(top_bit + 1, 0), Extended::from_integer(5), 0xA000000000000001, 2},
      // Signs multiply; magnitudes are those of the unsigned product.
      {-Extended::from_integer(10), Extended::from_integer(10), 0xC800000000000000, -57},
  };
  for (const Case& c : cases) {
    const Extended product = c.a * c.b;
    EXPECT_EQ(product.significand(), c.significand) << std::hex << product.significand();
    EXPECT_EQ(product.exponent(), c.exponent);
    EXPECT_EQ(product.negative(), c.a.negative() != c.b.negative());
  }
  EXPECT_EQ(Extended::from_integer(7) * Extended{}, Extended{});
  EXPECT_EQ(-Extended::from_integer(7) * Extended{}, -Extended{});
}

TEST(ExtendedToDouble, RoundsToNearestWithTiesToEven) {
  constexpr Double inf = std::numeric_limits<Double>::infinity();
  constexpr Double least = std::numeric_limits<Double>::denorm_min();
  const struct {
    Extended x;
    Double expected;
  } cases[] = {
      // At 2^63 a Double's last place is 2^11.
      {parts(top_bit | 0x400, 0), 0x1p63},           // tie, even below
      {parts(top_bit | 0x401, 0), 0x1p63 + 0x1p11},  // just above the tie
      {parts(top_bit | 0xC00, 0), 0x1p63 + 0x1p12},  // tie, even above
      {parts(0xFFFFFFFFFFFFFBFF, 960), DBL_MAX},     // just below DBL_MAX + half an ulp
      {parts(0xFFFFFFFFFFFFFC00, 960), inf},         // DBL_MAX + half an ulp
      {-parts(0xFFFFFFFFFFFFFC00, 960), -inf},
      {parts(1, 5000), inf},
      // Subnormal results: the last place stays 2^-1074.
      {parts(1, -1074), least},
      {parts(3, -1076), least},                               // 0.75 of the least
      {parts(1, -1075), 0.0},                                 // half the least: tie to 0
      {parts(3, -1075), 2 * least},                           // 1.5: tie to 2
      {parts((std::uint64_t{1} << 53) - 1, -1075), DBL_MIN},  // carries into the normal range
      {parts((std::uint64_t{1} << 53) - 3, -1075), DBL_MIN - 2 * least},
      {-parts(1, -5000), -0.0},
      {Extended{}, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bits_of(c.x.to_double()), bits_of(c.expected))
        << std::hex << c.x.significand() << std::dec << " x 2^" << c.x.exponent() << " gave " << c.x.to_double();
  }
}

TEST(ExtendedToSingle, RoundsToNearestWithTiesToEven) {
  constexpr Single inf = std::numeric_limits<Single>::infinity();
  constexpr Single least = std::numeric_limits<Single>::denorm_min();
  const struct {
    Extended x;
    Single expected;
  } cases[] = {
      {parts(0xFFFFFF7FFFFFFFFF, 64), FLT_MAX},  // just below FLT_MAX + half an ulp
      {parts(0xFFFFFF8000000000, 64), inf},      // FLT_MAX + half an ulp
      {parts(1, -149), least},
      {parts(1, -150), 0.0f},
      {parts(3, -150), 2 * least},
      {parts(top_bit | (std::uint64_t{1} << 39), -63), 1.0f},               // 1 + 2^-24: tie, even below
      {parts(top_bit | (std::uint64_t{1} << 39) | 1, -63), 0x1.000002p0f},  // a hair above: up
      {-parts(1, -300), -0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bits_of(c.x.to_single()), bits_of(c.expected))
        << std::hex << c.x.significand() << std::dec << " x 2^" << c.x.exponent() << " gave " << c.x.to_single();
  }
}

// On x86 long double is this very format, done by the x87 unit in hardware: an independent check of
// the products and of both conversions. Elsewhere long double is another format and they skip.
bool long_double_is_extended() {
  return std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::max_exponent == 16384;
}
constexpr const char* kNoExtendedLongDouble = "long double here is not the 80-bit extended format";

long double to_long_double(Extended x) {
  const long double magnitude = std::ldexp(static_cast<long double>(x.significand()), x.exponent());
  return x.negative() ? -magnitude : magnitude;
}

Extended from_long_double(long double v) {
  int exponent = 0;
  const long double fraction = std::frexp(std::fabs(v), &exponent);  // in [0.5, 1)
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  return Extended::from_parts(v < 0, significand, exponent - 64);
}

// Significands that often make exact ties: few set bits below the top, or fully random ones.
std::uint64_t random_significand(std::mt19937_64& random) {
  const std::uint64_t r = random();
  switch (r % 4) {
    case 0: return top_bit | (r >> 32 << 31);  // 33 significant bits
    case 1: return top_bit | (r & 0xFFFFFFFF00000000);
    default: return top_bit | r;
  }
}

TEST(ExtendedAgainstX87, ProductsMatch) {
  if (!long_double_is_extended()) GTEST_SKIP() << kNoExtendedLongDouble;
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<int> exponent(-700, 700);
  for (int i = 0; i < 1000000; ++i) {
    const Extended a = Extended::from_parts(random() & 1, random_significand(random), exponent(random));
    const Extended b = Extended::from_parts(random() & 1, random_significand(random), exponent(random));
    const Extended product = a * b;
    const long double expected = to_long_double(a) * to_long_double(b);
    ASSERT_EQ(product, from_long_double(expected)) << i;
  }
}

TEST(ExtendedAgainstX87, ConversionsMatch) {
  if (!long_double_is_extended()) GTEST_SKIP() << kNoExtendedLongDouble;
  std::mt19937_64 random(77);
  // Around the Double subnormal range, the Single ranges and the Double overflow threshold.
  const std::uniform_int_distribution<int> ranges[] = {
      std::uniform_int_distribution<int>(-1150, -1000), std::uniform_int_distribution<int>(-230, 80),
      std::uniform_int_distribution<int>(900, 970), std::uniform_int_distribution<int>(-1000, 900)};
  for (int i = 0; i < 1000000; ++i) {
    std::uint64_t significand = random_significand(random);
    if (i % 3 == 0) significand = (significand & ~std::uint64_t{0xFFF}) | (random() % 2 ? 0x400 : 0xC00);
    auto range = ranges[i % 4];
    const Extended x = Extended::from_parts(random() & 1, significand, range(random));
    const long double v = to_long_double(x);
    ASSERT_EQ(bits_of(x.to_double()), bits_of(static_cast<Double>(v))) << i;
    ASSERT_EQ(bits_of(x.to_single()), bits_of(static_cast<Single>(v))) << i;
  }
}

}  // namespace
}  // namespace newexp
