// Extended: the 80-bit extended real (64-bit significand), as a value type of this program.
//
// Done in integers so that every platform and every compiler flag gives the same bits: long double
// is this format only on x86, and there its precision depends on the x87 control word.
#pragma once

#include <cstdint>

#include "console/types.hpp"

namespace newexp {

// A finite value ±significand × 2^exponent. The significand is normalised (its top bit set) unless
// the value is zero, which keeps its sign and has exponent 0. The exponent is a plain int, wider
// than the format's 15 bits; every product this program forms stays far inside the format's range,
// where the results are those of the 80-bit format.
class Extended {
 public:
  constexpr Extended() = default;  // +0

  // ±significand × 2^exponent, normalised; exact. A zero significand gives ±0.
  static constexpr Extended from_parts(bool negative, std::uint64_t significand, int exponent) {
    Extended x;
    x.negative_ = negative;
    if (significand == 0) return x;
    while ((significand >> 63) == 0) {
      significand <<= 1;
      --exponent;
    }
    x.significand_ = significand;
    x.exponent_ = exponent;
    return x;
  }

  static constexpr Extended from_integer(std::uint64_t n) { return from_parts(false, n, 0); }

  // Exact: every finite Double is an Extended, -0 included. `d` must be finite.
  static Extended from_double(Double d);

  constexpr bool negative() const { return negative_; }
  constexpr std::uint64_t significand() const { return significand_; }
  constexpr int exponent() const { return exponent_; }
  constexpr bool is_zero() const { return significand_ == 0; }

  constexpr Extended operator-() const {
    Extended x = *this;
    x.negative_ = !x.negative_;
    return x;
  }

  // The product rounded to 64 significant bits, to nearest with ties to even; the signs multiply,
  // for zero too.
  friend Extended operator*(Extended a, Extended b);

  // Rounded to nearest, ties to even, with subnormal results; ±infinity when the rounded magnitude
  // reaches 2^1024 (2^128 for Single). A negative value that rounds to zero gives -0.
  Double to_double() const;
  Single to_single() const;

  // Same sign, significand and exponent: +0 and -0 differ.
  friend constexpr bool operator==(const Extended&, const Extended&) = default;

 private:
  bool negative_ = false;
  std::uint64_t significand_ = 0;
  int exponent_ = 0;
};

}  // namespace newexp
