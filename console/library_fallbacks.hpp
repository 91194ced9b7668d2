// Two C++20 library functions that not every standard library has yet (the libc++ of the WebAssembly
// toolchain lacks both): the library's own where it has it, else the same result by other means.
#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdio>

namespace newexp {

// std::bit_cast: the bits of `from` as a `To` of the same size.
template <typename To, typename From>
constexpr To bit_cast(const From& from) noexcept {
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  return __builtin_bit_cast(To, from);
#endif
}

// `value` in scientific notation with `precision` digits after the point ("d.ddde+dd"), written from
// `first` (the buffer must hold it and, for the fallback, a terminating NUL); returns its end.
// std::to_chars with a precision is defined as printf's %.*e in the C locale, whose digits the C
// libraries here (glibc, musl) round correctly; the program never sets LC_NUMERIC, so the point is '.'.
inline char* write_scientific(char* first, char* last, double value, int precision) {
#if defined(__cpp_lib_to_chars)
  return std::to_chars(first, last, value, std::chars_format::scientific, precision).ptr;
#else
  const int length = std::snprintf(first, static_cast<std::size_t>(last - first), "%.*e", precision, value);
  return first + length;
#endif
}

}  // namespace newexp
