#include "console/number_text.hpp"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace newexp {
namespace {

// ---- worked print texts --------------------------------------------------------------------------

struct WorkedCase {
  const char* value;      // decimal text, read once as the nearest Single and once as the nearest Double
  const char* as_single;  // nullptr where the value is beyond the Single range
  const char* as_double;
};

constexpr WorkedCase kWorkedCases[] = {
    {"0", " 0", " 0"},
    {"1", " 1", " 1"},
    {"-1", "-1", "-1"},
    {"2", " 2", " 2"},
    {"50", " 50", " 50"},
    {"750", " 750", " 750"},
    {"0.5", " .5", " .5"},
    {"-0.5", "-.5", "-.5"},
    {"0.1", " .1", " .1"},
    {"0.33333333333333333333", " .3333333", " .3333333333333333"},
    {"0.66666666666666666667", " .6666667", " .6666666666666666"},
    {"1.5", " 1.5", " 1.5"},
    {"123.456", " 123.456", " 123.456"},
    {"1234567", " 1234567", " 1234567"},
    {"1234567.5", " 1234568", " 1234567.5"},
    {"1234568.5", " 1234569", " 1234568.5"},
    {"9999999.5", " 1E+07", " 9999999.5"},
    {"12345678", " 1.234568E+07", " 12345678"},
    {"1e7", " 1E+07", " 10000000"},
    {"-1e7", "-1E+07", "-10000000"},
    {"116791539", " 1.167915E+08", " 116791539"},
    {"770000000", " 7.7E+08", " 770000000"},
    {"1e15", " 1E+15", " 1000000000000000"},
    {"1e16", " 1E+16", " 1D+16"},
    {"1e17", " 1E+17", " 1D+17"},
    {"1234567890123456789", " 1.234568E+18", " 1.234567890123457D+18"},
    {"0.000123", " .000123", " .000123"},
    {"1.23e-6", " 1.23E-06", " .00000123"},
    {"1e-7", " .0000001", " .0000001"},
    {"1.5e-7", " 1.5E-07", " .00000015"},
    {"1e-8", " 1E-08", " .00000001"},
    {"1e-16", " 1E-16", " .0000000000000001"},
    {"1e-17", " 1E-17", " 1D-17"},
    {"1e100", nullptr, " 1D+100"},
    {"3.4028234663852886e38", " 3.402823E+38", " 3.402823466385289D+38"},
    {"1.7976931348623157e308", nullptr, " 1.797693134862316D+308"},
};

TEST(FormatNumber, WorkedPrintTexts) {
  for (const WorkedCase& c : kWorkedCases) {
    if (c.as_single != nullptr) {
      EXPECT_EQ(format_number(std::strtof(c.value, nullptr)), c.as_single) << "Single " << c.value;
    }
    EXPECT_EQ(format_number(std::strtod(c.value, nullptr)), c.as_double) << "Double " << c.value;
  }
}

TEST(FormatNumber, LargestFiniteValueOfEachKind) {
  EXPECT_EQ(format_number(std::numeric_limits<Single>::max()), " 3.402823E+38");
  EXPECT_EQ(format_number(-std::numeric_limits<Single>::max()), "-3.402823E+38");
  EXPECT_EQ(format_number(std::numeric_limits<Double>::max()), " 1.797693134862316D+308");
  EXPECT_EQ(format_number(-std::numeric_limits<Double>::max()), "-1.797693134862316D+308");
}

TEST(FormatNumber, NegativeZeroPrintsLikeZero) {
  EXPECT_EQ(format_number(-0.0f), " 0");
  EXPECT_EQ(format_number(-0.0), " 0");
}

// The 7-digit cut looks at the 8th digit alone, rounds an exact 5 up (not to even) and carries
// through every digit, also across the point and into the next power of ten.
TEST(FormatNumber, SingleCutRoundsHalfUpAndCarries) {
  struct Case {
    Single value;
    const char* text;
  };
  const Case cases[] = {
      {1234568.5f, " 1234569"},    // 8th digit exactly 5 after an even 7th digit: still up
      {2.5e-7f, " 2.5E-07"},       // stored as 2.4999999368e-7
      {0.01f, " .01"},             // stored as 9.9999997765e-3: the carry crosses the point
      {1e-4f, " .0001"},           // stored as 9.9999997474e-5
      {1e-9f, " 1E-09"},           // stored as 9.9999997172e-10: carry into the exponent
      {-1e11f, "-1E+11"},          // stored as 9.9999997952e10
      {0.99999994f, " .9999999"},  // 8th digit 4: no carry
  };
  for (const Case& c : cases) EXPECT_EQ(format_number(c.value), c.text) << c.value;
}

// The rules of the print text, a Single or a Double each.
TEST(FormatNumber, DigitBudgetBoundariesAndExponents) {
  struct Case {
    std::variant<Single, Double> value;
    const char* text;
  };
  const Case cases[] = {
      // A Double is rounded to 16 digits, so representation noise beyond them disappears, while a
      // value of 16 digits keeps all of them.
      {0.1 + 0.2, " .3"},
      {9007199254740992.0, " 9007199254740992"},
      {9999999999999998.0, " 9999999999999998"},
      {18014398509481984.0, " 1.801439850948198D+16"},
      {0.1234567890123456, " .1234567890123456"},
      // The boundary to exponent notation on the small side counts the places of the last digit.
      {1.2e-15, " .0000000000000012"},  // last digit 16 places right of the point
      {1.5e-16, " 1.5D-16"},            // 17 places right
      {0.0000012f, " .0000012"},        // 7 places right
      {0.00000012f, " 1.2E-07"},        // 8 places right
      // The exponent keeps two digits and grows to three.
      {2e-9f, " 2E-09"},
      {std::numeric_limits<Single>::denorm_min(), " 1.401298E-45"},
      {1e99, " 1D+99"},
      {-1e-100, "-1D-100"},
      {std::numeric_limits<Double>::denorm_min(), " 4.940656458412465D-324"},
      // No trailing zeros after the point, and no point on whole numbers.
      {100.0f, " 100"},
      {100.0, " 100"},
      {1.25f, " 1.25"},
      {1.0e-3, " .001"},
  };
  for (const Case& c : cases) {
    std::visit(
        [&](auto value) {
          EXPECT_EQ(format_number(value), c.text)
              << (std::is_same_v<decltype(value), Single> ? "Single " : "Double ") << static_cast<Double>(value);
        },
        c.value);
  }
}

TEST(FormatNumber, EveryLevelAndChartSizedValuePrintsAllItsDigits) {
  for (int level = 2; level <= 50; ++level) {
    EXPECT_EQ(format_number(static_cast<Single>(level)), " " + std::to_string(level));
  }
  for (Double experience : {0.0, 1000.0, 3670.0, 6719.0, 123456789.0, 999999999.0}) {
    EXPECT_EQ(format_number(experience), " " + std::to_string(static_cast<std::int64_t>(experience)));
  }
}

TEST(FormatNumber, NonFiniteValuesGetSomeText) {
  EXPECT_FALSE(format_number(std::numeric_limits<Double>::infinity()).empty());
  EXPECT_FALSE(format_number(-std::numeric_limits<Single>::infinity()).empty());
  EXPECT_FALSE(format_number(std::numeric_limits<Double>::quiet_NaN()).empty());
}

// ---- property: random values against an independent reading of the text -------------------------

// The value rounded to the kind's budget, worked out from printf's 16 digits with integer arithmetic.
struct Expected {
  std::int64_t digits;  // no trailing zeros
  int last_exponent;    // magnitude = digits * 10^last_exponent
};

Expected expected_rounding(Double magnitude, NumberKind kind) {
  char scientific[40];
  std::snprintf(scientific, sizeof scientific, "%.15e", magnitude);
  std::int64_t digits = 0;
  const char* cursor = scientific;
  for (; *cursor != 'e'; ++cursor) {
    if (*cursor != '.') digits = digits * 10 + (*cursor - '0');
  }
  int last_exponent = std::atoi(cursor + 1) - 15;
  if (kind == NumberKind::SinglePrecision) {
    const bool round_up = digits / 100'000'000 % 10 >= 5;
    digits = digits / 1'000'000'000 + (round_up ? 1 : 0);
    last_exponent += 9;
  }
  while (digits != 0 && digits % 10 == 0) {
    digits /= 10;
    ++last_exponent;
  }
  return {digits, last_exponent};
}

int digit_count(std::int64_t digits) {
  int count = 1;
  while (digits >= 10) {
    digits /= 10;
    ++count;
  }
  return count;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One sign position, then fixed digits or d[.ddd]Xsnn(n); no blank, no stray zero, no bare point.
::testing::AssertionResult has_print_text_shape(std::string_view text, NumberKind kind) {
  const bool single = kind == NumberKind::SinglePrecision;
  const char letter = single ? 'E' : 'D';
  auto fail = [&](const char* why) { return ::testing::AssertionFailure() << '"' << text << "\": " << why; };

  if (text.size() < 2 || text.size() > (single ? 13u : 23u)) return fail("length");
  if (text[0] != ' ' && text[0] != '-') return fail("sign position");
  std::string_view body = text.substr(1);
  if (body == "0") return text[0] == ' ' ? ::testing::AssertionSuccess() : fail("signed zero");
  if (body[0] == '0') return fail("leading zero");

  const std::size_t letter_at = body.find(letter);
  std::string_view mantissa = body.substr(0, letter_at);
  const std::size_t point_at = mantissa.find('.');
  for (std::size_t i = 0; i < mantissa.size(); ++i) {
    if (i != point_at && !is_digit(mantissa[i])) return fail("stray character");
  }
  if (mantissa.back() == '.') return fail("ends with a point");
  if (point_at != std::string_view::npos && mantissa.back() == '0') return fail("trailing zero after the point");

  if (letter_at == std::string_view::npos) return ::testing::AssertionSuccess();
  if (point_at != std::string_view::npos && point_at != 1)
    return fail("exponent form needs one digit before the point");
  std::string_view exponent = body.substr(letter_at + 1);
  if (exponent.size() < 3 || (exponent[0] != '+' && exponent[0] != '-')) return fail("exponent sign");
  for (char c : exponent.substr(1)) {
    if (!is_digit(c)) return fail("exponent digits");
  }
  if (exponent.size() > 4 || (exponent.size() == 4 && exponent[1] == '0')) return fail("exponent width");
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult reads_back_as_rounded_value(Double value, NumberKind kind) {
  const Text text = format_number(value, kind);
  if (auto shape = has_print_text_shape(text, kind); !shape) return shape;
  auto fail = [&](const char* why) {
    char shown[40];
    std::snprintf(shown, sizeof shown, "%.17g", value);
    return ::testing::AssertionFailure() << shown << " -> \"" << text << "\": " << why;
  };

  const bool negative = value < 0;
  if ((text[0] == '-') != negative) return fail("wrong sign");

  const Expected expected = expected_rounding(std::fabs(value), kind);
  char expected_text[40];
  std::snprintf(expected_text, sizeof expected_text, "%s%" PRId64 "e%d", negative ? "-" : "", expected.digits,
                expected.last_exponent);

  std::string readable = text;
  const std::size_t letter_at = readable.find_first_of("ED");
  if (letter_at != std::string::npos) readable[letter_at] = 'e';
  if (std::strtod(readable.c_str(), nullptr) != std::strtod(expected_text, nullptr)) {
    return fail((std::string("does not read back as ") + expected_text).c_str());
  }

  const int budget = kind == NumberKind::SinglePrecision ? 7 : 16;
  const int before_point = expected.last_exponent + digit_count(expected.digits);
  const bool fixed = expected.last_exponent >= -budget && before_point <= budget;
  if (fixed != (letter_at == std::string::npos)) return fail("wrong notation");
  if (!fixed && std::atoi(readable.c_str() + letter_at + 1) != before_point - 1) return fail("wrong exponent");
  return ::testing::AssertionSuccess();
}

// Values spread over every magnitude, values around the notation boundaries, and short decimals
// whose exact digits must survive.
class RandomValues {
 public:
  Double any_bits() {
    for (;;) {
      const std::uint64_t bits = engine_();
      Double value;
      std::memcpy(&value, &bits, sizeof value);
      if (std::isfinite(value)) return value;
    }
  }
  Single any_single_bits() {
    for (;;) {
      const auto bits = static_cast<std::uint32_t>(engine_());
      Single value;
      std::memcpy(&value, &bits, sizeof value);
      if (std::isfinite(value)) return value;
    }
  }
  Double near_boundaries() {
    std::uniform_real_distribution<Double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-20, 20);
    return signed_(mantissa(engine_) * std::pow(10.0, exponent(engine_)));
  }
  Double short_decimal() {
    std::uniform_int_distribution<int> length(1, 17);
    std::uniform_int_distribution<int> exponent(-24, 8);
    std::uniform_int_distribution<int> digit(0, 9);
    char text[40];
    int n = length(engine_);
    for (int i = 0; i < n; ++i) text[i] = static_cast<char>('0' + digit(engine_));
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "e%d", exponent(engine_));
    return signed_(std::strtod(text, nullptr));
  }

 private:
  Double signed_(Double value) { return engine_() & 1 ? -value : value; }
  std::mt19937_64 engine_{20240611};
};

TEST(FormatNumberProperty, RandomDoublesReadBackAsTheirSixteenDigitRounding) {
  RandomValues random;
  for (int i = 0; i < 100'000; ++i) {
    ASSERT_TRUE(reads_back_as_rounded_value(random.any_bits(), NumberKind::DoublePrecision));
    ASSERT_TRUE(reads_back_as_rounded_value(random.near_boundaries(), NumberKind::DoublePrecision));
    ASSERT_TRUE(reads_back_as_rounded_value(random.short_decimal(), NumberKind::DoublePrecision));
  }
}

TEST(FormatNumberProperty, RandomSinglesReadBackAsTheirSevenDigitCut) {
  RandomValues random;
  for (int i = 0; i < 100'000; ++i) {
    ASSERT_TRUE(reads_back_as_rounded_value(random.any_single_bits(), NumberKind::SinglePrecision));
    ASSERT_TRUE(
        reads_back_as_rounded_value(static_cast<Single>(random.near_boundaries()), NumberKind::SinglePrecision));
    ASSERT_TRUE(reads_back_as_rounded_value(static_cast<Single>(random.short_decimal()), NumberKind::SinglePrecision));
  }
}

}  // namespace
}  // namespace newexp
