#include "console/number_scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <compare>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace newexp {
namespace {

using namespace std::string_literals;

constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;

std::uint32_t bits_of(Single s) { return std::bit_cast<std::uint32_t>(s); }

// A text that converts: the value and what is left of the text behind the number.
struct Converts {
  std::string_view text;
  Single value;
  std::string_view rest = "";
};

// A text whose number fails.
struct Fails {
  std::string_view text;
  ScanFailure failure;
};

void expect_converts(const Converts& c, std::size_t start = 0) {
  const ScanResult result = scan_number(c.text, start);
  EXPECT_EQ(result.failure, ScanFailure::None) << '"' << c.text << '"';
  // Bit patterns, so that -0 and +0 differ.
  EXPECT_EQ(bits_of(result.value), bits_of(c.value))
      << '"' << c.text << "\" gave " << std::hexfloat << result.value << " wanted " << c.value;
  ASSERT_LE(result.end, c.text.size()) << '"' << c.text << '"';
  EXPECT_EQ(c.text.substr(result.end), c.rest) << '"' << c.text << '"';
}

void expect_fails(const Fails& c) { EXPECT_EQ(scan_number(c.text).failure, c.failure) << '"' << c.text << '"'; }

TEST(ScanNumber, ReadsEveryForm) {
  const Converts cases[] = {
      {"5", 5},
      {" 5 ", 5},  // the trailing blank is read with the number
      {"+5", 5},
      {"-5", -5},
      {"5.", 5},
      {".5", 0.5f},
      {"5e1", 50},
      {"5d1", 50},
      {"5E", 5},
      {"5 5", 55},
      {"- 5", -5},
      {"1.5e-1", 0.15f},
      {"", 0},
      {"-", 0},
      {".", 0},
      {"5x", 5, "x"},
      {"x", 0, "x"},
      {"5,6", 5, ",6"},
      {"--5", 0, "-5"},
      {"5-1", 5, "-1"},
      {"5.5.5", 5.5f, ".5"},
      {"..5", 0, "5"},  // a second point before any digit is read
      {"5 e - 1", 0.5f},
      {"5e1 2", 5e12f},
      {"5e1.5", 50, ".5"},
      {"5e1e2", 50, "e2"},
      {"5e--1", 5, "-1"},
      {"5 ex", 5, "x"},
      {"&H10", 16},
      {"&h1f", 31},
      {"&O17", 15},
      {"&o17", 15},
      {"&17", 15},
      {"&HFFFF", -1},
      {"&HFFFF&", 65535},
      {"&H", 0},
      {"&", 0},
      {"&H 10", 0, " 10"},
      {"&O8", 0, "8"},
      {"&H1G", 1, "G"},
      {"5!", 5},
      {"5 #", 5},
      {"5%", 5},
      {"5! ", 5, " "},
      {"&HFFFF%", -1},
      {"3.4028235e38", FLT_MAX},
      {"1e-50", 0},
      {"0e999", 0},
      {"E5", 0},
      {"12345678901234567899", 12345678901234567800.0f},
  };
  for (const Converts& c : cases) expect_converts(c);

  const Fails failures[] = {
      {"5.5%", ScanFailure::TypeMismatch}, {"40000%", ScanFailure::TypeMismatch},
      {"5e0&", ScanFailure::TypeMismatch}, {"&HFFFFFFFF&", ScanFailure::TypeMismatch},
      {"1e39", ScanFailure::Overflow},     {"-1e39", ScanFailure::Overflow},
      {"1e400", ScanFailure::Overflow},
  };
  for (const Fails& c : failures) expect_fails(c);
}

TEST(ScanNumber, SkipsBlanksFromTheStartIndex) {
  expect_converts({"\t5", 5});
  expect_converts({"\n5", 5});
  expect_converts({"1\r2", 12});  // a carriage return is a blank inside a decimal number
  expect_converts({" \t&H10", 16});
  expect_converts({"ab 12 c", 12, "c"}, 2);
  expect_converts({"ab", 0, ""}, 2);

  const ScanResult past_end = scan_number("ab", 5);
  EXPECT_EQ(past_end.failure, ScanFailure::None);
  EXPECT_EQ(past_end.end, 2u);
}

// Results that only the exact chain gives: M cut (not rounded) to 18 digits, three Extended
// products, then rounding to Double and only then to Single.
TEST(ScanNumber, ConvertsThroughDoubleThenSingle) {
  const Converts cases[] = {
      // Within half a Double ulp of a Single tie: the Double is the tie, which goes to even.
      {"1.00000005960464478", 1.0f},           // 1 + 2^-24 + 5e-18: down to 1
      {"1.00000017881393432", 0x1.000004p0f},  // 1 + 3 × 2^-24 - 6e-18: up to even
      {"16777217.00000000001", 16777216.0f},
      {"7.006492321624086e-46", 0.0f},  // 2^-150 + 4.5e-62: to even, zero
      {"3.4028235677973362e38", FLT_MAX},
      // The rounding of each Extended product shows: the exactly rounded results would be
      // 0x1.278bcep13 and 0x1.3ce2bap72, and the factors multiplied largest first would give
      // 0x1.f29e60p-2 and 0x1.6c7ceap-41.
      {"9.45747607421874909e+3", 0x1.278bd0p13f},
      {"5.84550821641548202e+21", 0x1.3ce2b8p72f},
      {"4.86932292580604581e-1", 0x1.f29e62p-2f},
      {"6.47460627863430444e-13", 0x1.6c7ce8p-41f},
      // Ties between whole numbers go to even.
      {"16777217", 16777216.0f},
      {"16777219", 16777220.0f},
      // The 19th digit is dropped: rounding it would reach the next Double and then 1 + 2^-23.
      {"1.000000059604644886499", 1.0f},
      {"1.00000005960464489", 0x1.000002p0f},
      // Many nines round up to the whole number.
      {"0.999999999999999999999", 1.0f},
      {"4.99999999999999999", 5.0f},
      {"2.99999999999999999999999e0", 3.0f},
      // Exactly held fractions stay exact.
      {"2.5", 2.5f},
      {"0.15", 0.15f},
      {"0.1", 0.1f},
      // Subnormal and zero Singles, no failure.
      {"1.17549435e-38", FLT_MIN},
      {"1.1754942e-38", 0x1.fffffcp-127f},
      {"1e-45", 0x1p-149f},
      {"7.1e-46", 0x1p-149f},
      {"7.00649232162409e-46", 0x1p-149f},
      {"7e-46", 0.0f},
      {"4.9e-324", 0.0f},
      {"-1e-50", -0.0f},
      {"-0", 0.0f},
      {"-0e5", 0.0f},
      {"-.000", 0.0f},
  };
  for (const Converts& c : cases) expect_converts(c);

  const Fails failures[] = {
      {"3.4028236e38", ScanFailure::Overflow},
      {"-3.4028236e38", ScanFailure::Overflow},
      {"3.4028235677973366e38", ScanFailure::Overflow},  // its Double is the tie to 2^128
      {"1.7976931348623157e308", ScanFailure::Overflow},
      {"1.7976931348623159e308", ScanFailure::Overflow},  // beyond the Double threshold
  };
  for (const Fails& c : failures) expect_fails(c);
}

TEST(ScanNumber, PlacesThePointAndExponent) {
  const Converts cases[] = {
      {"5e+00000000000000000001", 50},
      {"0.1e1", 1},
      {"1000000000000000000000000000000e-30", 1},
      {"0.000000000000000000000000000000000000000000001e45", 1},
      {"100000000000000000000000000000000000000", 1e38f},
      {"00000000000000000000000000000000000000001", 1},
      {"1e38", 1e38f},
      {"1e-99999", 0},  // saturates at -32767
      {"1e-32768", 0},
      {"-1e-400", -0.0f},
  };
  for (const Converts& c : cases) expect_converts(c);

  // Saturation at 32767, never a wrap-around into a small or negative exponent.
  const Fails failures[] = {
      {"1e32767", ScanFailure::Overflow},
      {"1e99999", ScanFailure::Overflow},
      {"1e65537", ScanFailure::Overflow},
      {"0.0000000001e99999", ScanFailure::Overflow},
  };
  for (const Fails& c : failures) expect_fails(c);
}

TEST(ScanNumber, TypeCharactersCheckTheNumber) {
  const Converts cases[] = {
      {"5.5!", 5.5f},
      {"5.5#", 5.5f},
      {"5e1#", 50},
      {"32767%", 32767},
      {"-32768%", -32768},
      {"00000000000000000000032767%", 32767},
      {"%", 0},
      {"2147483647&", 2147483648.0f},
      {"-2147483648&", -2147483648.0f},
      {"5 %", 5},
      {"5% 1", 5, " 1"},
      {"&H7FFF%", 32767},
      {"&HFFFF%", -1},
      {"&H8000%", -32768},
      {"&H-8000%", -32768},
      {"&O177777%", -1},
      {"&HFFFF&", 65535},
      {"&H7FFFFFFF&", 2147483648.0f},
      {"&H-80000000&", -2147483648.0f},
      {"&H10 %", 16, " %"},  // no blanks inside the hexadecimal form
  };
  for (const Converts& c : cases) expect_converts(c);

  const Fails failures[] = {
      {"32768%", ScanFailure::TypeMismatch},
      {"-32769%", ScanFailure::TypeMismatch},
      {"5.%", ScanFailure::TypeMismatch},
      {"5.0%", ScanFailure::TypeMismatch},
      {"5e0%", ScanFailure::TypeMismatch},
      {"5d0%", ScanFailure::TypeMismatch},
      {"2147483648&", ScanFailure::TypeMismatch},
      {"-2147483649&", ScanFailure::TypeMismatch},
      {"1234567890123456789%", ScanFailure::TypeMismatch},  // 19 digits, cut to 18, still too big
      {"1e39%", ScanFailure::TypeMismatch},                 // the type is judged before the size
      {"1e39!", ScanFailure::Overflow},
      {"&H10000%", ScanFailure::TypeMismatch},
      {"&H-8001%", ScanFailure::TypeMismatch},
      {"&H80000000&", ScanFailure::TypeMismatch},
      {"&H-80000001&", ScanFailure::TypeMismatch},
      {"&H100000000%", ScanFailure::TypeMismatch},
  };
  for (const Fails& c : failures) expect_fails(c);
}

TEST(ScanNumber, HexAndOctalAreTwosComplement) {
  const Converts cases[] = {
      {"&HFFFFFFFF", -1},         {"&H80000000", -2147483648.0f},
      {"&H7FFF", 32767},          {"&H8000", -32768},
      {"&H10000", 65536},         {"&H000000000000FFFF", -1},  // leading zeros need no bits
      {"&O37777777777", -1},      {"&H-1", -1},
      {"&H-FFFF", -65535},        {"&H+10", 16},
      {"&H1000001", 16777216.0f},  // to the nearest Single, ties to even
      {"&H1000003", 16777220.0f}, {"&HFFFFFF7F", -129},
  };
  for (const Converts& c : cases) expect_converts(c);

  // Digits beyond 32 bits make no 32-bit number: Overflow, as for a decimal out of range.
  const Fails failures[] = {
      {"&H100000000", ScanFailure::Overflow},
      {"&O40000000000", ScanFailure::Overflow},
      {"&H123456789ABCDEF0123!", ScanFailure::Overflow},
  };
  for (const Fails& c : failures) expect_fails(c);
  // All digits are read even so.
  EXPECT_EQ(scan_number("&H123456789ABCDEF0123 ").end, 21u);
}

// `digits` with a point inserted `fraction_digits` from the right, zeros padded in front as needed.
std::string with_point(std::string digits, std::size_t fraction_digits) {
  if (digits.size() <= fraction_digits) digits.insert(0, fraction_digits + 1 - digits.size(), '0');
  digits.insert(digits.size() - fraction_digits, ".");
  return digits;
}

// A whole number below 2^53 gives the Single nearest to it however it is written.
TEST(ScanNumber, WholeNumbersConvertToTheNearestSingle) {
  std::mt19937_64 random(4711);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t n = random() >> (11 + random() % 53);
    const Single expected = static_cast<Single>(static_cast<Double>(n));
    const std::string digits = std::to_string(n);
    // The point moved left by `shift` digits and an exponent that moves it back.
    const std::size_t shift = random() % (digits.size() + 1);
    const std::string forms[] = {
        digits,
        digits + ".",
        digits + ".000",
        digits + "e0",
        with_point(digits, shift) + "e" + std::to_string(shift),
        "0.00" + digits + "E" + std::to_string(digits.size() + 2),
    };
    for (const std::string& text : forms) {
      const ScanResult result = scan_number(text);
      ASSERT_EQ(bits_of(result.value), bits_of(expected)) << text;
      ASSERT_EQ(result.end, text.size()) << text;
    }
  }
}

