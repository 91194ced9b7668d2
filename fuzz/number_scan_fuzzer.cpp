// Arbitrary bytes into scan_number: it must stay inside the text, return finite values, give whole
// numbers for the & forms, and read the same from just the part it consumed.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/number_scan.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool starts_with_ampersand(std::string_view text, std::size_t pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n')) ++pos;
  return pos < text.size() && text[pos] == '&';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the start index, the rest is the text.
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t start = data[0] % (text.size() + 1);

  const newexp::ScanResult result = newexp::scan_number(text, start);
  require(result.end >= start && result.end <= text.size());
  if (result.failure == newexp::ScanFailure::None) {
    require(std::isfinite(result.value));
    if (starts_with_ampersand(text, start)) {
      require(std::trunc(result.value) == result.value);
      require(std::fabs(result.value) <= 4294967296.0f);
    }
  } else {
    require(*newexp::failure_message(result.failure) != '\0');
  }

  // Nothing behind the end index took part.
  const newexp::ScanResult again = newexp::scan_number(text.substr(0, result.end), start);
  require(again.failure == result.failure && again.end == result.end);
  require(std::bit_cast<std::uint32_t>(again.value) == std::bit_cast<std::uint32_t>(result.value));
  return 0;
}
