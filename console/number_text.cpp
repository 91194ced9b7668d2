// The print text of a number: round to the kind's digit budget, then lay the digits out in fixed or
// exponent notation behind a sign position. Everything happens in a small char buffer; the only
// allocation is the returned text.
#include "console/number_text.hpp"

#include <cmath>
#include <cstddef>

#include "console/library_fallbacks.hpp"

namespace newexp {
namespace {

constexpr int kWideDigits = 16;  // every value is first rounded to this many significant digits
constexpr int kSingleDigits = 7;
constexpr int kDoubleDigits = 16;

// The longest print text (a Double in exponent notation with a three-digit exponent) is 23 bytes.
constexpr std::size_t kMaxPrintText = 23;

// A rounded magnitude: its significant digits, the first non-zero, and the exponent of the first digit.
struct Digits {
  char digit[kWideDigits];
  int count;
  int lead_exponent;
};

// Correctly rounded to 16 significant digits (ties as the library breaks them, which is to even).
// A magnitude with 16 significant digits or fewer comes out exact.
Digits round_to_sixteen(Double magnitude) {
  // "d.ddddddddddddddde+ddd" is at most 22 bytes.
  char scientific[32];
  const char* const end = write_scientific(scientific, scientific + sizeof scientific, magnitude, kWideDigits - 1);
  Digits rounded{};
  rounded.count = kWideDigits;
  rounded.digit[0] = scientific[0];
  for (int i = 1; i < kWideDigits; ++i) rounded.digit[i] = scientific[i + 1];  // skip the point

  const char* cursor = scientific + kWideDigits + 2;  // past "d.ddd...d" and the 'e'
  const bool negative_exponent = *cursor++ == '-';
  int exponent = 0;
  for (; cursor < end; ++cursor) exponent = exponent * 10 + (*cursor - '0');
  rounded.lead_exponent = negative_exponent ? -exponent : exponent;
  return rounded;
}

// Cuts the 16 digits to 7: only the 8th digit decides, and a round-up carries through every digit.
void cut_to_seven(Digits& rounded) {
  const bool round_up = rounded.digit[kSingleDigits] >= '5';
  rounded.count = kSingleDigits;
  if (!round_up) return;
  for (int i = kSingleDigits - 1; i >= 0; --i) {
    if (rounded.digit[i] != '9') {
      ++rounded.digit[i];
      return;
    }
    rounded.digit[i] = '0';
  }
  // All seven were nines: the value is now one unit of the next power of ten.
  rounded.digit[0] = '1';
  rounded.count = 1;
  ++rounded.lead_exponent;
}

void drop_trailing_zeros(Digits& rounded) {
  while (rounded.count > 1 && rounded.digit[rounded.count - 1] == '0') --rounded.count;
}

char* put_zeros(char* out, int count) {
  for (int i = 0; i < count; ++i) *out++ = '0';
  return out;
}

char* put_digits(char* out, const char* digits, int count) {
  for (int i = 0; i < count; ++i) *out++ = digits[i];
  return out;
}

// Plain digits; `before_point` (p) is how many digits stand before the decimal point.
char* put_fixed(char* out, const Digits& rounded, int before_point) {
  const int n = rounded.count;
  if (before_point >= n) {
    out = put_digits(out, rounded.digit, n);
    return put_zeros(out, before_point - n);
  }
  if (before_point > 0) {
    out = put_digits(out, rounded.digit, before_point);
    *out++ = '.';
    return put_digits(out, rounded.digit + before_point, n - before_point);
  }
  *out++ = '.';  // no "0" before the point
  out = put_zeros(out, -before_point);
  return put_digits(out, rounded.digit, n);
}

char* put_exponent_form(char* out, const Digits& rounded, char letter) {
  *out++ = rounded.digit[0];
  if (rounded.count > 1) {
    *out++ = '.';
    out = put_digits(out, rounded.digit + 1, rounded.count - 1);
  }
  *out++ = letter;
  const int e = rounded.lead_exponent;
  *out++ = e >= 0 ? '+' : '-';
  const int magnitude = e >= 0 ? e : -e;
  if (magnitude >= 100) *out++ = static_cast<char>('0' + magnitude / 100);
  *out++ = static_cast<char>('0' + magnitude / 10 % 10);
  *out++ = static_cast<char>('0' + magnitude % 10);
  return out;
}

Text non_finite_text(Double value) {
  if (std::isnan(value)) return " NAN";
  return value < 0 ? "-INF" : " INF";
}

}  // namespace

Text format_number(Double value, NumberKind kind) {
  if (!std::isfinite(value)) return non_finite_text(value);
  if (value == 0) return " 0";  // also negative zero

  const bool single = kind == NumberKind::SinglePrecision;
  const int budget = single ? kSingleDigits : kDoubleDigits;

  Digits rounded = round_to_sixteen(std::fabs(value));
  if (single) cut_to_seven(rounded);
  drop_trailing_zeros(rounded);

  const int before_point = rounded.lead_exponent + 1;                   // p
  const int last_exponent = rounded.lead_exponent - rounded.count + 1;  // x

  char text[kMaxPrintText];
  char* out = text;
  *out++ = value < 0 ? '-' : ' ';
  if (last_exponent >= -budget && before_point <= budget) {
    out = put_fixed(out, rounded, before_point);
  } else {
    out = put_exponent_form(out, rounded, single ? 'E' : 'D');
  }
  return Text(text, static_cast<std::size_t>(out - text));
}

}  // namespace newexp