// A fraction that a Single holds exactly, written out in full, gives exactly that Single.
TEST(ScanNumber, ExactlyHeldFractionsStayExact) {
  std::mt19937_64 random(815);
  for (int i = 0; i < 20000; ++i) {
    const int j = static_cast<int>(random() % 25);
    // m / 2^j = m × 5^j / 10^j, with m small enough for m × 5^j to fit in 64 bits (5 < 2^2.33).
    const int m_bits = std::min(24, 63 - (j * 233 + 99) / 100);
    const std::uint64_t m = 1 + random() % ((std::uint64_t{1} << m_bits) - 1);
    std::uint64_t scaled = m;
    for (int k = 0; k < j; ++k) scaled *= 5;
    const std::string text = with_point(std::to_string(scaled), static_cast<std::size_t>(j));
    const Single expected = std::ldexp(static_cast<Single>(m), -j);
    ASSERT_EQ(bits_of(scan_number(text).value), bits_of(expected)) << text;
  }
}

TEST(FailureMessage, NamesTheFailure) {
  EXPECT_STREQ(failure_message(ScanFailure::Overflow), "Overflow");
  EXPECT_STREQ(failure_message(ScanFailure::TypeMismatch), "Type mismatch");
  EXPECT_STREQ(failure_message(ScanFailure::None), "");
}

