#include "console/number_scan.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "console/library_fallbacks.hpp"

namespace newexp {
namespace {

// The Extended nearest to each power of ten, as significand and binary exponent. The layout is
// fixed: 10^1..10^7, 10^8..10^56 in steps of 8, 10^64..10^320 in steps of 64, then the same
// nineteen negative powers in the same order.
constexpr int kStepsPerSign = 19;
constexpr std::array<PowerOfTen, 2 * kStepsPerSign> kPowersOfTen = {{
    {1, Extended::from_parts(false, 0xA000000000000000, -60)},
    {2, Extended::from_parts(false, 0xC800000000000000, -57)},
    {3, Extended::from_parts(false, 0xFA00000000000000, -54)},
    {4, Extended::from_parts(false, 0x9C40000000000000, -50)},
    {5, Extended::from_parts(false, 0xC350000000000000, -47)},
    {6, Extended::from_parts(false, 0xF424000000000000, -44)},
    {7, Extended::from_parts(false, 0x9896800000000000, -40)},
    {8, Extended::from_parts(false, 0xBEBC200000000000, -37)},
    {16, Extended::from_parts(false, 0x8E1BC9BF04000000, -10)},
    {24, Extended::from_parts(false, 0xD3C21BCECCEDA100, 16)},
    {32, Extended::from_parts(false, 0x9DC5ADA82B70B59E, 43)},
    {40, Extended::from_parts(false, 0xEB194F8E1AE525FD, 69)},
    {48, Extended::from_parts(false, 0xAF298D050E4395D7, 96)},
    {56, Extended::from_parts(false, 0x82818F1281ED44A0, 123)},
    {64, Extended::from_parts(false, 0xC2781F49FFCFA6D5, 149)},
    {128, Extended::from_parts(false, 0x93BA47C980E98CE0, 362)},
    {192, Extended::from_parts(false, 0xE070F78D3927556B, 574)},
    {256, Extended::from_parts(false, 0xAA7EEBFB9DF9DE8E, 787)},
    {320, Extended::from_parts(false, 0x81842F29F2CCE376, 1000)},
    {-1, Extended::from_parts(false, 0xCCCCCCCCCCCCCCCD, -67)},
    {-2, Extended::from_parts(false, 0xA3D70A3D70A3D70A, -70)},
    {-3, Extended::from_parts(false, 0x83126E978D4FDF3B, -73)},
    {-4, Extended::from_parts(false, 0xD1B71758E219652C, -77)},
    {-5, Extended::from_parts(false, 0xA7C5AC471B478423, -80)},
    {-6, Extended::from_parts(false, 0x8637BD05AF6C69B6, -83)},
    {-7, Extended::from_parts(false, 0xD6BF94D5E57A42BC, -87)},
    {-8, Extended::from_parts(false, 0xABCC77118461CEFD, -90)},
    {-16, Extended::from_parts(false, 0xE69594BEC44DE15B, -117)},
    {-24, Extended::from_parts(false, 0x9ABE14CD44753B53, -143)},
    {-32, Extended::from_parts(false, 0xCFB11EAD453994BA, -170)},
    {-40, Extended::from_parts(false, 0x8B61313BBABCE2C6, -196)},
    {-48, Extended::from_parts(false, 0xBB127C53B17EC159, -223)},
    {-56, Extended::from_parts(false, 0xFB158592BE068D2F, -250)},
    {-64, Extended::from_parts(false, 0xA87FEA27A539E9A5, -276)},
    {-128, Extended::from_parts(false, 0xDDD0467C64BCE4A1, -489)},
    {-192, Extended::from_parts(false, 0x91FF83775423CC06, -701)},
    {-256, Extended::from_parts(false, 0xC0314325637A193A, -914)},
    {-320, Extended::from_parts(false, 0xFD00B897478238D1, -1127)},
}};

// The factor 10^(±digit × unit) for unit 1, 8 or 64 and digit from 1 up.
Extended power_factor(int unit, int digit, bool negative) {
  const int group_start = unit == 1 ? 0 : unit == 8 ? 7 : 14;
  const int index = (negative ? kStepsPerSign : 0) + group_start + digit - 1;
  return kPowersOfTen[static_cast<std::size_t>(index)].value;
}

// x × 10^k in three rounded products: |k| = a + 8b + 64c, smallest factor first, a factor of 1 skipped.
Extended scale_by_power_of_ten(Extended x, int k) {
  const bool negative = k < 0;
  const int n = negative ? -k : k;
  const int a = n % 8;
  const int b = n / 8 % 8;
  const int c = n / 64;
  if (a != 0) x = x * power_factor(1, a, negative);
  if (b != 0) x = x * power_factor(8, b, negative);
  if (c != 0) x = x * power_factor(64, c, negative);
  return x;
}

// Only the first 18 significant digits take part. Beyond -346 and 314 for k every such number gives
// zero or Overflow alike, so k is held there.
constexpr int kSignificantDigits = 18;
constexpr int kMinPower = -346;
constexpr int kMaxPower = 314;
constexpr int kMaxExponent = 32767;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
// Inside a decimal number a carriage return is a blank too.
bool is_decimal_blank(char c) { return is_blank(c) || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of `c` as a digit, or 99 for a character that is no digit in any base.
int digit_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

char type_character_at(std::string_view text, std::size_t pos) {
  if (pos < text.size()) {
    const char c = text[pos];
    if (c == '!' || c == '#' || c == '%' || c == '&') return c;
  }
  return 0;
}

// A whole number must fit the type character: "%" a 16-bit and "&" a 32-bit signed integer.
bool fits_type(std::int64_t value, char type) {
  if (type == '%') return value >= -32768 && value <= 32767;
  return value >= -2147483648LL && value <= 2147483647LL;
}

// The Single nearest to a whole number, ties to even.
Single nearest_single(std::int64_t value) {
  const auto magnitude = static_cast<std::uint64_t>(value < 0 ? -value : value);
  const Extended x = Extended::from_integer(magnitude);
  return (value < 0 ? -x : x).to_single();
}

// Read from the bits, so that no floating-point option can assume infinities away.
bool is_infinite(Double d) { return (bit_cast<std::uint64_t>(d) & 0x7FFFFFFFFFFFFFFF) == 0x7FF0000000000000; }
bool is_infinite(Single s) { return (bit_cast<std::uint32_t>(s) & 0x7FFFFFFFu) == 0x7F800000u; }

ScanResult failed(ScanFailure failure, std::size_t end) { return {failure, 0, end}; }

// What the decimal form read: the taken digits as an integer and where they stand.
struct DecimalText {
  bool negative = false;
  bool has_point = false;
  bool has_exponent = false;
  std::uint64_t digits = 0;          // the first significant digits, at most 18 of them
  int digits_taken = 0;              // how many digits `digits` holds
  std::int64_t integer_dropped = 0;  // significant digits before the point beyond the 18th
  std::int64_t fraction_taken = 0;   // digit positions behind the point up to the last taken digit
  int exponent = 0;                  // saturated at ±32767
};

// Reads sign, digits, point and exponent from `pos`, skipping blanks anywhere. Leaves `pos` on the
// first character that does not fit, or behind a second point met before any digit.
DecimalText read_decimal(std::string_view text, std::size_t& pos) {
  DecimalText number;
  const auto skip_blanks = [&] {
    while (pos < text.size() && is_decimal_blank(text[pos])) ++pos;
  };
  const auto at = [&](auto predicate) { return pos < text.size() && predicate(text[pos]); };

  skip_blanks();
  if (at([](char c) { return c == '+' || c == '-'; })) number.negative = text[pos++] == '-';

  bool digit_seen = false;
  for (;;) {
    skip_blanks();
    if (at(is_digit)) {
      const int d = text[pos++] - '0';
      digit_seen = true;
      if (number.digits_taken == 0 && d == 0) {  // a leading zero only shifts the point
        if (number.has_point) ++number.fraction_taken;
      } else if (number.digits_taken < kSignificantDigits) {
        number.digits = number.digits * 10 + static_cast<std::uint64_t>(d);
        ++number.digits_taken;
        if (number.has_point) ++number.fraction_taken;
      } else if (!number.has_point) {
        ++number.integer_dropped;
      }
      continue;
    }
    if (at([](char c) { return c == '.'; })) {
      if (!number.has_point) {
        number.has_point = true;
        ++pos;
        continue;
      }
      if (!digit_seen) ++pos;  // ".." ends the number with the second point read
      return number;           // "5.5.5" ends it before the second point
    }
    break;
  }

  if (!at([](char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; })) return number;
  ++pos;
  number.has_exponent = true;
  skip_blanks();
  bool exponent_negative = false;
  if (at([](char c) { return c == '+' || c == '-'; })) exponent_negative = text[pos++] == '-';
  int magnitude = 0;
  for (;;) {
    skip_blanks();
    if (!at(is_digit)) break;
    magnitude = std::min(magnitude * 10 + (text[pos++] - '0'), kMaxExponent);
  }
  number.exponent = exponent_negative ? -magnitude : magnitude;
  return number;
}

ScanResult scan_decimal(std::string_view text, std::size_t pos) {
  const DecimalText number = read_decimal(text, pos);
  const char type = type_character_at(text, pos);
  if (type != 0) ++pos;

  if (type == '%' || type == '&') {
    // Only a whole number written without point and exponent fits; 19 or more digits never do.
    if (number.has_point || number.has_exponent || number.integer_dropped > 0) {
      return failed(ScanFailure::TypeMismatch, pos);
    }
    const auto magnitude = static_cast<std::int64_t>(number.digits);
    const std::int64_t value = number.negative ? -magnitude : magnitude;
    if (!fits_type(value, type)) return failed(ScanFailure::TypeMismatch, pos);
    return {ScanFailure::None, nearest_single(value), pos};
  }

  if (number.digits_taken == 0) return {ScanFailure::None, 0, pos};  // no significant digit: +0

  // M holds exactly 18 digits; M × 10^k is the number cut to 18 significant digits.
  std::uint64_t m = number.digits;
  for (int i = number.digits_taken; i < kSignificantDigits; ++i) m *= 10;
  const std::int64_t k =
      number.exponent + number.integer_dropped - number.fraction_taken - (kSignificantDigits - number.digits_taken);
  Extended x = scale_by_power_of_ten(Extended::from_integer(m),
                                     static_cast<int>(std::clamp<std::int64_t>(k, kMinPower, kMaxPower)));
  if (number.negative) x = -x;

  // to_double is exactly rounded, so infinity means x reached DBL_MAX plus half an ulp.
  const Double d = x.to_double();
  if (is_infinite(d)) return failed(ScanFailure::Overflow, pos);
  const Single s = Extended::from_double(d).to_single();
  if (is_infinite(s)) return failed(ScanFailure::Overflow, pos);
  return {ScanFailure::None, s, pos};
}

// "&H" hexadecimal, "&O" or a bare "&" octal; `pos` is on the "&". No blanks inside.
ScanResult scan_hex_or_octal(std::string_view text, std::size_t pos) {
  ++pos;
  int base = 8;
  if (pos < text.size() && (text[pos] == 'H' || text[pos] == 'h')) {
    base = 16;
    ++pos;
  } else if (pos < text.size() && (text[pos] == 'O' || text[pos] == 'o')) {
    ++pos;
  }
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';

  // All digits are read; one that takes the value past 32 bits leaves it "not a 32-bit number".
  std::uint64_t digits = 0;
  bool beyond_32_bits = false;
  while (pos < text.size() && digit_value(text[pos]) < base) {
    if (!beyond_32_bits) {
      digits = digits * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit_value(text[pos]));
      beyond_32_bits = digits > 0xFFFFFFFFu;
    }
    ++pos;
  }

  const char type = type_character_at(text, pos);
  if (type != 0) ++pos;

  if (type == '%' || type == '&') {
    // Up to FFFF (taken as 16-bit) or 7FFFFFFF, or 32768 / 2^31 behind a minus sign.
    const std::uint64_t most = type == '%' ? (negative ? 0x8000u : 0xFFFFu)  //
                                           : (negative ? 0x80000000u : 0x7FFFFFFFu);
    if (beyond_32_bits || digits > most) return failed(ScanFailure::TypeMismatch, pos);
    const auto magnitude = static_cast<std::int64_t>(digits);
    std::int64_t value = magnitude;
    if (negative) {
      value = -magnitude;
    } else if (type == '%') {
      value = static_cast<std::int16_t>(digits);
    }
    return {ScanFailure::None, nearest_single(value), pos};
  }

  if (beyond_32_bits) return failed(ScanFailure::Overflow, pos);
  // The digits as a 32-bit two's complement number; one whose upper half is zero as a 16-bit one.
  std::uint32_t bits = static_cast<std::uint32_t>(digits);
  if (negative) bits = 0u - bits;
  const std::int64_t value =
      (bits >> 16) == 0 ? std::int64_t{static_cast<std::int16_t>(bits)} : std::int64_t{static_cast<std::int32_t>(bits)};
  return {ScanFailure::None, nearest_single(value), pos};
}

}  // namespace

ScanResult scan_number(std::string_view text, std::size_t start) {
  std::size_t pos = std::min(start, text.size());
  while (pos < text.size() && is_blank(text[pos])) ++pos;
  if (pos < text.size() && text[pos] == '&') return scan_hex_or_octal(text, pos);
  return scan_decimal(text, pos);
}

const char* failure_message(ScanFailure failure) {
  switch (failure) {
    case ScanFailure::Overflow: return "Overflow";
    case ScanFailure::TypeMismatch: return "Type mismatch";
    case ScanFailure::None: break;
  }
  return "";
}

std::span<const PowerOfTen> power_of_ten_table() { return kPowersOfTen; }

}  // namespace newexp
