#include "vt/utf8_input.hpp"

#include <cstdint>

#include "vt/cp437.hpp"

namespace newexp {

Scan scan_utf8_character(std::string_view s, Timeout timeout) {
  const auto lead = static_cast<std::uint8_t>(s[0]);
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  char32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return Scan::complete(1, std::nullopt);
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == s.size()) return timeout == Timeout::Passed ? Scan::complete(i, std::nullopt) : Scan::needs_more();
    const auto c = static_cast<std::uint8_t>(s[i]);
    if (c < low || c > high) return Scan::complete(i, std::nullopt);
    code_point = (code_point << 6) | (c & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  // The glyphs of the control codes are dropped: typed or pasted, they would act as keys (the note
  // glyph would be Enter).
  const auto byte = cp437_from_code_point(code_point);
  if (byte && *byte >= 32) return Scan::complete(length, character_key(*byte));
  return Scan::complete(length, std::nullopt);
}

}  // namespace newexp