// A non-negative integer of any size, just enough to check the power table exactly.
class BigNat {
 public:
  explicit BigNat(std::uint64_t n) : limbs_{static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(n >> 32)} {
    trim();
  }
  BigNat& operator*=(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs_) {
      const std::uint64_t t = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    trim();
    return *this;
  }
  BigNat& shift_left(int bits) {
    for (; bits >= 32; bits -= 32) limbs_.insert(limbs_.begin(), 0);
    if (bits > 0) {
      std::uint32_t carry = 0;
      for (auto& limb : limbs_) {
        const std::uint32_t next = limb >> (32 - bits);
        limb = (limb << bits) | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    trim();
    return *this;
  }
  BigNat& operator+=(std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (auto& limb : limbs_) {
      if (carry == 0) break;
      const std::uint64_t t = std::uint64_t{limb} + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    return *this;
  }
  BigNat& times_power_of_ten(int n) {
    for (int i = 0; i < n; ++i) *this *= 10;
    return *this;
  }
  friend std::strong_ordering operator<=>(const BigNat& a, const BigNat& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() <=> b.limbs_.size();
    return std::lexicographical_compare_three_way(a.limbs_.rbegin(), a.limbs_.rend(), b.limbs_.rbegin(),
                                                  b.limbs_.rend());
  }
  friend bool operator==(const BigNat&, const BigNat&) = default;

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;  // least significant first
};

// Whether significand × 2^exponent is the 64-bit-significand value nearest to 10^power, decided in
// exact integers. Counted in quarters of the significand's last place, the midpoints to the
// neighbours lie at 4S - 2 (4S - 1 when S = 2^63, whose lower neighbour is closer) and 4S + 2.
::testing::AssertionResult is_nearest_power_of_ten(int power, std::uint64_t significand, int exponent) {
  if ((significand & top_bit) == 0) return ::testing::AssertionFailure() << "not normalised";
  // Both sides times 2^(2 - exponent) and 10^-power, moved to whichever side keeps them whole.
  const auto in_quarters = [&](std::uint64_t base, std::uint32_t plus) {
    BigNat x(base);
    x.shift_left(2);
    x += plus;
    if (power < 0) x.times_power_of_ten(-power);
    if (exponent > 2) x.shift_left(exponent - 2);
    return x;
  };
  const BigNat low = in_quarters(significand - 1, significand == top_bit ? 3 : 2);
  const BigNat high = in_quarters(significand, 2);
  BigNat target(1);
  if (power > 0) target.times_power_of_ten(power);
  if (exponent < 2) target.shift_left(2 - exponent);

  if (low < target && target < high) return ::testing::AssertionSuccess();
  if ((low == target || target == high) && significand % 2 == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "10^" << power << " is not nearest to " << std::hex << significand << " x 2^"
                                       << std::dec << exponent;
}

TEST(PowerOfTenTable, EveryEntryIsTheNearestExtended) {
  for (const PowerOfTen& entry : power_of_ten_table()) {
    EXPECT_TRUE(is_nearest_power_of_ten(entry.power, entry.value.significand(), entry.value.exponent()));
    EXPECT_FALSE(entry.value.negative());
  }
}

TEST(PowerOfTenTable, HoldsEveryFactorOfTheScaling) {
  std::multiset<int> expected;
  for (int sign : {1, -1}) {
    for (int a = 1; a <= 7; ++a) expected.insert(sign * a);
    for (int b = 1; b <= 7; ++b) expected.insert(sign * 8 * b);
    for (int c = 1; c <= 5; ++c) expected.insert(sign * 64 * c);
  }
  std::multiset<int> held;
  for (const PowerOfTen& entry : power_of_ten_table()) held.insert(entry.power);
  EXPECT_EQ(held, expected);
}

// The check itself must tell a wrong neighbour from the right one.
TEST(PowerOfTenTable, CheckRejectsANeighbour) {
  EXPECT_TRUE(is_nearest_power_of_ten(-1, 0xCCCCCCCCCCCCCCCD, -67));
  EXPECT_FALSE(is_nearest_power_of_ten(-1, 0xCCCCCCCCCCCCCCCC, -67));
  EXPECT_FALSE(is_nearest_power_of_ten(-1, 0xCCCCCCCCCCCCCCCE, -67));
  EXPECT_TRUE(is_nearest_power_of_ten(3, 0xFA00000000000000, -54));
  EXPECT_FALSE(is_nearest_power_of_ten(3, 0xFA00000000000001, -54));
}

}  // namespace
}  // namespace newexp
