/*
 * Extracts the one item of an entry line by index, returning an empty optional when anything but
 * blanks follows it.
 */
#include "console/entry_items.hpp"

namespace newexp {

bool only_blanks_from(std::string_view line, std::size_t index) {
  for (std::size_t i = index; i < line.size(); ++i) {
    if (line[i] != ' ') return false;
  }
  return true;
}

std::optional<Text> string_item(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i < line.size() && line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    if (close == std::string_view::npos) return Text(line.substr(i + 1));
    if (!only_blanks_from(line, close + 1)) return std::nullopt;
    // For "ab" at i = 0, close is 3, so the length is 2; adjacent marks give empty text.
    return Text(line.substr(i + 1, close - i - 1));
  }
  const std::size_t comma = line.find(',', i);
  if (comma != std::string_view::npos) return std::nullopt;  // a second item is one too many
  // On an all-blank line i already equals the size, so the result is empty text rather than
  // nothing.
  std::size_t end = line.size();
  while (end > i && line[end - 1] == ' ') --end;
  return Text(line.substr(i, end - i));
}

}  // namespace newexp
