#include "console/extended.hpp"

#include "console/library_fallbacks.hpp"
#include "console/uint128.hpp"

namespace newexp {
namespace {

// An IEEE 754 binary format: `precision` significand bits including the hidden one, `exponent_bits`
// exponent bits, and `min_quantum` the exponent of the least subnormal (2^-1074 for binary64).
struct BinaryFormat {
  int precision;
  int exponent_bits;
  int min_quantum;
};

constexpr BinaryFormat binary64{53, 11, -1074};
constexpr BinaryFormat binary32{24, 8, -149};

// The bit pattern of the `format` value nearest to ±significand × 2^exponent (significand
// normalised or zero), ties to even; subnormal results where the value is that small.
std::uint64_t round_to_format(bool negative, std::uint64_t significand, int exponent, BinaryFormat format) {
  const int p = format.precision;
  const std::uint64_t sign_bit = negative ? std::uint64_t{1} << (p + format.exponent_bits - 1) : 0;
  if (significand == 0) return sign_bit;

  // The value's leading bit is 2^(exponent + 63); its unit in the last place, 2^quantum, is no
  // finer than the least subnormal.
  int quantum = exponent + 63 - (p - 1);
  if (quantum < format.min_quantum) quantum = format.min_quantum;
  const int drop = quantum - exponent;  // at least 64 - p
  // From 65 bits dropped on the value is below half the least subnormal.
  std::uint64_t m = drop > 64 ? 0 : shift_right_rounded(significand, drop).low();
  if (m == 0) return sign_bit;
  if (m == std::uint64_t{1} << p) {  // rounding carried into the next binade
    m >>= 1;
    ++quantum;
  }

  const std::uint64_t hidden = std::uint64_t{1} << (p - 1);
  const std::uint64_t all_ones = (std::uint64_t{1} << format.exponent_bits) - 1;
  if (m < hidden) return sign_bit | m;  // subnormal: quantum is the least one
  const long long biased = static_cast<long long>(quantum) - format.min_quantum + 1;
  if (biased >= static_cast<long long>(all_ones)) return sign_bit | (all_ones << (p - 1));  // infinity
  return sign_bit | (static_cast<std::uint64_t>(biased) << (p - 1)) | (m - hidden);
}

}  // namespace

Extended Extended::from_double(Double d) {
  const auto bits = bit_cast<std::uint64_t>(d);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0) return from_parts(negative, fraction, binary64.min_quantum);
  return from_parts(negative, fraction | (std::uint64_t{1} << 52), biased - 1075);
}

Extended operator*(Extended a, Extended b) {
  if (a.is_zero() || b.is_zero()) return Extended::from_parts(a.negative_ != b.negative_, 0, 0);
  // Both significands lie in [2^63, 2^64), so the product lies in [2^126, 2^128): keep its top 64 bits.
  const UInt128 product = wide_product(a.significand_, b.significand_);
  const int drop = (product.high() >> 63) != 0 ? 64 : 63;
  UInt128 rounded = shift_right_rounded(product, drop);
  int exponent = a.exponent_ + b.exponent_ + drop;
  if (rounded.high() != 0) {  // 2^64 - 1 rounded up to 2^64
    rounded = rounded >> 1;
    ++exponent;
  }
  Extended x;
  x.negative_ = a.negative_ != b.negative_;
  x.significand_ = rounded.low();
  x.exponent_ = exponent;
  return x;
}

Double Extended::to_double() const {
  return bit_cast<Double>(round_to_format(negative_, significand_, exponent_, binary64));
}

Single Extended::to_single() const {
  const auto bits = round_to_format(negative_, significand_, exponent_, binary32);
  return bit_cast<Single>(static_cast<std::uint32_t>(bits));
}

}  // namespace newexp
