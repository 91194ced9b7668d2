// The PC character set: the glyph of every byte, as the text display shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace newexp {

// The Unicode code point of the glyph that the PC display shows for `byte` (0 shows as a blank).
char32_t cp437_code_point(std::uint8_t byte);

// The glyph of `byte` encoded as UTF-8 (1 to 3 bytes, never a control character).
std::string_view cp437_utf8(std::uint8_t byte);

// The byte whose glyph is `code_point`, if the PC character set has it (for typed UTF-8 text).
std::optional<std::uint8_t> cp437_from_code_point(char32_t code_point);

}  // namespace newexp
