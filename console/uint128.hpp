// UInt128: an unsigned 128-bit integer with just what the exact products need: the full product of
// two 64-bit integers, shifts, comparisons, and rounding low bits away.
//
// Only the product uses the compiler's 128-bit type, and only where there is one (64-bit CPUs,
// where it is a single instruction); elsewhere (32-bit CPUs) it is formed from 32-bit halves. Both
// give the same bits, and everything else is done on the two 64-bit halves alike on every CPU.
#pragma once

#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>

namespace newexp {

class UInt128 {
 public:
  constexpr UInt128() = default;
  constexpr UInt128(std::uint64_t low) : low_(low) {}  // widening is exact, so implicit
  constexpr UInt128(std::uint64_t high, std::uint64_t low) : high_(high), low_(low) {}

  constexpr std::uint64_t high() const { return high_; }
  constexpr std::uint64_t low() const { return low_; }

  // The number of bits up to and including the highest set one; 0 for zero.
  constexpr int bit_width() const {
    return high_ != 0 ? 64 + static_cast<int>(std::bit_width(high_)) : static_cast<int>(std::bit_width(low_));
  }

  // Shifts by 0 to 127 bits.
  friend constexpr UInt128 operator>>(UInt128 x, int shift) {
    if (shift == 0) return x;
    if (shift >= 64) return {0, x.high_ >> (shift - 64)};
    return {x.high_ >> shift, (x.low_ >> shift) | (x.high_ << (64 - shift))};
  }
  friend constexpr UInt128 operator<<(UInt128 x, int shift) {
    if (shift == 0) return x;
    if (shift >= 64) return {x.low_ << (shift - 64), 0};
    return {(x.high_ << shift) | (x.low_ >> (64 - shift)), x.low_ << shift};
  }

  // Modulo 2^128, like the built-in unsigned types.
  friend constexpr UInt128 operator+(UInt128 a, UInt128 b) {
    const std::uint64_t low = a.low_ + b.low_;
    return {a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low};
  }
  friend constexpr UInt128 operator-(UInt128 a, UInt128 b) {
    return {a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_};
  }

  // High half first, so the member-wise order is the numeric one.
  friend constexpr bool operator==(const UInt128&, const UInt128&) = default;
  friend constexpr std::strong_ordering operator<=>(const UInt128&, const UInt128&) = default;

  // The nearest double, ties to even. Formed from a significand of at most 53 bits, which converts
  // exactly, so no hardware rounding mode or excess precision enters.
  double to_double() const;

 private:
  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
};

// a × b from four 32 × 32-bit products: the same bits as a 128-bit multiply, on any CPU.
constexpr UInt128 wide_product_by_halves(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t mask = 0xFFFFFFFF;
  const std::uint64_t a_low = a & mask, a_high = a >> 32;
  const std::uint64_t b_low = b & mask, b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t high_high = a_high * b_high;
  // The middle column: three terms below 2^32 each, so the sum cannot overflow 64 bits.
  const std::uint64_t middle = (low_low >> 32) + (low_high & mask) + (high_low & mask);
  return {high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32), (middle << 32) | (low_low & mask)};
}

// The exact product a × b.
constexpr UInt128 wide_product(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  __extension__ typedef unsigned __int128 Native;  // __extension__: quiet under -Wpedantic
  const Native product = static_cast<Native>(a) * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  return wide_product_by_halves(a, b);
#endif
}

// `value` with its low `drop` bits (1 to 127) dropped, rounded to nearest with ties to even.
constexpr UInt128 shift_right_rounded(UInt128 value, int drop) {
  const UInt128 kept = value >> drop;
  const UInt128 rest = value - (kept << drop);
  const UInt128 half = UInt128{1} << (drop - 1);
  const bool round_up = rest > half || (rest == half && (kept.low() & 1) != 0);
  return round_up ? kept + 1 : kept;
}

inline double UInt128::to_double() const {
  const int width = bit_width();
  if (width <= 53) return static_cast<double>(low_);
  const int drop = width - 53;
  const UInt128 significand = shift_right_rounded(*this, drop);  // at most 2^53
  return std::ldexp(static_cast<double>(significand.low()), drop);
}

}  // namespace newexp
