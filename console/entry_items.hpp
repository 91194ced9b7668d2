// The item rules of an entry line: where the one item ends and what may follow it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "console/types.hpp"

namespace newexp {

// True when nothing but blanks stands in `line` from `index` on (the end-of-item rule).
bool only_blanks_from(std::string_view line, std::size_t index);

// The string item of a line for a string target, or nothing when the line is malformed.
// Leading blanks are skipped; a quoted string runs to the next quotation mark (or the line's end);
// an unquoted one runs to the first comma, less its trailing blanks.
std::optional<Text> string_item(std::string_view line);

}  // namespace newexp
