// Arbitrary bit patterns as a Double (first 8 bytes) and as a Single (first 4 bytes): the print text
// of every finite value must keep its shape and read back close to the value.
#include "console/number_text.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

using newexp::Double;
using newexp::NumberKind;
using newexp::Single;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void require(bool condition) {
  if (!condition) std::abort();
}

// One sign position, then fixed digits or d[.ddd]Xsnn(n): no blank, no leading zero, no bare or
// zero-ended fraction, the kind's exponent letter, two exponent digits or three from 100 on.
void check_shape(std::string_view text, Double value, NumberKind kind) {
  const bool single = kind == NumberKind::SinglePrecision;
  require(text.size() >= 2 && text.size() <= (single ? 13u : 23u));
  require(text[0] == ((value < 0) ? '-' : ' '));
  const std::string_view body = text.substr(1);
  if (value == 0) {
    require(text == " 0");
    return;
  }
  require(body[0] != '0');

  const std::size_t letter_at = body.find(single ? 'E' : 'D');
  const std::string_view mantissa = body.substr(0, letter_at);
  const std::size_t point_at = mantissa.find('.');
  int digits = 0;
  for (std::size_t i = 0; i < mantissa.size(); ++i) {
    if (i == point_at) continue;
    require(is_digit(mantissa[i]));
    ++digits;
  }
  require(digits >= 1);
  require(mantissa.back() != '.');
  if (point_at != std::string_view::npos) require(mantissa.back() != '0');

  if (letter_at != std::string_view::npos) {
    require(point_at == std::string_view::npos || point_at == 1);
    require(digits <= (single ? 7 : 16));
    const std::string_view exponent = body.substr(letter_at + 1);
    require(exponent.size() == 3 || (exponent.size() == 4 && exponent[1] != '0'));
    require(exponent[0] == '+' || exponent[0] == '-');
    for (char c : exponent.substr(1)) require(is_digit(c));
  }
}

// The text read back lies within half a unit of the kind's last digit, with slack for the reading's
// own rounding (relative, and absolute among the subnormals). Only the largest Doubles read back as
// infinity, since their 16-digit rounding lies beyond the largest finite value.
void check_reads_back(std::string text, Double value, NumberKind kind) {
  const std::size_t letter_at = text.find_first_of("ED");
  if (letter_at != std::string::npos) text[letter_at] = 'e';
  const Double read = std::strtod(text.c_str(), nullptr);
  if (std::isinf(read)) {
    require(kind == NumberKind::DoublePrecision && std::fabs(value) > 1.7976931348623e308);
    return;
  }
  const Double relative = kind == NumberKind::SinglePrecision ? 5.01e-7 : 6.2e-16;
  const Double absolute = std::numeric_limits<Double>::denorm_min();
  require(std::fabs(read - value) <= relative * std::fabs(value) + absolute);
}

void check(Double value, NumberKind kind) {
  const std::string text = newexp::format_number(value, kind);
  if (!std::isfinite(value)) {
    require(!text.empty());
    return;
  }
  check_shape(text, value, kind);
  check_reads_back(text, value, kind);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= sizeof(Double)) {
    Double value;
    std::memcpy(&value, data, sizeof value);
    check(value, NumberKind::DoublePrecision);
  }
  if (size >= sizeof(Single)) {
    Single value;
    std::memcpy(&value, data, sizeof value);
    check(value, NumberKind::SinglePrecision);
  }
  return 0;
}
