// Typed text in UTF-8, read as characters of the PC character set.
#pragma once

#include <string_view>

#include "vt/terminal_input.hpp"

namespace newexp {

// Reads the UTF-8 character at the front of `s` (its first byte is above 127) as a PC character key.
// A malformed sequence is dropped up to the byte that shows it, which then starts afresh; a
// character that the PC set lacks is dropped.
Scan scan_utf8_character(std::string_view s, Timeout timeout);

}  // namespace newexp
