// For the unit tests built with a standard library that lacks two C++20 functions they use (the
// libc++ of the WebAssembly toolchain): the same under the standard names. Only this test build
// includes it; the program itself uses newexp::bit_cast (console/library_fallbacks.hpp).
#pragma once

#include <algorithm>
#include <bit>
#include <compare>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <typename To, typename From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if !defined(__cpp_lib_three_way_comparison)
namespace std {
template <typename I1, typename I2>
constexpr auto lexicographical_compare_three_way(I1 first1, I1 last1, I2 first2, I2 last2) {
  for (; first1 != last1 && first2 != last2; ++first1, ++first2) {
    if (auto order = *first1 <=> *first2; order != 0) return order;
  }
  return first1 != last1 ? strong_ordering::greater : first2 != last2 ? strong_ordering::less : strong_ordering::equal;
}
}  // namespace std
#endif
