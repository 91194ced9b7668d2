#include "console/uint128.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <random>

namespace newexp {

// For failure messages; found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, UInt128 x) {
  return out << std::hex << "0x" << x.high() << "_" << x.low() << std::dec;
}

namespace {

constexpr std::uint64_t max64 = std::numeric_limits<std::uint64_t>::max();

// Values whose products carry through every 32-bit column, and plain ones.
constexpr std::uint64_t edge_values[] = {0,
                                         1,
                                         2,
                                         3,
                                         0xFFFFFFFF,
                                         0x100000000,
                                         0x100000001,
                                         0xFFFFFFFF00000000,
                                         0x8000000000000000,
                                         0x8000000000000001,
                                         max64 - 1,
                                         max64,
                                         0x123456789ABCDEF0};

TEST(WideProduct, KnownProducts) {
  const struct {
    std::uint64_t a, b;
    UInt128 product;
  } cases[] = {
      {0, max64, {0, 0}},
      {1, max64, {0, max64}},
      {0x100000000, 0x100000000, {1, 0}},
      {max64, max64, {max64 - 1, 1}},  // 2^128 - 2^65 + 1
      {max64, 2, {1, max64 - 1}},
      {0xFFFFFFFF, 0xFFFFFFFF, {0, 0xFFFFFFFE00000001}},
      {0x8000000000000000, 0x8000000000000000, {0x4000000000000000, 0}},
      {0x123456789ABCDEF0, 0x0FEDCBA987654321, {0x0121FA00AD77D742, 0x2236D88FE5618CF0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wide_product(c.a, c.b), c.product) << std::hex << c.a << " x " << c.b;
    EXPECT_EQ(wide_product_by_halves(c.a, c.b), c.product) << std::hex << c.a << " x " << c.b;
  }
  static_assert(wide_product_by_halves(max64, max64) == UInt128{max64 - 1, 1});
}

// Identities that hold whatever the method: a × 2^k is a shift, a × b = a × (b - 1) + a, and the low
// half is the ordinary wrapping product.
TEST(WideProduct, AgreesWithShiftsSumsAndTheWrappingProduct) {
  std::mt19937_64 random(2024);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t a = i < 169 ? edge_values[i % 13] : random();
    const std::uint64_t b = i < 169 ? edge_values[i / 13] : random() >> (random() % 64);
    const int k = static_cast<int>(random() % 64);
    ASSERT_EQ(wide_product_by_halves(a, std::uint64_t{1} << k), UInt128{a} << k) << i;
    ASSERT_EQ(wide_product_by_halves(a, b).low(), a * b) << i;
    if (b != 0) {
      ASSERT_EQ(wide_product_by_halves(a, b), wide_product_by_halves(a, b - 1) + a) << i;
    }
    ASSERT_EQ(wide_product(a, b), wide_product_by_halves(a, b)) << i;
  }
}

TEST(UInt128Value, ShiftsCrossTheHalves) {
  const UInt128 x{0x0123456789ABCDEF, 0xFEDCBA9876543210};
  EXPECT_EQ(x >> 0, x);
  EXPECT_EQ(x >> 4, (UInt128{0x00123456789ABCDE, 0xFFEDCBA987654321}));
  EXPECT_EQ(x >> 64, (UInt128{0, 0x0123456789ABCDEF}));
  EXPECT_EQ(x >> 68, (UInt128{0, 0x00123456789ABCDE}));
  EXPECT_EQ(x >> 127, UInt128{0});
  EXPECT_EQ(x << 4, (UInt128{0x123456789ABCDEFF, 0xEDCBA98765432100}));
  EXPECT_EQ(x << 64, (UInt128{0xFEDCBA9876543210, 0}));
  EXPECT_EQ(UInt128{1} << 127, (UInt128{0x8000000000000000, 0}));
  EXPECT_EQ(x.bit_width(), 121);
  EXPECT_EQ(UInt128{1}.bit_width(), 1);
  EXPECT_EQ(UInt128{}.bit_width(), 0);
  EXPECT_LT(UInt128(0, max64), UInt128(1, 0));
  EXPECT_LT(UInt128(1, 0), UInt128(1, 1));
  EXPECT_EQ(UInt128(0, max64) + 1, UInt128(1, 0));
  EXPECT_EQ(UInt128(1, 0) - 1, UInt128(0, max64));
}

TEST(UInt128Value, ShiftRightRoundsToNearestWithTiesToEven) {
  const struct {
    UInt128 value;
    int drop;
    UInt128 rounded;
  } cases[] = {
      {0b1011, 1, 0b110},                                          // tie, odd kept bits: up
      {0b1001, 1, 0b100},                                          // tie, even kept bits: stays
      {0b1011, 2, 0b11},                                           // 0.75: up
      {0b1001, 2, 0b10},                                           // 0.25: down
      {max64, 64, 1},                                              // all but 1 of 2^64: up to 1
      {0x8000000000000000, 64, 0},                                 // exactly half of 2^64, even kept bits (0): down
      {UInt128(1, 0x8000000000000000), 64, 2},                     // 1.5: tie up to even
      {UInt128(2, 0x8000000000000000), 64, 2},                     // 2.5: tie down to even
      {UInt128(max64, max64), 1, UInt128(0x8000000000000000, 0)},  // the carry reaches bit 127
      {UInt128(0x4000000000000000, 0), 127, 0},                    // a quarter of 2^127: down
      {UInt128(0xC000000000000000, 0), 127, 2},                    // 1.5 × 2^127: tie to even
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shift_right_rounded(c.value, c.drop), c.rounded) << c.value << " >> " << c.drop;
  }
}

TEST(UInt128Value, ToDoubleRoundsOnceToNearest) {
  const struct {
    UInt128 value;
    double expected;
  } cases[] = {
      {0, 0.0},
      {(std::uint64_t{1} << 53) + 1, 0x1p53},                 // tie, even below
      {(std::uint64_t{1} << 53) + 3, 0x1p53 + 4},             // tie, even above
      {max64, 0x1p64},                                        // rounds up into the next binade
      {UInt128(1, 0) << 36, 0x1p100},                         // exact
      {(UInt128(1, 0) << 36) + (UInt128{1} << 47), 0x1p100},  // exactly half an ulp (2^48): tie to even
      // Half an ulp and one more bit far below it: only a single rounding sees that it is above the tie.
      {(UInt128(1, 0) << 36) + (UInt128{1} << 47) + 1, 0x1p100 + 0x1p48},
      {UInt128(max64, max64), 0x1p128},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.to_double(), c.expected) << c.value;

#if defined(__SIZEOF_INT128__)
  // Against the compiler's own conversion, which is correctly rounded.
  __extension__ typedef unsigned __int128 Native;
  std::mt19937_64 random(99);
  for (int i = 0; i < 100000; ++i) {
    const UInt128 x = UInt128(random(), random()) >> static_cast<int>(random() % 128);
    const Native native = (static_cast<Native>(x.high()) << 64) | x.low();
    ASSERT_EQ(x.to_double(), static_cast<double>(native)) << x;
  }
#endif
}

}  // namespace
}  // namespace newexp
